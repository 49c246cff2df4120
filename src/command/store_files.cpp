#include "store_files.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/formats/food_store.h"
#include "core/formats/food_store_items.h"
#include "core/formats/imagelist_stream.h"
#include "core/model/foods.h"
#include "core/store/store_check_error.h"
#include "core/store/store_file.h"
#include "core/system/files.h"
#include "core/system/paths.h"
#include "core/system/store_bytes.h"
#include "core/text/error.h"
#include "core/text/text.h"
#include "source.h"

namespace kivak::command {

namespace {

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

Place placeOf(const std::string& given) {
    Place place;
    if (given.empty()) {
        place.folder = executableDirectory();
        place.store = foodStorePath(place.folder);
    } else if (isDirectory(given)) {
        place.folder = given.back() == '/' ? given : given + "/";
        place.store = foodStorePath(place.folder);
    } else {
        // A store file: one that is there, or a .kvk name in a folder that is. Anything else is a folder that is
        // not there (a typo must not look like an empty fridge).
        struct stat info {};
        const bool there = ::lstat(given.c_str(), &info) == 0;
        if (!there && (given.back() == '/' || !endsWith(given, ".kvk")))
            throw Unreadable("no such folder: " + escaped(given));
        const size_t slash = given.rfind('/');
        place.folder = slash == std::string::npos ? "./" : given.substr(0, slash + 1);
        place.store = given;
        if (!isDirectory(place.folder)) throw Unreadable("no such folder: " + escaped(place.folder));
    }
    place.settings = settingsFilePath(place.folder);
    return place;
}

namespace {

// Runs `read` on the store's contents as the command reads them, turning what the reader throws into the
// command's failures; false when there is no store (the contents are then an empty fridge's).
template <class Read> bool readAsCommand(const std::string& path, FridgeContents& contents, Read&& read) {
    contents = FridgeContents::fromLayout();
    // The program sorts by name as it loads; the command keeps the order the file has.
    contents.sortColumn = -1;
    try {
        read(contents);
    } catch (const FileReadError& e) {
        if (e.reason == FileReadError::Missing) {
            contents = FridgeContents::fromLayout();
            contents.sortColumn = -1;
            return false;
        }
        const std::string why = "cannot read " + escaped(path) + ": " + reasonOf(e, kStoreFileLimit);
        if (cannotOpen(e)) throw CannotOpen(why);
        throw Unreadable(why);
    } catch (const Error& e) {
        throw Unreadable(escaped(path) + " does not read whole as a food store (the fridge says: " + inEnglish(e) +
                         ")");
    }
    contents.sortColumn = -1;
    return true;
}

} // namespace

FridgeContents readStore(const std::string& path, bool* there) {
    FridgeContents contents;
    const bool found = readAsCommand(path, contents, [&path](FridgeContents& into) { readFoodStoreFile(path, into); });
    if (there) *there = found;
    return contents;
}

StoreFoods::StoreFoods(const std::string& path) {
    there_ = readAsCommand(path, contents_, [&](FridgeContents& into) {
        auto file = std::make_unique<StoreFileBytes>(path);
        readFoodStore(file->bytes(), into, [this](Food&&) { ++count_; });
        bytes_ = std::move(file);
    });
}

StoreFoods::~StoreFoods() = default;

void StoreFoods::forEachFood(const std::function<void(const Food&)>& each) const {
    if (bytes_) readStoredFoods(bytes_->bytes(), [&each](Food&& food) { each(food); });
}

bool cannotOpen(const FileReadError& e) {
    return e.reason != FileReadError::Missing && e.reason != FileReadError::TooLarge;
}

namespace {

// Writes the bytes `checked` makes, its StoreCheckError said as the command says it.
void writeChecked(const std::string& path, const std::function<std::string()>& checked,
                  const std::function<void()>& beforeWriting) {
    std::string bytes;
    try {
        bytes = checked();
    } catch (const StoreCheckError& e) {
        switch (e.reason) {
        case StoreCheckError::TooLarge:
            throw Failure("the store would be " + sizeForPeople(e.size) + ", over the " +
                          sizeForPeople(kStoreFileLimit) +
                          " the fridge reads, and the fridge would start empty; nothing was written");
        case StoreCheckError::Unreadable:
            throw Failure("the fridge could not read the store this would give (" + inEnglish(*e.cause()) +
                          "); nothing was written");
        case StoreCheckError::Changed:
            break;
        }
        throw Failure("the store cannot hold " + e.part +
                      " as given: the fridge would read it back otherwise; nothing was written");
    }
    if (beforeWriting) beforeWriting();
    FoodStoreFile store(path);
    try {
        store.write(bytes);
    } catch (const Error& e) {
        throw Failure("cannot write " + escaped(path) + "; it is left as it was (the fridge says: " + inEnglish(e) +
                      ")");
    }
    if (store.backupError())
        std::cerr << "zumelto-foods: warning: today's copy of the store as it was could not be kept ("
                  << inEnglish(*store.backupError()) << ")\n";
}

} // namespace

void writeStore(const std::string& path, FridgeContents contents, bool onlyFoodsAdded,
                const std::function<void()>& beforeWriting) {
    writeChecked(
        path, [&] { return FoodStoreFile::checkedBytes(std::move(contents), onlyFoodsAdded); }, beforeWriting);
}

void writeStore(const std::string& path, FridgeContents contents, const FoodWalk& foods,
                const std::function<void()>& beforeWriting) {
    writeChecked(
        path, [&] { return FoodStoreFile::checkedBytes(std::move(contents), foods); }, beforeWriting);
}

void writeWholeStore(const std::string& path, FridgeContents contents, const FoodWalk& foods,
                     const std::function<void()>& beforeWriting) {
    writeChecked(
        path,
        [&] {
            // The foods take no part in how the rest is written: checked without them, the rest is checked whole.
            FridgeContents rest = contents;
            rest.foods.clear();
            FoodStoreFile::checkedBytes(std::move(rest), false);
            return FoodStoreFile::checkedBytes(std::move(contents), foods);
        },
        beforeWriting);
}

uint64_t leastStoreSize(const FridgeContents& contents) {
    // What the store takes besides its items: its components, the layout and the image lists' headers, as the
    // writer writes them for no items at all. A list with pictures is counted whole below, its header again.
    FridgeContents frame;
    frame.layout = contents.layout;
    frame.sortColumn = contents.sortColumn;
    for (auto [from, to] :
         {std::pair{&contents.icons32, &frame.icons32}, std::pair{&contents.icons16, &frame.icons16}}) {
        to->width = from->width;
        to->height = from->height;
        to->designLeft = from->designLeft;
        to->designTop = from->designTop;
    }
    uint64_t size = writeFoodStore(frame).size();
    for (const Food& food : contents.foods)
        size += storedSize(food);
    for (const PaletteIcon& icon : contents.palette)
        size += storedSize(icon);
    for (const ImageList* list : {&contents.icons32, &contents.icons16}) {
        if (list->images.empty()) continue;
        const uint64_t header = imageListStreamSize(list->width, list->height, 0);
        size += std::max(imageListStreamSize(list->width, list->height, list->images.size()), header) - header;
    }
    return size;
}

std::string utf8(std::string_view cp932) {
    for (char c : cp932)
        if (static_cast<unsigned char>(c) >= 0x80) return text::fromCp932(cp932);
    return std::string(cp932);
}

std::string escaped(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    // Plain text goes out a run at a time, as most texts of a long list hold nothing to escape.
    int32_t plain = 0;
    while (i < length) {
        const int32_t start = i;
        const auto byte = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
        if (byte >= 0x20 && byte < 0x7F) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, length, c);
        const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029;
        // Characters a terminal shows as nothing (or that turn the line around) would leave a message about
        // them naming an empty or a different text.
        const bool invisible = c >= 0xA0 && u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
        if (!control && !invisible) continue;
        out.append(text.substr(static_cast<size_t>(plain), static_cast<size_t>(start - plain)));
        plain = i;
        if (invisible) {
            char code[16];
            std::snprintf(code, sizeof code, c > 0xFFFF ? "\\U%08x" : "\\u%04x", static_cast<unsigned>(c));
            out += code;
            continue;
        }
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0 || c < 0x100) {
            for (int32_t k = start; k < i; ++k) {
                const auto byte = static_cast<unsigned char>(text[static_cast<size_t>(k)]);
                out += "\\x";
                out += hex[byte >> 4];
                out += hex[byte & 15];
            }
        } else {
            out += c == 0x2028 ? "\\u2028" : "\\u2029";
        }
    }
    out.append(text.substr(static_cast<size_t>(plain)));
    return out;
}

