#include "store_json.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/clock.h"
#include "core/foods.h"
#include "core/text.h"
#include "csv.h"
#include "food_rows.h"
#include "json.h"
#include "output.h"
#include "png.h"
#include "store_files.h"

namespace kivak::command {

namespace {

constexpr std::string_view kFormat = "zumelto-foods export";
constexpr int kVersion = 1;
constexpr std::string_view kPngPrefix = "data:image/png;base64,";
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min(), kInt32Max = std::numeric_limits<int32_t>::max();

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void appendBase64(std::string& out, std::string_view bytes) {
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                           static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += kBase64[n >> shift & 63];
    }
    if (i < bytes.size()) {
        uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kBase64[n >> 18 & 63];
        out += kBase64[n >> 12 & 63];
        out += i + 1 < bytes.size() ? kBase64[n >> 6 & 63] : '=';
        out += '=';
    }
}

std::string decodeBase64(std::string_view text, const std::string& what) {
    std::string out;
    uint32_t n = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        const char* at = std::char_traits<char>::find(kBase64, 64, c);
        if (!at) throw std::runtime_error(what + " is not base64");
        n = n << 6 | static_cast<uint32_t>(at - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(n >> bits);
        }
    }
    return out;
}

// A text as JSON: UTF-8 when it comes back to the same bytes, else {"cp932": "hex"} (bytes that are no character,
// or one of the characters the code page holds twice, whose second form UTF-8 would turn into the first).
void appendText(std::string& out, const std::string& cp932) {
    const std::string converted = utf8(cp932);
    const bool ascii =
        std::all_of(cp932.begin(), cp932.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii && text::toCp932(converted) != cp932) {
        static const char hex[] = "0123456789abcdef";
        out += "{\"cp932\":\"";
        for (unsigned char c : cp932) {
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        out += "\"}";
        return;
    }
    json::appendString(out, converted);
}

void appendNumber(std::string& out, std::string_view name, int64_t value) {
    out += ",\"";
    out += name;
    out += "\":";
    out += std::to_string(value);
}

// What a list item carries beyond the program's fields, only when it carries something.
void appendStored(std::string& out, const StoredExtras& extras, int32_t textsHeld) {
    if (extras == StoredExtras{} && textsHeld == 3) return;
    out += ",\"stored\":{\"textsHeld\":" + std::to_string(textsHeld);
    appendNumber(out, "overlay", extras.overlay);
    appendNumber(out, "data", extras.data);
    out += ",\"moreTexts\":[";
    for (size_t i = 0; i < extras.moreTexts.size(); ++i) {
        if (i) out += ',';
        appendText(out, extras.moreTexts[i]);
    }
    out += "]}";
}

void appendIconList(Output& out, const char* name, const ImageList& list, bool first) {
    std::string& o = out.buffer;
    o += first ? "\n\"" : ",\n\"";
    o += name;
    o += "\":{\"width\":" + std::to_string(list.width);
    appendNumber(o, "height", list.height);
    appendNumber(o, "designLeft", list.designLeft);
    appendNumber(o, "designTop", list.designTop);
    o += ",\"pictures\":[";
    for (size_t i = 0; i < list.images.size(); ++i) {
        o += i ? ",\n\"" : "\n\"";
        o += kPngPrefix;
        appendBase64(o, encodePng(list.images[i]));
        o += '"';
        out.mayFlush();
    }
    o += "]}";
}

void appendGeometry(std::string& o, const char* name, const ListGeometry& g) {
    o += '"';
    o += name;
    o += "\":{\"left\":" + std::to_string(g.left);
    appendNumber(o, "top", g.top);
    appendNumber(o, "width", g.width);
    appendNumber(o, "height", g.height);
    o += ",\"columns\":[";
    for (size_t i = 0; i < g.columns.size(); ++i) {
        o += i ? ",{\"caption\":" : "{\"caption\":";
        appendText(o, g.columns[i].caption);
        appendNumber(o, "width", g.columns[i].width);
        o += '}';
    }
    o += "]}";
}

// ---- reading

std::string textOf(const json::Value& value, const std::string& what) {
    if (const json::Value* hex = value.find("cp932")) {
        const std::string& digits = json::string(*hex, what);
        if (digits.size() % 2) throw std::runtime_error(what + " has an odd count of hexadecimal digits");
        std::string out;
        for (size_t i = 0; i < digits.size(); i += 2) {
            const std::string pair = digits.substr(i, 2);
            if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                throw std::runtime_error(what + " is not hexadecimal");
            out += static_cast<char>(std::stoi(pair, nullptr, 16));
        }
        return out;
    }
    std::string out;
    if (!text::utf8ToCp932Exactly(json::string(value, what), out))
        throw std::runtime_error(what + " holds a character that code page 932 cannot hold");
    return out;
}

// A food's name or memo, within what the entry dialog lets a person type.
std::string limitedText(const json::Value& value, const std::string& what) {
    std::string out = textOf(value, what);
    if (out.size() > foods::kMaxTextBytes)
        throw std::runtime_error(what + " is too long: " + std::to_string(out.size()) +
                                 " bytes of code page 932, at most " + std::to_string(foods::kMaxTextBytes));
    return out;
}

int32_t int32Of(const json::Value& object, std::string_view name, const std::string& what) {
    return static_cast<int32_t>(
        json::integer(json::member(object, name, what), what + " " + std::string(name), kInt32Min, kInt32Max));
}

void readStored(const json::Value& food, KeptExtras& kept, int32_t& textsHeld, const std::string& what) {
    const json::Value* stored = food.find("stored");
    if (!stored) return;
    const std::string where = what + " stored";
    textsHeld = int32Of(*stored, "textsHeld", where);
    StoredExtras extras;
    extras.overlay = int32Of(*stored, "overlay", where);
    extras.data = static_cast<uint32_t>(
        json::integer(json::member(*stored, "data", where), where + " data", 0, std::numeric_limits<uint32_t>::max()));
    const json::Array& more = json::array(json::member(*stored, "moreTexts", where), where + " moreTexts");
    for (size_t i = 0; i < more.size(); ++i)
        extras.moreTexts.push_back(textOf(more[i], where + " text " + std::to_string(i + 1)));
    kept = std::move(extras);
}

// The stored text when the export carries it; else the date written in the short date format, as the entry
// dialog writes it.
std::string dateText(const json::Value& food, const char* field, bool optional, const std::string& what) {
    if (const json::Value* texts = food.find("storedTexts"))
        return textOf(json::member(*texts, field, what + " storedTexts"), what + " stored " + field);
    const json::Value& date = json::member(food, field, what);
    if (optional && date.isNull()) return std::string(foods::kNoDate);
    DateValue value;
    if (!readIsoDate(json::string(date, what + " " + field), value))
        throw std::runtime_error(what + " " + field + " \"" + json::string(date, what) +
                                 "\" is not a date (year-month-day)");
    return dateToStr(value);
}

Food foodOf(const json::Value& value, size_t index, DateValue today) {
    const std::string what = "food " + std::to_string(index + 1);
    json::object(value, what);
    Food food;
    food.name = limitedText(json::member(value, "name", what), what + " name");
    food.memo = limitedText(json::member(value, "memo", what), what + " memo");
    if (value.find("icon")) food.icon = int32Of(value, "icon", what);
    food.purchaseText = dateText(value, "purchase", false, what);
    food.bestBeforeText = dateText(value, "bestBefore", true, what);
    if (value.find("storedStatus")) {
        food.status = int32Of(value, "storedStatus", what);
    } else {
        DateValue bestBefore = -1.0;
        if (food.bestBeforeText != foods::kNoDate && !tryStrToDate(food.bestBeforeText, bestBefore))
            throw std::runtime_error(what + " bestBefore is not a date");
        food.status = foods::statusFor(bestBefore, today);
    }
    readStored(value, food.stored, food.textsHeld, what);
    return food;
}

ImageList iconListOf(const json::Value& value, const std::string& what) {
    ImageList list;
    list.width = int32Of(value, "width", what);
    list.height = int32Of(value, "height", what);
    list.designLeft =
        static_cast<uint16_t>(json::integer(json::member(value, "designLeft", what), what + " designLeft", 0, 0xFFFF));
    list.designTop =
        static_cast<uint16_t>(json::integer(json::member(value, "designTop", what), what + " designTop", 0, 0xFFFF));
    const json::Array& pictures = json::array(json::member(value, "pictures", what), what + " pictures");
    for (size_t i = 0; i < pictures.size(); ++i) {
        const std::string where = what + " picture " + std::to_string(i + 1);
        const std::string& text = json::string(pictures[i], where);
        if (text.compare(0, kPngPrefix.size(), kPngPrefix) != 0)
            throw std::runtime_error(where + " is not a PNG data address (data:image/png;base64,...)");
        Image image;
        try {
            image = decodePng(decodeBase64(std::string_view(text).substr(kPngPrefix.size()), where));
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(where + ": " + e.what());
        }
        if (image.width != list.width || image.height != list.height)
            throw std::runtime_error(where + " is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                                     ", not " + std::to_string(list.width) + "x" + std::to_string(list.height));
        list.images.push_back(std::move(image));
    }
    return list;
}

ListGeometry geometryOf(const json::Value& value, const std::string& what) {
    ListGeometry g;
    g.left = int32Of(value, "left", what);
    g.top = int32Of(value, "top", what);
    g.width = int32Of(value, "width", what);
    g.height = int32Of(value, "height", what);
    const json::Array& columns = json::array(json::member(value, "columns", what), what + " columns");
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::string where = what + " column " + std::to_string(i + 1);
        g.columns.push_back({textOf(json::member(columns[i], "caption", where), where + " caption"),
                             int32Of(columns[i], "width", where)});
    }
    return g;
}

} // namespace

