/*
 * Keeps the settings as a list of text lines, and looks names up in them only when asked. Lines
 * that are no setting therefore survive a load and save in their place. Line ends do not: whatever
 * ended a line when read, it is written with CR LF.
 */
#include "core/settings.h"

#include "core/files.h"
#include "core/text.h"

namespace kivak {

namespace {

// The name of a Name=Value line; a line without "=" has none and so never matches.
bool nameMatches(std::string_view line, std::string_view name) {
    const size_t equals = line.find('=');
    return equals != std::string_view::npos && text::sameTextIgnoringCase(line.substr(0, equals), name);
}

} // namespace

void SettingsList::parse(std::string_view bytes) {
    // Text ends at the first NUL; without one, npos keeps all the bytes.
    bytes = bytes.substr(0, bytes.find('\0'));
    lines_.clear();
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            lines_.emplace_back(bytes.substr(pos));
            break;
        }
        lines_.emplace_back(bytes.substr(pos, end - pos));
        // One CR, then one LF: LF CR is two line ends.
        pos = end;
        if (bytes[pos] == '\r') ++pos;
        if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
    }
}

std::string SettingsList::serialize() const {
    std::string bytes;
    for (const std::string& line : lines_) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

void SettingsList::loadFromFile(const std::string& path) {
    parse(readWholeFile(path));
}

void SettingsList::saveToFile(const std::string& path) const {
    writeWholeFile(path, serialize());
}

// The first matching line wins, and its value runs from the first "=", so "A=b=c" gives "b=c". A
// missing name and an empty value both read as empty.
std::string SettingsList::value(std::string_view name) const {
    for (const std::string& line : lines_)
        if (nameMatches(line, name)) return line.substr(line.find('=') + 1);
    return {};
}

void SettingsList::setValue(std::string_view name, std::string_view value) {
    auto line = lines_.begin();
    while (line != lines_.end() && !nameMatches(*line, name))
        ++line;
    // An empty value is stored as no line at all, which value() reads back the same.
    if (value.empty()) {
        if (line != lines_.end()) lines_.erase(line);
        return;
    }
    std::string replacement = std::string(name) + '=' + std::string(value);
    if (line != lines_.end())
        *line = std::move(replacement);
    else
        lines_.push_back(std::move(replacement));
}

} // namespace kivak
