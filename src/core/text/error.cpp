/*
 * Builds the neutral text of a failure and fills "%s" patterns. Both Error constructors get their
 * what() from described(), which joins the code's name from kNames, the arguments and the cause's
 * own text. filledPattern() and message() work on patterns instead and take no part in that.
 */
#include "core/text/error.h"

#include <array>

#include "core/text/text.h"

namespace kivak {

namespace {

// In the codes' order.
constexpr std::array<std::string_view, kErrorCodeCount> kNames = {
    "NotAnInteger",     "NotADate",      "StreamRead",      "StreamWrite",     "BadStreamFormat",
    "BadPropertyValue", "NoProperty",    "BadPropertyPath", "ImageListRead",   "ImageListWrite",
    "InvalidIcon",      "CannotOpen",    "CannotCreate",    "FolderChanged",   "WhileReading",
    "NoFileThere",      "LinkToNothing", "StoreTooLarge",   "StoreUnreadable", "StoreChanged",
};

// The neutral text: no front end's words, so that a log or a test says exactly what the core decided.
std::string described(ErrorCode code, const std::vector<std::string>& args, const Error* cause) {
    std::string result(errorCodeName(code));
    if (!args.empty()) {
        result += '(';
        for (size_t i = 0; i < args.size(); ++i) {
            if (i) result += ", ";
            result += args[i];
        }
        result += ')';
    }
    // The cause's what() already includes its own cause, so adding one level here writes out the
    // whole chain.
    if (cause) {
        result += ": ";
        result += cause->what();
    }
    return result;
}

} // namespace

std::string filledPattern(std::string_view pattern, const std::vector<std::string_view>& pieces) {
    std::string result;
    result.reserve(pattern.size());
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Code page 932 holds '%' in no second byte, so this finds no "%s" inside a Japanese character.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            // With fewer pieces than "%s" the surplus ones vanish: "%s-%s" with the one piece "a"
            // gives "a-".
            if (next < pieces.size()) result += pieces[next++];
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

// The code is the index, unchecked, so kNames must follow the enum's order.
std::string_view errorCodeName(ErrorCode code) {
    return kNames[static_cast<size_t>(code)];
}

// The base is initialised first, so described() reads args before they are moved from.
Error::Error(ErrorCode code, std::vector<std::string> args)
    : std::runtime_error(described(code, args, nullptr)), code_(code), args_(std::move(args)) {}

// The cause is copied as a plain Error: its code, arguments and own cause stay, a derived class's
// extra fields do not.
Error::Error(ErrorCode code, std::vector<std::string> args, const Error& cause)
    : std::runtime_error(described(code, args, &cause)), code_(code), args_(std::move(args)),
      cause_(std::make_shared<const Error>(cause)) {}

std::string message(std::string_view utf8Pattern, std::string_view cp932Argument) {
    std::string result = text::toCp932(utf8Pattern);
    if (auto at = result.find("%s"); at != std::string::npos) result.replace(at, 2, cp932Argument);
    return result;
}

} // namespace kivak