void exportJson(const FridgeContents& contents, DateValue today, Output& out) {
    std::string& o = out.buffer;
    o += "{\"format\":";
    json::appendString(o, kFormat);
    appendNumber(o, "version", kVersion);
    o += ",\n\"foods\":[";
    const FoodRows rows(contents, today);
    FoodRow row;
    for (size_t i = 0; i < contents.foods.size(); ++i) {
        const Food& food = contents.foods[i];
        rows.rowOf(i, row);
        o += i ? ",\n{\"name\":" : "\n{\"name\":";
        appendText(o, food.name);
        o += ",\"purchase\":";
        json::appendString(o, row.purchase);
        o += ",\"bestBefore\":";
        if (row.bestBefore.empty() && !row.bestBeforeIsDate)
            o += "null";
        else
            json::appendString(o, row.bestBefore);
        o += ",\"memo\":";
        appendText(o, food.memo);
        appendNumber(o, "icon", food.icon);
        o += ",\"iconCaption\":";
        json::appendString(o, row.icon);
        o += ",\"status\":";
        if (row.status.empty())
            o += "null";
        else
            json::appendString(o, row.status);
        appendNumber(o, "storedStatus", food.status);
        o += ",\"storedTexts\":{\"purchase\":";
        appendText(o, food.purchaseText);
        o += ",\"bestBefore\":";
        appendText(o, food.bestBeforeText);
        o += '}';
        appendStored(o, *food.stored, food.textsHeld);
        o += '}';
        out.mayFlush();
    }
    o += "],\n\"palette\":[";
    for (size_t i = 0; i < contents.palette.size(); ++i) {
        const PaletteIcon& icon = contents.palette[i];
        o += i ? ",\n{\"caption\":" : "\n{\"caption\":";
        appendText(o, icon.caption);
        appendNumber(o, "icon", icon.icon);
        appendNumber(o, "storedState", icon.storedState);
        appendStored(o, *icon.stored, 3);
        o += '}';
        out.mayFlush();
    }
    o += "],\n\"icons\":{";
    appendIconList(out, "large", contents.icons32, true);
    appendIconList(out, "small", contents.icons16, false);
    o += "},\n\"layout\":{";
    appendGeometry(o, "foods", contents.layout.foods);
    o += ",\n";
    appendGeometry(o, "palette", contents.layout.palette);
    o += "}}\n";
}

