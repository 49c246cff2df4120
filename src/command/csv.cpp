#include "csv.h"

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

bool readRecord(std::string_view text, size_t& at, size_t& line, Record& record) {
    if (at >= text.size()) return false;
    record.fields.assign(1, std::string());
    record.line = line;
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
                if (i >= text.size())
                    throw std::runtime_error("line " + std::to_string(record.line) + ": a quote is never closed");
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (text[i] == '\n') ++line;
                field += text[i++];
            }
            if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
                throw std::runtime_error("line " + std::to_string(line) + ": text straight after a closing quote");
        } else {
            const size_t stop = std::min(text.find_first_of(",\r\n", i), text.size());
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
            record.fields.emplace_back();
            continue;
        }
        at = endOfLine(i);
        ++line;
        return true;
    }
}

} // namespace kivak::command::csv
