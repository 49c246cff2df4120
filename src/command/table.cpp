#include "table.h"

#include <algorithm>
#include <string_view>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "csv.h"
#include "json.h"
#include "output.h"
#include "store_files.h"

namespace kivak::command {

namespace {

// Columns a terminal gives the text: two for wide and full-width characters, none for combining marks.
size_t displayWidth(std::string_view text) {
    size_t width = 0;
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, length, c);
        if (c < 0) {
            ++width;
            continue;
        }
        if (u_getCombiningClass(c) != 0 || u_charType(c) == U_NON_SPACING_MARK) continue;
        const auto eastAsian = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
        width += (eastAsian == U_EA_WIDE || eastAsian == U_EA_FULLWIDTH) ? 2 : 1;
    }
    return width;
}

// A line break or an escape sequence inside a memo would break the columns or the terminal.
std::string oneLine(const std::string& text) {
    return escaped(text);
}

} // namespace

size_t printRows(const FoodRows& rows, Format format, const std::function<bool(const FoodRow&)>& keep) {
    Output out;
    FoodRow row;
    size_t printed = 0;
    if (format == Format::Aligned || format == Format::Lines) {
        // Two passes: the widths first, so that nothing but the widths is held for a long list.
        static const char* const headings[] = {"STATUS", "BEST-BEFORE", "NAME", "PURCHASE", "MEMO", "ICON"};
        const bool lines = format == Format::Lines;
        const size_t columns = lines ? 2 : 6;
        size_t widths[6];
        for (size_t c = 0; c < 6; ++c)
            widths[c] = lines ? 0 : std::string_view(headings[c]).size();
        auto fieldsOf = [lines, &rows](size_t index, const FoodRow& r) {
            if (lines) return std::vector<std::string>{oneLine(rows.noticeOf(index, r)), oneLine(r.bestBefore)};
            return std::vector<std::string>{r.status.empty() ? "-" : r.status,
                                            r.bestBefore.empty() ? "-" : oneLine(r.bestBefore),
                                            oneLine(r.name),
                                            oneLine(r.purchase),
                                            oneLine(r.memo),
                                            oneLine(r.icon)};
        };
        for (size_t i = 0; i < rows.size() && !lines; ++i) {
            rows.rowOf(i, row);
            if (keep && !keep(row)) continue;
            ++printed;
            const auto fields = fieldsOf(i, row);
            for (size_t c = 0; c < columns; ++c)
                widths[c] = std::max(widths[c], displayWidth(fields[c]));
        }
        if (printed == 0 && !lines) return 0;
        auto appendLine = [&](const std::vector<std::string>& fields) {
            for (size_t c = 0; c < columns; ++c) {
                out.buffer += fields[c];
                if (c + 1 == columns) break;
                out.buffer.append(lines ? 2 : widths[c] - displayWidth(fields[c]) + 2, ' ');
            }
            while (!out.buffer.empty() && out.buffer.back() == ' ')
                out.buffer.pop_back();
            out.buffer += '\n';
            out.mayFlush();
        };
        if (!lines) appendLine({headings, headings + 6});
        for (size_t i = 0; i < rows.size(); ++i) {
            rows.rowOf(i, row, lines);
            if (keep && !keep(row)) continue;
            appendLine(fieldsOf(i, row));
            printed += lines;
        }
        return printed;
    }
    if (format == Format::Csv)
        csv::appendRecord(out.buffer, {"status", "best-before", "name", "purchase", "memo", "icon"});
    json::Writer json(out.buffer);
    if (format == Format::Json) json.beginArray();
    auto textOrNull = [&json](const std::string& text) {
        if (text.empty())
            json.null();
        else
            json.string(text);
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        rows.rowOf(i, row);
        if (keep && !keep(row)) continue;
        if (format == Format::Csv) {
            csv::appendRecord(out.buffer, {row.status, row.bestBefore, row.name, row.purchase, row.memo, row.icon});
        } else {
            json.newline().beginObject();
            json.key("status");
            textOrNull(row.status);
            json.key("bestBefore");
            if (row.bestBeforeIsDate)
                json.string(row.bestBefore);
            else
                textOrNull(row.bestBefore);
            json.key("name").string(row.name);
            json.key("purchase").string(row.purchase);
            json.key("memo").string(row.memo);
            json.key("icon");
            textOrNull(row.icon);
            json.endObject();
        }
        ++printed;
        out.mayFlush();
    }
    if (format == Format::Json) {
        if (printed) json.newline();
        json.endArray();
        out.buffer += '\n';
    }
    return printed;
}

} // namespace kivak::command
