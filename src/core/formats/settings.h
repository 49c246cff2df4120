#pragma once
// The settings file: Name=Value lines in code page 932.
#include <string>
#include <string_view>
#include <vector>

namespace kivak {

class SettingsList {
public:
    // Replaces the lines by those of the bytes: a UTF-8 byte-order mark first is skipped; NUL ends the text; a
    // line ends at CR, LF or CR LF.
    void parse(std::string_view bytes);
    // Every line followed by CR LF; no lines give no bytes. A first line that starts with a byte-order mark's
    // bytes gets one of the file's own in front, so that it reads back whole.
    std::string serialize() const;

    // Value of the first line whose name equals `name` without regard to case; "" when none.
    std::string value(std::string_view name) const;
    // Non-empty: replaces the first matching line by name=value, or appends it. Empty: removes it.
    void setValue(std::string_view name, std::string_view value);

    // A copy of the lines, for checks; the program itself reads by name.
    std::vector<std::string> lines() const;

private:
    // The lines each followed by CR LF, as written: one block of bytes, so that a file of many short lines
    // costs no more than twice its size.
    std::string text_;
};

} // namespace kivak
