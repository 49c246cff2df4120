// The store written out as JSON or CSV; the JSON read back by store_json.cpp.
#include <algorithm>
#include <string>
#include <vector>

#include "core/text/text.h"
#include "csv.h"
#include "food_rows.h"
#include "json.h"
#include "output.h"
#include "picture_addresses.h"
#include "shown_text.h"
#include "store_json.h"
#include "store_json_format.h"

namespace kivak::command {

namespace {

// Whether a text's UTF-8 form converts back to its own bytes. Code page 932 keeps no state from one character to
// the next, so a text comes back whole when each of its characters comes back alone: each character is converted
// once, its answer kept for the rest of the list (a long list repeats few characters). A character that does not
// come back alone leaves the answer to the whole text's conversion.
bool comesBackTheSame(std::string_view cp932, const std::string& converted) {
    if (std::all_of(cp932.begin(), cp932.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return true;
    // By a character's one or two bytes: 0 not yet known, 1 comes back, 2 not alone.
    static std::vector<unsigned char> known(1 << 16);
    for (size_t i = 0; i < cp932.size();) {
        const auto lead = static_cast<unsigned char>(cp932[i]);
        const size_t length = text::isLeadByte(lead) && i + 1 < cp932.size() ? 2 : 1;
        const unsigned code = length == 2 ? lead << 8 | static_cast<unsigned char>(cp932[i + 1]) : lead;
        unsigned char& state = known[code];
        if (state == 0) {
            // One character in, one character out, and the same bytes back: the whole text's conversion takes
            // these bytes as the same one character.
            const std::string character(cp932.substr(i, length));
            const std::u16string wide = text::cp932ToUtf16(character);
            state = wide.size() == 1 && text::utf16ToCp932(wide) == character ? 1 : 2;
        }
        if (state == 2) return text::toCp932(converted) == cp932;
        i += length;
    }
    return true;
}

// A text as JSON: UTF-8 when it comes back to the same bytes, else {"cp932": "hex"} (bytes that are no character,
// or one of the characters the code page holds twice, whose second form UTF-8 would turn into the first).
// `converted` is utf8(cp932), for a caller that has it already.
void writeText(json::Writer& out, std::string_view cp932, const std::string& converted) {
    if (!comesBackTheSame(cp932, converted)) {
        static const char hex[] = "0123456789abcdef";
        std::string digits;
        for (unsigned char c : cp932) {
            digits += hex[c >> 4];
            digits += hex[c & 15];
        }
        out.beginObject().key("cp932").string(digits).endObject();
        return;
    }
    out.string(converted);
}

void writeText(json::Writer& out, std::string_view cp932) {
    writeText(out, cp932, utf8(cp932));
}

// What a list item carries beyond the program's fields, only when it carries something.
void writeStored(json::Writer& out, const StoredExtras& extras, int32_t textsHeld) {
    if (extras == StoredExtras{} && textsHeld == 3) return;
    out.key("stored").beginObject();
    out.key("textsHeld").integer(textsHeld);
    out.key("overlay").integer(extras.overlay);
    out.key("data").integer(extras.data);
    out.key("moreTexts").beginArray();
    for (const std::string& text : extras.moreTexts)
        writeText(out, text);
    out.endArray().endObject();
}

void writeIconList(json::Writer& out, Output& output, PictureAddresses& pictures, const char* name,
                   const ImageList& list) {
    out.newline().key(name).beginObject();
    out.key("width").integer(list.width);
    out.key("height").integer(list.height);
    out.key("designLeft").integer(list.designLeft);
    out.key("designTop").integer(list.designTop);
    out.key("pictures").beginArray();
    for (size_t i = 0; i < list.images.size(); ++i) {
        out.newline().raw(pictures.next());
        output.mayFlush();
    }
    out.endArray().endObject();
}

void writeGeometry(json::Writer& out, const char* name, const ListGeometry& g) {
    out.newline().key(name).beginObject();
    out.key("left").integer(g.left);
    out.key("top").integer(g.top);
    out.key("width").integer(g.width);
    out.key("height").integer(g.height);
    out.key("columns").beginArray();
    for (const ListColumn& column : g.columns) {
        out.beginObject().key("caption");
        writeText(out, column.caption);
        out.key("width").integer(column.width).endObject();
    }
    out.endArray().endObject();
}

} // namespace

void exportJson(const FridgeContents& contents, const DateContext& dates, Output& output) {
    // Made while the foods are written.
    PictureAddresses pictures(contents);
    json::Writer out(output.buffer);
    out.beginObject();
    out.key("format").string(kFormat);
    out.key("version").integer(kVersion);
    out.newline().key("foods").beginArray();
    const FoodRows rows(contents, dates);
    FoodRow row;
    for (size_t i = 0; i < contents.foods.size(); ++i) {
        const Food& food = contents.foods[i];
        rows.rowOf(i, row);
        out.newline().beginObject().key("name");
        writeText(out, food.name, row.name);
        out.key("purchase").string(row.purchase);
        out.key("bestBefore");
        if (row.bestBefore.empty() && !row.bestBeforeIsDate)
            out.null();
        else
            out.string(row.bestBefore);
        out.key("memo");
        writeText(out, food.memo, row.memo);
        out.key("icon").integer(food.icon);
        out.key("iconCaption").string(row.icon);
        out.key("status");
        if (row.status.empty())
            out.null();
        else
            out.string(row.status);
        out.key("storedStatus").integer(food.status);
        out.key("storedTexts").beginObject().key("purchase");
        writeText(out, food.purchaseText);
        out.key("bestBefore");
        writeText(out, food.bestBeforeText);
        out.endObject();
        writeStored(out, *food.stored, food.textsHeld);
        out.endObject();
        output.mayFlush();
    }
    out.endArray();
    out.newline().key("palette").beginArray();
    for (const PaletteIcon& icon : contents.palette) {
        out.newline().beginObject().key("caption");
        writeText(out, icon.caption);
        out.key("icon").integer(icon.icon);
        out.key("storedState").integer(icon.storedState);
        writeStored(out, *icon.stored, 3);
        out.endObject();
        output.mayFlush();
    }
    out.endArray();
    out.newline().key("icons").beginObject();
    writeIconList(out, output, pictures, "large", contents.icons32);
    writeIconList(out, output, pictures, "small", contents.icons16);
    out.endObject();
    out.newline().key("layout").beginObject();
    writeGeometry(out, "foods", contents.layout.foods);
    writeGeometry(out, "palette", contents.layout.palette);
    out.endObject().endObject();
    output.buffer += '\n';
}

void exportCsv(const FridgeContents& contents, const DateContext& dates, Output& out) {
    std::string& o = out.buffer;
    // The foods first, their first four columns those an import reads; a blank line and a header line of its
    // own start each table after them.
    csv::appendRecord(o, {"name", "purchase", "best-before", "memo", "status", "icon", "icon caption"});
    const FoodRows rows(contents, dates);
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

} // namespace kivak::command
