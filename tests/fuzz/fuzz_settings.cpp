// Settings reader: any bytes parse; lookups and changes keep the list consistent; what is written reads
// back as the same lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/formats/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kivak::SettingsList list;
    list.parse(bytes);

    for (const std::string& line : list.lines())
        if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) std::abort();

    // The first line with a name is what a lookup of that name finds.
    for (const std::string& line : list.lines()) {
        if (const size_t equals = line.find('='); equals != std::string::npos) {
            if (list.value(line.substr(0, equals)) != line.substr(equals + 1)) std::abort();
            break;
        }
    }
    for (const char* name : {"Left", "Top", "DefFood0", "DefFood9", ""})
        (void)list.value(name);

    kivak::SettingsList reread;
    reread.parse(list.serialize());
    if (reread.lines() != list.lines()) std::abort();

    // Setting a name makes it readable; clearing it takes away exactly one line.
    const std::string value = "v=" + std::to_string(size);
    list.setValue("Left", value);
    if (list.value("left") != value) std::abort();
    const size_t count = list.lines().size();
    list.setValue("LEFT", "");
    if (list.lines().size() != count - 1) std::abort();
    reread.parse(list.serialize());
    if (reread.lines() != list.lines()) std::abort();
    return 0;
}