void exportCsv(const FridgeContents& contents, DateValue today, Output& out) {
    std::string& o = out.buffer;
    // The foods first, their first four columns those an import reads; a blank line ends each table.
    csv::appendRecord(o, {"name", "purchase", "best-before", "memo", "status", "icon", "icon caption"});
    const FoodRows rows(contents, today);
    FoodRow row;
    for (size_t i = 0; i < rows.size(); ++i) {
        rows.rowOf(i, row);
        const std::string icon = std::to_string(contents.foods[i].icon);
        csv::appendRecord(o, {row.name, row.purchase, row.bestBefore, row.memo, row.status, icon, row.icon});
        out.mayFlush();
    }
    o += "\nicon,caption\n";
    for (const PaletteIcon& icon : contents.palette) {
        const std::string index = std::to_string(icon.icon);
        csv::appendRecord(o, {index, utf8(icon.caption)});
        out.mayFlush();
    }
    o += "\nsetting,value\n";
    const ListGeometry& list = contents.layout.foods;
    const std::string width = std::to_string(list.width);
    csv::appendRecord(o, {"food list width", width});
    for (size_t i = 0; i < list.columns.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string caption = utf8(list.columns[i].caption), columnWidth = std::to_string(list.columns[i].width);
        csv::appendRecord(o, {"column " + n + " caption", caption});
        csv::appendRecord(o, {"column " + n + " width", columnWidth});
    }
}

