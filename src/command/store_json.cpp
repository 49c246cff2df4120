/*
 * Reads a JSON export back into the contents of a store, in one forward pass over the source.
 * While the pass runs, foods go into a packed list, edited dates wait as numbers, pictures wait as
 * PNG bytes, and one running size is shared by the foods, the palette and both icon lists. What
 * needs the whole export comes after its end: the date format is chosen from the texts of all
 * foods, the waiting dates are written in it, and the pictures are decoded last. importJson runs
 * the same import and then unpacks the foods into the contents.
 */
#include "store_json.h"

#include <functional>
#include <optional>
#include <stdexcept>

#include "base64.h"
#include "core/formats/food_store.h"
#include "core/formats/food_store_items.h"
#include "core/formats/imagelist_stream.h"
#include "core/model/foods.h"
#include "core/system/files.h"
#include "core/text/dates.h"
#include "core/text/text.h"
#include "export_fields.h"
#include "json.h"
#include "picture_png.h"
#include "shown_text.h"
#include "source.h"
#include "store_dates.h"
#include "store_json_format.h"

namespace kivak::command {

namespace {

using namespace fields;

// What the store holds, as its reader takes it: at most 256 columns, icon pictures at most 256 pixels a side.
constexpr size_t kMostColumns = 256;
constexpr int64_t kLargestPictureSide = 256;
// An image list counts its pictures in 16 bits.
constexpr size_t kMostPictures = 32767;

// A date as the export gives it: an ISO date, null for none (where allowed), or a text passed on as it stood.
struct GivenDate {
    // Stays false for a member that was left out, which is not the same as one given as null: a
    // left-out date lets the stored text stand, while a null is compared with it.
    bool present = false;
    bool isNull = false;
    std::string text; // UTF-8
};

// Judges neither whether null is allowed nor whether the text is a date. Both depend on the stored
// text, which may come later in the same food, so showsAsGiven and dateValueOf decide once the
// food is read to its end.
GivenDate givenDate(json::Reader& in, const std::string& what) {
    GivenDate date;
    date.present = true;
    if (in.isNull()) {
        in.null(what);
        date.isNull = true;
    } else {
        date.text = in.string(what);
    }
    return date;
}

// Whether the date an export shows could stand for the stored text, read in any of the usual orders: so that
// an export made under another locale is not taken for an edited one.
bool couldBe(const std::string& stored, DateValue value) {
    // Each run of digits with its length; whatever stands between them only separates. A run is
    // cut after five digits, which keeps n far from overflowing, so "123456" gives 12345 and 6.
    std::vector<int> numbers;
    std::vector<size_t> digits;
    for (size_t i = 0; i < stored.size();) {
        if (stored[i] < '0' || stored[i] > '9') {
            ++i;
            continue;
        }
        int n = 0;
        const size_t begin = i;
        while (i < stored.size() && stored[i] >= '0' && stored[i] <= '9' && i - begin < 5)
            n = n * 10 + (stored[i++] - '0');
        numbers.push_back(n);
        digits.push_back(i - begin);
    }
    // A text with a time beside the date, or with the month as a word, has another count of
    // numbers and never matches here.
    if (numbers.size() != 3) return false;
    int year, month, day;
    decodeDate(value, year, month, day);
    // A year of one or two digits is compared with the last two of the shown year. For 2026-12-16
    // both "26/12/16" and "16.12.2026" match: the first by isYear(0), the second by isYear(2) with
    // the day in front.
    auto isYear = [&](size_t k) { return numbers[k] == year || (digits[k] <= 2 && numbers[k] == year % 100); };
    // Year first, then month first, then day first. "05/06/2026" matches both 2026-05-06 and
    // 2026-06-05, as the text alone does not tell which of the two was meant.
    return (isYear(0) && numbers[1] == month && numbers[2] == day) ||
           (isYear(2) && numbers[0] == month && numbers[1] == day) ||
           (isYear(2) && numbers[0] == day && numbers[1] == month);
}

// How the export shows a stored date text, as exportJson writes it.
bool showsAsGiven(const std::string& storedCp932, const GivenDate& given, bool optional, const DateContext& dates) {
    // An export shows no best-before date, and a text that is none, as null.
    if (given.isNull) return optional && (storedCp932 == foods::kNoDate || storedCp932.empty());
    // This text is exported as null, so any text given beside it is an edit, whatever it says.
    if (optional && storedCp932 == foods::kNoDate) return false;
    // An ISO date is compared with the stored text as the caller's format reads it, and failing
    // that with couldBe's other orders. Either match is enough to keep the stored text byte for
    // byte.
    DateValue shownValue, storedValue;
    if (readIsoDate(given.text, shownValue))
        return (dates.tryRead(storedCp932, yearOf(dates.now()), storedValue) && storedValue == shownValue) ||
               couldBe(storedCp932, shownValue);
    // What was given is no ISO date, so it can only be a stored text the export passed on as it
    // stood. It must then be equal in UTF-8; anything else counts as edited, and dateValueOf
    // refuses it.
    return given.text == utf8(storedCp932);
}

// A food whose date text is yet to be written, once the store's date format is known.
struct PendingDates {
    // Empty when the stored text stands and nothing is to be written; foodOf sets a value only for
    // a date that was edited or came without a stored text.
    std::optional<DateValue> purchase;
    std::optional<DateValue> bestBefore; // -1 for none
    // True only if the export gave a status and the stored best-before text stands as well.
    bool statusGiven;
};

// Gives the day number for a date that has to be written anew. Dates below 0 are refused, which
// also keeps -1 free to mean no best-before date: day 0 is 1899-12-30, so the day before it would
// otherwise be taken for none.
DateValue dateValueOf(json::Reader& in, const GivenDate& given, const std::string& what, bool optional) {
    if (given.isNull) {
        if (!optional) refuse(in, what + " is null; a purchase date is needed");
        return -1.0;
    }
    DateValue value;
    if (!readIsoDate(given.text, value))
        refuse(in, what + " " + shown(given.text) + " is not a date (year-month-day, as 2026-12-16)");
    if (value < 0)
        refuse(in, what + " " + shown(given.text) + " is before 1899-12-30, the earliest date the store holds");
    return value;
}

// Reads one food, with its members in any order. For that reason the dates are only collected in
// the loop and settled after it. Each one ends either as a text in the food or as a number in
// `dates`, never as both.
Food foodOf(json::Reader& in, size_t index, PendingDates& dates, const DateContext& caller) {
    // People count from 1: the food at index 0 is called "food 1" in each message.
    const std::string what = "food " + std::to_string(index + 1);
    in.beginObject(what);
    Food food;
    std::string name;
    bool hasName = false, hasMemo = false, hasStatus = false;
    GivenDate purchase, bestBefore;
    std::optional<std::string> storedPurchase, storedBestBefore;
    while (in.nextMember(name)) {
        if (name == "name") {
            food.name = textOf(in, what + " name", foods::kMaxTextBytes);
            hasName = true;
        } else if (name == "memo") {
            food.memo = textOf(in, what + " memo", foods::kMaxTextBytes);
            hasMemo = true;
        } else if (name == "purchase") {
            purchase = givenDate(in, what + " purchase");
        } else if (name == "bestBefore") {
            bestBefore = givenDate(in, what + " bestBefore");
        } else if (name == "icon") {
            food.icon = int32Of(in, what + " icon");
        } else if (name == "iconCaption" || name == "status") {
            // Shown for people and worked out anew: the palette's caption, the status as of today.
            if (in.isNull())
                in.null(what + " " + name);
            else
                in.string(what + " " + name);
        } else if (name == "storedStatus") {
            food.status = keptValueOf(in, what + " storedStatus", status::None, status::Expired,
                                      "put a status of its own in its place");
            hasStatus = true;
        } else if (name == "storedTexts") {
            const std::string where = what + " storedTexts";
            in.beginObject(where);
            std::string field;
            while (in.nextMember(field)) {
                if (field == "purchase")
                    storedPurchase = textOf(in, where + " purchase");
                else if (field == "bestBefore")
                    storedBestBefore = textOf(in, where + " bestBefore");
                else
                    unknownMember(in, where, field);
            }
            // The two texts come as a pair. An export that gives storedTexts with only one of them
            // is refused rather than half used.
            require(in, storedPurchase.has_value(), where, "purchase");
            require(in, storedBestBefore.has_value(), where, "bestBefore");
        } else if (name == "stored") {
            readStored(in, food.stored, food.textsHeld, 0, what);
        } else {
            unknownMember(in, what, name);
        }
    }
    require(in, hasName, what, "name");
    require(in, hasMemo, what, "memo");
    // The stored texts stand unless the date shown beside them was edited (or is left out).
    if (!storedPurchase) require(in, purchase.present, what, "purchase");
    // A date may be left out only where a stored text takes its place; with neither, there would
    // be nothing to put in the store.
    if (!storedBestBefore) require(in, bestBefore.present, what, "bestBefore");
    dates = {{}, {}, hasStatus};
    // Stored "26/12/16" shown as 2026-12-16 goes back unchanged. Were the shown date edited to
    // 2026-12-17, neither reading would match, and the new date would wait in dates.purchase until
    // the store's format is known.
    if (storedPurchase && (!purchase.present || showsAsGiven(*storedPurchase, purchase, false, caller)))
        food.purchaseText = *storedPurchase;
    else
        dates.purchase = dateValueOf(in, purchase, what + " purchase", false);
    if (storedBestBefore && (!bestBefore.present || showsAsGiven(*storedBestBefore, bestBefore, true, caller))) {
        food.bestBeforeText = *storedBestBefore;
    } else {
        dates.bestBefore = dateValueOf(in, bestBefore, what + " bestBefore", true);
        // A status given in the export went with the old best-before text. Once that date is
        // written anew the status no longer counts, and importJsonPacked passes this on when it
        // packs the food.
        dates.statusGiven = false;
    }
    return food;
}

// Caption, icon and storedState must each be given, in any order; only `stored` may be left out.
// The index serves the messages alone.
PaletteIcon paletteIconOf(json::Reader& in, size_t index) {
    const std::string what = "palette icon " + std::to_string(index + 1);
    in.beginObject(what);
    PaletteIcon icon;
    std::string name;
    bool caption = false, number = false, state = false;
    while (in.nextMember(name)) {
        if (name == "caption") {
            icon.caption = textOf(in, what + " caption");
            caption = true;
        } else if (name == "icon") {
            icon.icon = int32Of(in, what + " icon");
            number = true;
        } else if (name == "storedState") {
            icon.storedState = int32Of(in, what + " storedState");
            state = true;
        } else if (name == "stored") {
            // A food keeps this value as its own textsHeld; for a palette icon it lives only in
            // this local, for the length of the call.
            int32_t textsHeld = 3;
            readStored(in, icon.stored, textsHeld, 3, what);
        } else {
            unknownMember(in, what, name);
        }
    }
    require(in, caption, what, "caption");
    require(in, number, what, "icon");
    require(in, state, what, "storedState");
    return icon;
}

// Counts what the store will take so far, so that an import that could only make a store larger than the
// fridge reads is refused as soon as that is certain, before it is read to its end.
struct StoreSize {
    // The layout is not added, and dates still waiting are not yet written when their food is
    // counted. A total within the limit therefore does not prove that the store fits; only one
    // above it is certain.
    uint64_t bytes = 0;
    void add(json::Reader& in, uint64_t more) {
        bytes += more;
        if (bytes > kStoreFileLimit)
            refuse(in, "the store would be larger than the " + sizeForPeople(kStoreFileLimit) +
                           " the fridge reads, and the fridge would start empty");
    }
};

// An icon list's pictures as PNG, decoded only once the whole export is read and the store it makes is known to
// be one the fridge reads: an export of a few one-coloured pictures could otherwise ask for hundreds of megabytes
// of pixels before its size is known.
struct PendingPictures {
    std::string what;
    std::vector<std::string> pngs;
};

// Fills in the list's sizes and design position but leaves its images empty: the checked PNG bytes
// go to `pending`, and the list is complete only after decodePictures has run with the same pair.
ImageList iconListOf(json::Reader& in, const std::string& what, StoreSize& size, PendingPictures& pending) {
    ImageList list;
    pending.what = what;
    in.beginObject(what);
    std::string name;
    bool width = false, height = false, left = false, top = false, pictures = false;
    while (in.nextMember(name)) {
        if (name == "width") {
            list.width = int32Of(in, what + " width", 1, kLargestPictureSide);
            width = true;
        } else if (name == "height") {
            list.height = int32Of(in, what + " height", 1, kLargestPictureSide);
            height = true;
        } else if (name == "designLeft") {
            list.designLeft = static_cast<uint16_t>(in.integer(what + " designLeft", 0, 0xFFFF));
            left = true;
        } else if (name == "designTop") {
            list.designTop = static_cast<uint16_t>(in.integer(what + " designTop", 0, 0xFFFF));
            top = true;
        } else if (name == "pictures") {
            // Both the size count and the check of each PNG header need the list's width and
            // height, so these two must come first. The other members may stand anywhere.
            if (!width || !height) refuse(in, what + " gives its pictures before its width and height");
            in.beginArray(what + " pictures");
            while (in.nextItem()) {
                const size_t count = pending.pngs.size();
                const std::string where = what + " picture " + std::to_string(count + 1);
                // Tested before the picture is added: with 32767 already held, the next one is
                // refused.
                if (count == kMostPictures)
                    refuse(in, what + " has more than " + std::to_string(kMostPictures) +
                                   " pictures, which the store cannot hold");
                // The list's stream as it grows, picture by picture, in the store (a list without pictures has
                // none).
                size.add(in, imageListStreamSize(list.width, list.height, count + 1) -
                                 (count ? imageListStreamSize(list.width, list.height, count) : 0));
                // The picture's text is read only after its size was counted, so a list too large
                // is refused without it. The differences add up to the whole stream: for three
                // pictures, size(1), then size(2) - size(1), then size(3) - size(2), which makes
                // size(3).
                const std::string text = in.string(where);
                // A text shorter than the prefix compares as different too, so the substr below
                // always starts within the text.
                if (text.compare(0, kPngPrefix.size(), kPngPrefix) != 0)
                    refuse(in, where + " is not a PNG data address (data:image/png;base64,...)");
                std::optional<std::string> png = base64::decode(std::string_view(text).substr(kPngPrefix.size()));
                if (!png) refuse(in, where + " is not base64 as an export writes it");
                try {
                    // Only the header is looked at here, against the list's own width and height.
                    // A picture of the wrong size is thus refused while the reader still stands at
                    // it, and no pixels are unpacked yet.
                    checkPngHeader(*png, list.width, list.height);
                } catch (const Failure& e) {
                    refuse(in, where + ": " + e.what());
                }
                pending.pngs.push_back(std::move(*png));
            }
            pictures = true;
        } else {
            unknownMember(in, what, name);
        }
    }
    require(in, width, what, "width");
    require(in, height, what, "height");
    require(in, left, what, "designLeft");
    require(in, top, what, "designTop");
    require(in, pictures, what, "pictures");
    // The store writes no design position of 0 and reads its absence as the layout's own.
    if (list.designLeft == 0 || list.designTop == 0)
        refuse(in, what + " has a design position of 0, which the store cannot hold (it reads back as the "
                          "layout's own); give another number");
    return list;
}

// Turns the waiting PNGs into the list's images, in the order they were given. The reader is done
// by now, so a failure names the picture by list and number. The list must still have the width
// and height its headers were checked against.
void decodePictures(ImageList& list, PendingPictures& pending) {
    list.images.reserve(pending.pngs.size());
    for (size_t i = 0; i < pending.pngs.size(); ++i) {
        const std::string where = pending.what + " picture " + std::to_string(i + 1);
        try {
            list.images.push_back(decodePng(pending.pngs[i], list.width, list.height));
        } catch (const Failure& e) {
            throw Failure(where + ": " + e.what(), Failure::Kind::BadData);
        }
        // Swapping with an empty string gives the memory back at once, where clear() may keep it.
        // The PNG bytes shrink away as the pixels grow, instead of both being held in full.
        std::string().swap(pending.pngs[i]);
        // An icon list keeps a transparent pixel as the mask's bit alone, without a colour.
        std::vector<uint32_t>& pixels = list.images.back().pixels;
        // The alpha is the top byte: 0x00000000 passes, 0x00FF0000 is refused. Pixels run row by
        // row, so in a list 16 wide pixel 35 is reported as (3, 2).
        for (size_t p = 0; p < pixels.size(); ++p)
            if (pixels[p] >> 24 == 0 && pixels[p] != 0)
                throw Failure(where + " has a transparent pixel with a colour at (" +
                                  std::to_string(p % static_cast<size_t>(list.width)) + ", " +
                                  std::to_string(p / static_cast<size_t>(list.width)) +
                                  "), which an icon list does not keep; make its colour black",
                              Failure::Kind::BadData);
        // And one under half opacity as black of its alpha, as Windows draws it by the mask: the store holds the
        // picture so, and the check of what it would read back compares with that.
        for (uint32_t& pixel : pixels)
            pixel = asImageListStreamKeepsIt(pixel);
    }
    pending = PendingPictures();
}

ListGeometry geometryOf(json::Reader& in, const std::string& what) {
    ListGeometry g;
    in.beginObject(what);
    std::string name;
    // One flag for each entry of `names` below, in the same order. A new member needs its place in
    // both, and in the loop's bound, or the message would name the wrong one.
    bool seen[5] = {};
    while (in.nextMember(name)) {
        if (name == "left") {
            g.left = int32Of(in, what + " left");
            seen[0] = true;
        } else if (name == "top") {
            g.top = int32Of(in, what + " top");
            seen[1] = true;
        } else if (name == "width") {
            g.width = keptValueOf(in, what + " width", 0, kInt32Max, "lay the lists out anew");
            seen[2] = true;
        } else if (name == "height") {
            g.height = keptValueOf(in, what + " height", 0, kInt32Max, "lay the lists out anew");
            seen[3] = true;
        } else if (name == "columns") {
            in.beginArray(what + " columns");
            while (in.nextItem()) {
                const std::string where = what + " column " + std::to_string(g.columns.size() + 1);
                if (g.columns.size() == kMostColumns)
                    refuse(in, what + " has more than " + std::to_string(kMostColumns) +
                                   " columns, which the store cannot hold");
                in.beginObject(where);
                ListColumn column;
                std::string field;
                bool caption = false, width = false;
                while (in.nextMember(field)) {
                    if (field == "caption") {
                        // A column's caption is a string of the store's own, of any length.
                        column.caption = textOf(in, where + " caption", json::kLongestString);
                        caption = true;
                    } else if (field == "width") {
                        column.width = keptValueOf(in, where + " width", 0, kInt32Max, "show it 0 wide");
                        width = true;
                    } else {
                        unknownMember(in, where, field);
                    }
                }
                require(in, caption, where, "caption");
                require(in, width, where, "width");
                g.columns.push_back(std::move(column));
            }
            seen[4] = true;
        } else {
            unknownMember(in, what, name);
        }
    }
    static const char* const names[] = {"left", "top", "width", "height", "columns"};
    for (int i = 0; i < 5; ++i)
        require(in, seen[i], what, names[i]);
    return g;
}

} // namespace

// Holds every food unpacked in contents.foods, in the export's order. For a long list this takes
// more memory than the packed form importJsonPacked returns.
FridgeContents importJson(Source& source, DateValue today, const std::optional<DateFormat>& locale,
                          std::optional<NewDates>* written) {
    JsonRestore restored = importJsonPacked(source, today, locale, written);
    FridgeContents contents = std::move(restored.contents);
    contents.foods.reserve(restored.foods.size());
    restored.foods([&contents](Food&& food) { contents.foods.push_back(std::move(food)); });
    return contents;
}

JsonRestore importJsonPacked(Source& source, DateValue today, const std::optional<DateFormat>& locale,
                             std::optional<NewDates>* written) {
    // Used to compare stored texts with the dates shown. Its clock gives the `today` handed in, so
    // the same export gives the same result whatever the system's clock says.
    const DateContext caller{locale.value_or(DateFormat::fallback()), std::nullopt, [today] { return today; }};
    json::Reader in(source);
    if (in.next() != json::Reader::Kind::Object)
        refuse(in, "this is not JSON of an export of zumelto-foods (it does not start with '{')");
    in.beginObject("the data");
    std::string name;
    // The format must be the very first member, unlike the version, which may come anywhere. The
    // kind is tested before the string is read, so that a number or null there also gets this
    // message.
    if (!in.nextMember(name) || name != "format" || in.next() != json::Reader::Kind::String ||
        in.string("the format") != kFormat)
        refuse(in, "this is not an export of zumelto-foods (it does not start with \"format\": \"" +
                       std::string(kFormat) + "\")");
    FridgeContents contents = FridgeContents::fromLayout();
    // No sorting, as when the command reads a store: the foods keep the order of the export.
    contents.sortColumn = -1;
    PackedStoreFoods foods;
    bool wroteAny = false;
    PendingPictures largePictures, smallPictures;
    StoreSize size;
    bool version = false, foodsSeen = false, palette = false, icons = false, layout = false;
    while (in.nextMember(name)) {
        if (name == "version") {
            if (in.integer("the version", 0, kInt32Max) != kVersion)
                refuse(in, "the export is of another version than " + std::to_string(kVersion));
            version = true;
        } else if (name == "foods") {
            in.beginArray("foods");
            while (in.nextItem()) {
                PendingDates dates;
                const Food food = foodOf(in, foods.size(), dates, caller);
                size.add(in, storedSize(food));
                foods.push_back(food, dates.purchase, dates.bestBefore, !dates.statusGiven);
                // Only a real date counts as written. A best-before of -1 is pending too, but
                // "none" looks the same in every date format and tells the caller nothing.
                wroteAny = wroteAny || dates.purchase || (dates.bestBefore && *dates.bestBefore >= 0);
            }
            foodsSeen = true;
        } else if (name == "palette") {
            in.beginArray("palette");
            while (in.nextItem()) {
                contents.palette.push_back(paletteIconOf(in, contents.palette.size()));
                size.add(in, storedSize(contents.palette.back()));
            }
            palette = true;
        } else if (name == "icons") {
            in.beginObject("icons");
            std::string list;
            bool large = false, small = false;
            while (in.nextMember(list)) {
                if (list == "large") {
                    contents.icons32 = iconListOf(in, "large icon list", size, largePictures);
                    large = true;
                } else if (list == "small") {
                    contents.icons16 = iconListOf(in, "small icon list", size, smallPictures);
                    small = true;
                } else {
                    unknownMember(in, "icons", list);
                }
            }
            require(in, large, "icons", "large");
            require(in, small, "icons", "small");
            icons = true;
        } else if (name == "layout") {
            in.beginObject("layout");
            std::string list;
            bool foodList = false, paletteList = false;
            while (in.nextMember(list)) {
                if (list == "foods") {
                    contents.layout.foods = geometryOf(in, "food list");
                    foodList = true;
                } else if (list == "palette") {
                    contents.layout.palette = geometryOf(in, "palette list");
                    paletteList = true;
                } else {
                    unknownMember(in, "layout", list);
                }
            }
            require(in, foodList, "layout", "foods");
            require(in, paletteList, "layout", "palette");
            layout = true;
        } else {
            unknownMember(in, "the data", name);
        }
    }
    in.end();
    require(in, version, "the data", "version");
    require(in, foodsSeen, "the data", "foods");
    require(in, palette, "the data", "palette");
    require(in, icons, "the data", "icons");
    require(in, layout, "the data", "layout");
    // Foods whose stored texts all stand need no format, and none is chosen. Otherwise every date
    // text in the list is offered to newDatesFormat, which is why this cannot be done food by food
    // during the pass.
    if (foods.pending()) {
        // The dates to write follow the store's own, which only the whole list tells.
        const NewDates chosen = newDatesFormat(
            [&foods](const std::function<bool(const std::string&)>& each) { return foods.eachDateText(each); }, locale,
            yearOf(today));
        foods.writeAs(DateContext{chosen.format, std::nullopt, caller.clock});
        // Left untouched when no real date was written, even if writeAs has just put in texts for
        // "none".
        if (written && wroteAny) *written = chosen;
    }
    // Last on purpose: each check that could refuse the export without its pixels has passed by
    // now.
    decodePictures(contents.icons32, largePictures);
    decodePictures(contents.icons16, smallPictures);
    return {std::move(contents), std::move(foods)};
}

} // namespace kivak::command
