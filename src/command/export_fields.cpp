/*
 * Reads the values of a JSON export one by one and stops at the first that does not fit the store.
 * Every check ends in refuse, which hands its message to the reader's fail and does not return, so
 * the code after a check may rely on what it tested. Callers pass `what`, the place to name in a
 * message, and readStored lengthens it for each member it reads.
 */
#include "export_fields.h"

#include <limits>
#include <utility>

#include "core/formats/food_store_items.h"
#include "core/text/text.h"
#include "shown_text.h"

namespace kivak::command::fields {

namespace {

std::string hexBytes(json::Reader& in, const std::string& what) {
    in.beginObject(what);
    std::string name, out;
    bool seen = false;
    while (in.nextMember(name)) {
        if (name != "cp932") refuse(in, what + " has a member \"" + name + "\" that is not \"cp932\"");
        const std::string digits = in.string(what);
        // Must come before the loop, which takes the digits in pairs and would otherwise reach
        // past the last one. An empty string passes and gives an empty text.
        if (digits.size() % 2) refuse(in, what + " has an odd count of hexadecimal digits");
        for (size_t i = 0; i < digits.size(); i += 2) {
            auto nibble = [&](char c) {
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                refuse(in, what + " is not hexadecimal");
            };
            // The first digit of a pair is the high half: "A3" gives 10 << 4 | 3, the byte 0xA3.
            out += static_cast<char>(nibble(digits[i]) << 4 | nibble(digits[i + 1]));
        }
        seen = true;
    }
    // An empty object is refused, while an empty "cp932" string is a valid empty text.
    if (!seen) refuse(in, what + " has no \"cp932\"");
    return out;
}

} // namespace

void refuse(json::Reader& in, const std::string& what) {
    in.fail(what);
}

std::string textOf(json::Reader& in, const std::string& what, size_t longest) {
    std::string out;
    if (in.next() == json::Reader::Kind::Object) {
        out = hexBytes(in, what);
    } else {
        const std::string given = in.string(what);
        if (!text::utf8ToCp932Exactly(given, out))
            refuse(in, what + " " + shown(given) + " holds a character that code page 932 cannot hold");
    }
    // Counted in bytes of code page 932, not in characters: 128 double-byte characters make 256
    // bytes, one over the default limit.
    if (out.size() > longest)
        refuse(in, what + " is too long: " + std::to_string(out.size()) + " bytes of code page 932, at most " +
                       std::to_string(longest) + " (the store holds no more)");
    return out;
}

int32_t int32Of(json::Reader& in, const std::string& what, int64_t lowest, int64_t highest) {
    return static_cast<int32_t>(in.integer(what, lowest, highest));
}

int32_t keptValueOf(json::Reader& in, const std::string& what, int64_t lowest, int64_t highest,
                    const char* fridgeWould) {
    // Read over the whole int32_t range first, so that a value out of bounds gets the message
    // below, which says what the fridge would do with it, and not the reader's own.
    const int32_t value = int32Of(in, what);
    if (value < lowest || value > highest)
        refuse(in, what + " " + std::to_string(value) + " is outside " + std::to_string(lowest) + " to " +
                       std::to_string(highest) + ", and the fridge would " + fridgeWould);
    return value;
}

void unknownMember(json::Reader& in, const std::string& what, const std::string& name) {
    refuse(in, what + " has a member \"" + name + "\" that an export does not have (nothing is passed over)");
}

void require(json::Reader& in, bool present, const std::string& what, std::string_view name) {
    if (!present) refuse(in, what + " has no \"" + std::string(name) + "\"");
}

void readStored(json::Reader& in, KeptExtras& kept, int32_t& textsHeld, int32_t leastTextsHeld,
                const std::string& what) {
    const std::string where = what + " stored";
    in.beginObject(where);
    // Filled apart and moved into `kept` only after the last check, so a refusal leaves `kept` as
    // it was. `textsHeld` is set as soon as it is read.
    StoredExtras extras;
    std::string name;
    bool held = false, overlay = false, data = false, more = false;
    while (in.nextMember(name)) {
        if (name == "textsHeld") {
            textsHeld = int32Of(in, where + " textsHeld", leastTextsHeld, 3);
            held = true;
        } else if (name == "overlay") {
            extras.overlay = int32Of(in, where + " overlay");
            overlay = true;
        } else if (name == "data") {
            extras.data = static_cast<uint32_t>(in.integer(where + " data", 0, std::numeric_limits<uint32_t>::max()));
            data = true;
        } else if (name == "moreTexts") {
            in.beginArray(where + " moreTexts");
            while (in.nextItem())
                extras.moreTexts.push_back(textOf(in, where + " text " + std::to_string(extras.moreTexts.size() + 1)));
            more = true;
        } else {
            unknownMember(in, where, name);
        }
    }
    // Members may come in any order, so what is absent is known only once the object has ended.
    require(in, held, where, "textsHeld");
    require(in, overlay, where, "overlay");
    require(in, data, where, "data");
    require(in, more, where, "moreTexts");
    // Checked after the loop because textsHeld may follow moreTexts. One further text with
    // textsHeld 2 is refused; with 3 it passes.
    if (textsHeld < 3 && !extras.moreTexts.empty())
        refuse(in, where + " has more texts though it holds fewer than three (the store cannot hold that)");
    kept = std::move(extras);
}

} // namespace kivak::command::fields