FridgeContents importJson(std::string_view text) {
    const json::Value document = json::parse(text);
    json::object(document, "the data");
    const json::Value* format = document.find("format");
    if (!format || !std::holds_alternative<std::string>(format->data) || std::get<std::string>(format->data) != kFormat)
        throw std::runtime_error("this is not an export of zumelto-foods (its \"format\" is not \"" +
                                 std::string(kFormat) + "\")");
    if (json::integer(json::member(document, "version", "the data"), "the version", 0, kInt32Max) != kVersion)
        throw std::runtime_error("the export is of another version than " + std::to_string(kVersion));
    FridgeContents contents = FridgeContents::fromLayout();
    contents.sortColumn = -1;
    const DateValue today = now();
    const json::Array& foods = json::array(json::member(document, "foods", "the data"), "foods");
    contents.foods.reserve(foods.size());
    for (size_t i = 0; i < foods.size(); ++i)
        contents.foods.push_back(foodOf(foods[i], i, today));
    const json::Array& palette = json::array(json::member(document, "palette", "the data"), "palette");
    for (size_t i = 0; i < palette.size(); ++i) {
        const std::string what = "palette icon " + std::to_string(i + 1);
        PaletteIcon icon;
        icon.caption = textOf(json::member(palette[i], "caption", what), what + " caption");
        icon.icon = int32Of(palette[i], "icon", what);
        icon.storedState = int32Of(palette[i], "storedState", what);
        int32_t textsHeld = 3;
        readStored(palette[i], icon.stored, textsHeld, what);
        contents.palette.push_back(std::move(icon));
    }
    const json::Value& icons = json::member(document, "icons", "the data");
    contents.icons32 = iconListOf(json::member(icons, "large", "icons"), "large icon list");
    contents.icons16 = iconListOf(json::member(icons, "small", "icons"), "small icon list");
    const json::Value& layout = json::member(document, "layout", "the data");
    contents.layout.foods = geometryOf(json::member(layout, "foods", "layout"), "food list");
    contents.layout.palette = geometryOf(json::member(layout, "palette", "layout"), "palette list");
    return contents;
}

} // namespace kivak::command
