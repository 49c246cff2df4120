// The store written out as JSON or CSV; the JSON read back by store_json.cpp.
#include <algorithm>
#include <string>

#include "base64.h"
#include "core/text/text.h"
#include "csv.h"
#include "food_rows.h"
#include "json.h"
#include "output.h"
#include "picture_png.h"
#include "shown_text.h"
#include "store_json.h"
#include "store_json_format.h"

namespace kivak::command {

namespace {

// A text as JSON: UTF-8 when it comes back to the same bytes, else {"cp932": "hex"} (bytes that are no character,
// or one of the characters the code page holds twice, whose second form UTF-8 would turn into the first).
void writeText(json::Writer& out, const std::string& cp932) {
    const std::string converted = utf8(cp932);
    const bool ascii =
        std::all_of(cp932.begin(), cp932.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii && text::toCp932(converted) != cp932) {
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

void writeIconList(json::Writer& out, Output& output, PngWriter& png, const char* name, const ImageList& list) {
    out.newline().key(name).beginObject();
    out.key("width").integer(list.width);
    out.key("height").integer(list.height);
    out.key("designLeft").integer(list.designLeft);
    out.key("designTop").integer(list.designTop);
    out.key("pictures").beginArray();
    std::string address;
    for (const Image& image : list.images) {
        // Letters, digits and base64's few signs, nothing a JSON string escapes: written as they are, not looked
        // through byte by byte.
        address.assign(1, '"').append(kPngPrefix);
        base64::append(address, png.encode(image));
        address += '"';
        out.newline().raw(address);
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
        writeText(out, food.name);
        out.key("purchase").string(row.purchase);
        out.key("bestBefore");
        if (row.bestBefore.empty() && !row.bestBeforeIsDate)
            out.null();
        else
            out.string(row.bestBefore);
        out.key("memo");
        writeText(out, food.memo);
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
    PngWriter png;
    writeIconList(out, output, png, "large", contents.icons32);
    writeIconList(out, output, png, "small", contents.icons16);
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
