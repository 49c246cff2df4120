#include "table.h"

#include <algorithm>
#include <string_view>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <vector>

#include "csv.h"
#include "json.h"
#include "output.h"
#include "shown_text.h"

namespace kivak::command {

namespace {

// Columns a terminal gives a text: two for wide and full-width characters, none for combining marks. ICU's
// combining class goes through its normaliser, too slow to ask for every character of a long list, so each
// character of the basic plane is asked about once per list; ASCII is one column a byte.
class DisplayWidth {
public:
    size_t operator()(std::string_view text) {
        size_t width = 0;
        int32_t i = 0;
        const auto length = static_cast<int32_t>(text.size());
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        while (i < length) {
            if (bytes[i] < 0x80) {
                ++width;
                ++i;
                continue;
            }
            UChar32 c;
            U8_NEXT(bytes, i, length, c);
            if (c < 0) {
                ++width;
                continue;
            }
            if (c >= 0x10000) {
                width += columnsOf(c);
                continue;
            }
            // 0 is "not asked yet", otherwise the columns plus one.
            uint8_t& known = basicPlane_[static_cast<size_t>(c)];
            if (known == 0) known = static_cast<uint8_t>(columnsOf(c) + 1);
            width += known - 1u;
        }
        return width;
    }

private:
    static size_t columnsOf(UChar32 c) {
        if (u_getCombiningClass(c) != 0 || u_charType(c) == U_NON_SPACING_MARK) return 0;
        const auto eastAsian = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
        return (eastAsian == U_EA_WIDE || eastAsian == U_EA_FULLWIDTH) ? 2 : 1;
    }

    std::vector<uint8_t> basicPlane_ = std::vector<uint8_t>(0x10000);
};

// A line break or an escape sequence inside a memo would break the columns or the terminal.
std::string oneLine(const std::string& text) {
    return escaped(text);
}

} // namespace

size_t printRows(const FoodRows& rows, Format format, const std::function<bool(const FoodRow&)>& keep) {
    Output out;
    size_t printed = 0;
    if (format == Format::Aligned || format == Format::Lines) {
        // The widths first, then the lines. The rows' escaped texts are kept from the first pass for the
        // second, apart by NUL (which an escaped text never holds), so that each food is decoded once; that is
        // no more than the output itself, and far less than the store read.
        static const char* const headings[] = {"STATUS", "BEST-BEFORE", "NAME", "PURCHASE", "MEMO", "ICON"};
        const bool lines = format == Format::Lines;
        const size_t columns = lines ? 2 : 6;
        size_t widths[6];
        DisplayWidth displayWidth;
        for (size_t c = 0; c < 6; ++c)
            widths[c] = lines ? 0 : std::string_view(headings[c]).size();
        auto fieldsOf = [lines, &rows](const Food& food, const FoodRow& r) {
            if (lines) return std::vector<std::string>{oneLine(rows.noticeOf(food, r)), oneLine(r.bestBefore)};
            return std::vector<std::string>{r.status.empty() ? "-" : r.status,
                                            r.bestBefore.empty() ? "-" : oneLine(r.bestBefore),
                                            oneLine(r.name),
                                            oneLine(r.purchase),
                                            oneLine(r.memo),
                                            oneLine(r.icon)};
        };
        std::string held;
        if (!lines)
            rows.forEach([&](const Food& food, FoodRow& row) {
                if (keep && !keep(row)) return;
                ++printed;
                for (const std::string& field : fieldsOf(food, row)) {
                    held += field;
                    held += '\0';
                }
            });
        for (size_t start = 0, c = 0; start < held.size(); c = (c + 1) % columns) {
            const size_t end = held.find('\0', start);
            widths[c] = std::max(widths[c], displayWidth(std::string_view(held).substr(start, end - start)));
            start = end + 1;
        }
        if (printed == 0 && !lines) return 0;
        auto appendLine = [&](const auto& fields) {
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
        if (!lines) appendLine(std::vector<std::string_view>{headings, headings + 6});
        if (lines) {
            rows.forEach(
                [&](const Food& food, FoodRow& row) {
                    if (keep && !keep(row)) return;
                    appendLine(fieldsOf(food, row));
                    ++printed;
                },
                true);
            return printed;
        }
        std::string_view fields[6];
        for (size_t start = 0; start < held.size();) {
            for (size_t c = 0; c < columns; ++c) {
                const size_t end = held.find('\0', start);
                fields[c] = std::string_view(held).substr(start, end - start);
                start = end + 1;
            }
            appendLine(fields);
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
    rows.forEach([&](const Food&, FoodRow& row) {
        if (keep && !keep(row)) return;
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
    });
    if (format == Format::Json) {
        if (printed) json.newline();
        json.endArray();
        out.buffer += '\n';
    }
    return printed;
}

} // namespace kivak::command
