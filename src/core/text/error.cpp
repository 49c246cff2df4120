#include "core/text/error.h"

#include "core/text/text.h"

namespace kivak {

std::string message(std::string_view utf8Pattern, std::string_view cp932Argument) {
    std::string result = text::toCp932(utf8Pattern);
    if (auto at = result.find("%s"); at != std::string::npos) result.replace(at, 2, cp932Argument);
    return result;
}

} // namespace kivak