std::string shown(std::string_view text, size_t most) {
    // Cut at a character's start, before escaping, so that an escape is never cut in half.
    size_t cut = text.size();
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters++ == most) {
            cut = i;
            break;
        }
    }
    std::string out = "\"" + escaped(text.substr(0, cut)) + "\"";
    if (cut < text.size()) out += " (" + std::to_string(text.size()) + " bytes in all)";
    return out;
}

std::string isoDate(DateValue value) {
    int year, month, day;
    decodeDate(value, year, month, day);
    // By hand for the years of a calendar, as a long list writes one or two dates a food.
    if (year >= 0 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31) {
        const char digits[] = {static_cast<char>('0' + year / 1000),
                               static_cast<char>('0' + year / 100 % 10),
                               static_cast<char>('0' + year / 10 % 10),
                               static_cast<char>('0' + year % 10),
                               '-',
                               static_cast<char>('0' + month / 10),
                               static_cast<char>('0' + month % 10),
                               '-',
                               static_cast<char>('0' + day / 10),
                               static_cast<char>('0' + day % 10)};
        return std::string(digits, sizeof digits);
    }
    char out[16];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, month, day);
    return out;
}

bool readIsoDate(std::string_view text, DateValue& value) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    return readYearFirst(text, value) && text[5] != ' ' && text[8] != ' ';
}

