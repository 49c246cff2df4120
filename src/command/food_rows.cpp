#include "food_rows.h"

#include <cmath>
#include <iostream>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/foods.h"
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

// A line break or tab inside a memo would break the columns.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text;
}

void warnUnreadable(size_t index, const Food& food, const char* which, const std::string& text) {
    std::cerr << "zumelto-foods: food " << index + 1 << " (" << utf8(food.name) << "): the " << which << " \"" << text
              << "\" is not a date in the short date format " << shortDateFormatForMessages()
              << "; passed on as it stands\n";
}

void appendJsonDate(std::string& out, const std::string& text, bool isDate) {
    if (!isDate && text.empty())
        out += "null";
    else
        json::appendString(out, text);
}

} // namespace

std::string statusWord(int status) {
    switch (status) {
    case status::Fresh:
        return "fresh";
    case status::Near:
        return "near";
    case status::Expired:
        return "expired";
    default:
        return "";
    }
}

FoodRows::FoodRows(const FridgeContents& contents, DateValue today)
    : contents_(contents), today_(static_cast<int64_t>(std::trunc(today))) {
    for (const PaletteIcon& icon : contents.palette) {
        if (icon.icon < 0) continue;
        if (static_cast<size_t>(icon.icon) >= captions_.size()) captions_.resize(static_cast<size_t>(icon.icon) + 1);
        // The first palette icon of an index names it, should a store hold two.
        if (captions_[static_cast<size_t>(icon.icon)].empty())
            captions_[static_cast<size_t>(icon.icon)] = utf8(icon.caption);
    }
}

void FoodRows::rowOf(size_t index, FoodRow& row, bool warn) const {
    const Food& food = contents_.foods[index];
    row.name = utf8(food.name);
    row.memo = utf8(food.memo);
    row.icon = food.icon >= 0 && static_cast<size_t>(food.icon) < captions_.size()
                   ? captions_[static_cast<size_t>(food.icon)]
                   : std::string();
    DateValue value;
    row.purchaseIsDate = tryStrToDate(food.purchaseText, value);
    row.purchase = row.purchaseIsDate ? isoDate(value) : utf8(food.purchaseText);
    if (!row.purchaseIsDate && warn) warnUnreadable(index, food, "purchase date", row.purchase);
    row.daysLeft.reset();
    if (food.bestBeforeText == foods::kNoDate) {
        row.bestBeforeIsDate = false;
        row.bestBefore.clear();
        row.status.clear();
    } else if (tryStrToDate(food.bestBeforeText, value)) {
        row.bestBeforeIsDate = true;
        row.bestBefore = isoDate(value);
        row.status = statusWord(foods::statusFor(value, static_cast<DateValue>(today_)));
        row.daysLeft = static_cast<int64_t>(std::trunc(value)) - today_;
    } else {
        row.bestBeforeIsDate = false;
        row.bestBefore = utf8(food.bestBeforeText);
        row.status = "unknown";
        if (warn) warnUnreadable(index, food, "best-before date", row.bestBefore);
    }
}

size_t printRows(const FoodRows& rows, Format format, const std::function<bool(const FoodRow&)>& keep) {
    Output out;
    FoodRow row;
    size_t printed = 0;
    if (format == Format::Aligned) {
        // Two passes: the widths first, so that nothing but the widths is held for a long list.
        static const char* const headings[] = {"STATUS", "BEST-BEFORE", "NAME", "PURCHASE", "MEMO", "ICON"};
        size_t widths[6];
        for (int c = 0; c < 6; ++c)
            widths[c] = std::string_view(headings[c]).size();
        auto fieldsOf = [](const FoodRow& r) {
            return std::vector<std::string>{r.status.empty() ? "-" : r.status,
                                            r.bestBefore.empty() ? "-" : r.bestBefore,
                                            oneLine(r.name),
                                            r.purchase,
                                            oneLine(r.memo),
                                            oneLine(r.icon)};
        };
        for (size_t i = 0; i < rows.size(); ++i) {
            rows.rowOf(i, row);
            if (keep && !keep(row)) continue;
            ++printed;
            const auto fields = fieldsOf(row);
            for (int c = 0; c < 6; ++c)
                widths[c] = std::max(widths[c], displayWidth(fields[static_cast<size_t>(c)]));
        }
        if (printed == 0) return 0;
        auto appendLine = [&](const std::vector<std::string>& fields) {
            for (size_t c = 0; c < 6; ++c) {
                out.buffer += fields[c];
                if (c == 5) break;
                out.buffer.append(widths[c] - displayWidth(fields[c]) + 2, ' ');
            }
            while (!out.buffer.empty() && out.buffer.back() == ' ')
                out.buffer.pop_back();
            out.buffer += '\n';
            out.mayFlush();
        };
        appendLine({headings, headings + 6});
        for (size_t i = 0; i < rows.size(); ++i) {
            rows.rowOf(i, row, false);
            if (keep && !keep(row)) continue;
            appendLine(fieldsOf(row));
        }
        return printed;
    }
    if (format == Format::Csv)
        csv::appendRecord(out.buffer, {"status", "best-before", "name", "purchase", "memo", "icon"});
    if (format == Format::Json) out.buffer += '[';
    for (size_t i = 0; i < rows.size(); ++i) {
        rows.rowOf(i, row);
        if (keep && !keep(row)) continue;
        if (format == Format::Csv) {
            csv::appendRecord(out.buffer, {row.status, row.bestBefore, row.name, row.purchase, row.memo, row.icon});
        } else {
            std::string& o = out.buffer;
            o += printed ? ",\n" : "\n";
            o += "{\"status\":";
            appendJsonDate(o, row.status, false);
            o += ",\"bestBefore\":";
            appendJsonDate(o, row.bestBefore, row.bestBeforeIsDate);
            o += ",\"name\":";
            json::appendString(o, row.name);
            o += ",\"purchase\":";
            json::appendString(o, row.purchase);
            o += ",\"memo\":";
            json::appendString(o, row.memo);
            o += ",\"icon\":";
            appendJsonDate(o, row.icon, false);
            o += '}';
        }
        ++printed;
        out.mayFlush();
    }
    if (format == Format::Json) out.buffer += printed ? "\n]\n" : "]\n";
    return printed;
}

} // namespace kivak::command
