#include "core/formats/settings.h"

#include "core/text/text.h"

namespace kivak {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Calls `line` for each line of the bytes: a line ends at CR, LF or CR LF; LF CR is two line ends.
template <class LineFunction> void forEachLine(std::string_view bytes, LineFunction line) {
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t end = bytes.find_first_of(kLineEnd, pos);
        if (end == std::string_view::npos) {
            line(bytes.substr(pos));
            return;
        }
        line(bytes.substr(pos, end - pos));
        pos = end;
        if (bytes[pos] == '\r') ++pos;
        if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
    }
}

// Where one line of the text starts and where its CR LF starts.
struct LineSpan {
    size_t begin = std::string::npos;
    size_t end = std::string::npos;
};

// The name of a Name=Value line; a line without "=" has none and so never matches. A name too long to be
// the same as the one looked for is no match, whatever it holds: only that much of a line is searched.
bool nameMatches(std::string_view line, std::string_view name) {
    const size_t longest = text::longestTextSameIgnoringCase(name.size());
    const size_t equals = line.substr(0, longest + 1).find('=');
    return equals != std::string_view::npos && text::sameTextIgnoringCase(line.substr(0, equals), name);
}

LineSpan findLine(std::string_view text, std::string_view name) {
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = text.find(kLineEnd, pos);
        if (nameMatches(text.substr(pos, end - pos), name)) return {pos, end};
        pos = end + kLineEnd.size();
    }
    return {};
}

} // namespace

void SettingsList::parse(std::string_view bytes) {
    // Editors that save UTF-8 may put a byte-order mark first; it would hide the first line's name. It is
    // dropped, and the file is written back without it. The same bytes anywhere else are a line's own.
    if (bytes.starts_with(kUtf8ByteOrderMark)) bytes.remove_prefix(kUtf8ByteOrderMark.size());
    bytes = bytes.substr(0, bytes.find('\0'));
    size_t size = 0;
    forEachLine(bytes, [&](std::string_view line) { size += line.size() + kLineEnd.size(); });
    text_.clear();
    text_.shrink_to_fit();
    text_.reserve(size);
    forEachLine(bytes, [&](std::string_view line) {
        text_ += line;
        text_ += kLineEnd;
    });
}

std::string SettingsList::serialize() const {
    // A first line that itself starts with the mark's bytes keeps them only behind a mark of the file's own,
    // since the next read skips the first one.
    if (text_.starts_with(kUtf8ByteOrderMark)) return std::string(kUtf8ByteOrderMark) + text_;
    return text_;
}

std::vector<std::string> SettingsList::lines() const {
    std::vector<std::string> lines;
    forEachLine(text_, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::string SettingsList::value(std::string_view name) const {
    const LineSpan line = findLine(text_, name);
    if (line.begin == std::string::npos) return {};
    const size_t valueBegin = text_.find('=', line.begin) + 1;
    return text_.substr(valueBegin, line.end - valueBegin);
}

void SettingsList::setValue(std::string_view name, std::string_view value) {
    const LineSpan line = findLine(text_, name);
    if (value.empty()) {
        if (line.begin != std::string::npos) text_.erase(line.begin, line.end + kLineEnd.size() - line.begin);
        return;
    }
    std::string replacement = std::string(name) + '=' + std::string(value);
    if (line.begin != std::string::npos) {
        text_.replace(line.begin, line.end - line.begin, replacement);
    } else {
        text_ += replacement;
        text_ += kLineEnd;
    }
}

} // namespace kivak