DateContext readingDates(const FridgeContents& contents, const Clock& clock) {
    DateContext dates{DateFormat::ofLocale(), std::nullopt, clock};
    dates.storeFormat = foods::otherDateFormat(contents.foods, dates.format, dates.thisYear());
    return dates;
}

DateContext readingDates(const StoreFoods& store, const Clock& clock) {
    DateContext dates{DateFormat::ofLocale(), std::nullopt, clock};
    const int thisYear = dates.thisYear();
    // Only foods with a date text the caller's format does not read can change the choice: only they are kept.
    std::vector<Food> unread;
    store.forEachFood([&](const Food& food) {
        for (const std::string* text : {&food.purchaseText, &food.bestBeforeText}) {
            DateValue value;
            if (*text != foods::kNoDate && !text->empty() && !tryStrToDate(*text, dates.format, thisYear, value) &&
                !readYearFirst(*text, value)) {
                unread.push_back(food);
                return;
            }
        }
    });
    dates.storeFormat = foods::otherDateFormat(unread, dates.format, thisYear);
    return dates;
}

NewDates newDatesFormat(const FridgeContents& contents, const std::optional<DateFormat>& locale, int thisYear) {
    return newDatesFormat(
        [&contents](const std::function<bool(const std::string&)>& each) {
            for (const Food& food : contents.foods)
                for (const std::string* text : {&food.purchaseText, &food.bestBeforeText})
                    if (*text != foods::kNoDate && !text->empty() && !each(*text)) return false;
            return true;
        },
        locale, thisYear);
}

NewDates newDatesFormat(const foods::DateTextWalk& texts, const std::optional<DateFormat>& locale, int thisYear) {
    const DateFormat caller = locale.value_or(DateFormat::fallback());
    if (std::optional<DateFormat> own = foods::storeDateFormat(texts, caller, thisYear)) return {*own};
    const bool dated = !texts([](const std::string&) { return false; });
    // Dates already mixed: new ones are written as the caller's, as the fridge would.
    if (locale || dated) return {caller.withFourDigitYears()};
    return {DateFormat("yyyy/mm/dd"), true};
}

std::string noLocaleNotice(const NewDates& dates) {
    return "zumelto-foods: dates written year first (" + shortDateFormatForMessages(dates.format) +
           "): no locale sets a date format (LC_ALL, LC_TIME, LANG) and the store has no dates to follow";
}

std::string shortDateFormatForMessages(const DateFormat& format) {
    return utf8(format.text());
}

} // namespace kivak::command
