#include "csv.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace kivak::command::csv {

void appendField(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void appendRecord(std::string& out, const std::vector<std::string_view>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        appendField(out, fields[i]);
    }
    out += '\n';
}

namespace {

// Where the unquoted field from `i` ends: at a comma or a line end, or at the end of the text. Eight bytes at a
// time, as a receipt of a million rows is mostly such fields.
size_t fieldEnd(std::string_view text, size_t i) {
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    auto hasByte = [](uint64_t word, uint8_t byte) {
        const uint64_t v = word ^ (kOnes * byte);
        return ((v - kOnes) & ~v & kHigh) != 0;
    };
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (hasByte(word, ',') || hasByte(word, '\n') || hasByte(word, '\r')) break;
    }
    while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
        ++i;
    return i;
}

} // namespace

bool readRecord(std::string_view text, size_t& at, size_t& line, Record& record, size_t mostFields) {
    if (at >= text.size()) return false;
    // The fields of the record before are emptied, not freed: most records are short and many.
    record.fields.resize(1);
    record.fields[0].clear();
    record.line = line;
    auto fault = [](size_t where, const std::string& what) {
        return Failure("line " + std::to_string(where) + ": " + what, Failure::Kind::BadData);
    };
    auto tooLong = [&] {
        return fault(record.line, "a field longer than " + std::to_string(kLongestField / 1024) +
                                      " KiB (is this a CSV file of foods?)");
    };
    auto endOfLine = [&](size_t i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        return i + 1;
    };
    size_t i = at;
    for (;;) {
        std::string& field = record.fields.back();
        if (i < text.size() && text[i] == '"') {
            ++i;
            for (;;) {
                const size_t stop = text.find('"', i);
                if (stop == std::string_view::npos) {
                    // Each byte still to come is at least half a byte of the field (a quote in it is written
                    // twice): past that, no more of the text could make the field short enough.
                    if (field.size() + (text.size() - i) / 2 > kLongestField) throw tooLong();
                    throw Unclosed("line " + std::to_string(record.line) + ": a quote is never closed");
                }
                const std::string_view piece = text.substr(i, stop - i);
                if (field.size() + piece.size() > kLongestField) throw tooLong();
                line += static_cast<size_t>(std::count(piece.begin(), piece.end(), '\n'));
                field.append(piece);
                i = stop + 1;
                if (i < text.size() && text[i] == '"') {
                    field += '"';
                    ++i;
                    continue;
                }
                break;
            }
            if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
                throw fault(line, "text straight after a closing quote (a quote inside a field is written twice)");
        } else {
            const size_t stop = fieldEnd(text, i);
            if (stop - i > kLongestField) throw tooLong();
            field.append(text.substr(i, stop - i));
            i = stop;
        }
        if (i >= text.size()) {
            at = i;
            ++line;
            return true;
        }
        if (text[i] == ',') {
            ++i;
            if (record.fields.size() >= mostFields)
                throw fault(record.line, "more than " + std::to_string(mostFields) + " fields in a row");
            record.fields.emplace_back();
            continue;
        }
        at = endOfLine(i);
        ++line;
        return true;
    }
}

} // namespace kivak::command::csv
