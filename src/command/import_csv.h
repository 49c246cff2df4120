#pragma once
// Foods from a CSV file (name, purchase, best-before, memo; a header line; UTF-8 or code page 932), checked
// row by row as the entry dialog checks what is typed into it, read as it arrives.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats/food_store.h"
#include "core/model/foods.h"
#include "core/system/files.h"
#include "core/text/dates.h"

namespace kivak::command {

class Source;

// Detect: UTF-8 when the bytes are UTF-8, else code page 932 (as a Japanese spreadsheet saves a CSV file).
enum class Encoding { Detect, Utf8, Cp932 };

// The faults of a bad file that are named; once there are so many, the rest of the file is not read.
inline constexpr size_t kFaultsKept = 20;

// Foods as read, packed one after another in large blocks: a file of millions of rows takes little more than
// their texts, and never a copy of them all as it grows.
class PackedFoods {
    struct Block {
        std::unique_ptr<char, void (*)(void*)> bytes{nullptr, &std::free};
        size_t used = 0;
    };

public:
    void push_back(const FoodFields& food);
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear() { *this = PackedFoods(); }

    // Where the list stands, to be cut back to.
    struct Mark {
        size_t count = 0, blocks = 0, used = 0, exact = 0;
    };
    Mark mark() const { return {count_, blocks_.size(), blocks_.empty() ? 0 : blocks_.back().used, exact_.size()}; }
    void cutBackTo(const Mark& mark);

    // Each food in turn, unpacked.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = FoodFields;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = FoodFields;
        FoodFields operator*() const;
        const_iterator& operator++();
        bool operator==(const const_iterator& other) const { return block_ == other.block_ && at_ == other.at_; }

    private:
        friend class PackedFoods;
        const_iterator(const PackedFoods* foods, size_t block, size_t at) : foods_(foods), block_(block), at_(at) {}
        const PackedFoods* foods_;
        size_t block_, at_;
        int32_t dates_[2] = {0, 0}; // the dates last given in full, which a food without its own shares
    };
    const_iterator begin() const { return {this, 0, 0}; }
    const_iterator end() const { return {this, blocks_.size(), 0}; }

private:
    int32_t pack(DateValue date);
    DateValue unpack(int32_t packed) const;

    std::vector<Block> blocks_;
    std::vector<DateValue> exact_; // the dates that are no whole day
    size_t count_ = 0;
    int32_t lastDates_[2] = {0, 0}; // the dates the last block's foods share from its last food that gave them
    bool lastDatesHere_ = false;
};

// Foods read, among a store's own in the order the fridge keeps them by name (as foods::insertByName puts them),
// walked one food at a time: as Food values, millions of small foods would take several times their store's size.
// Only each added food's place is held; a food is made from the packed ones as the walk reaches it. The store's own
// come from a walk of them, taken once for the places and then once in each walk. Both lists must outlive the walk.
class FoodsByName {
public:
    // The added foods' dates are written as `written` writes them.
    FoodsByName(const FoodWalk& stored, const PackedFoods& added, const DateContext& written);
    void operator()(const FoodSink& visit) const;

private:
    Food made(uint32_t index) const;

    FoodWalk stored_;
    DateContext written_;
    std::vector<PackedFoods::const_iterator> marks_; // every kMarkEvery-th added food, to start from
    std::vector<uint32_t> order_;                    // the added foods in the order they go in
    std::vector<uint32_t> places_;                   // for each of those, the stored foods before it
};

struct CsvImport {
    PackedFoods foods;               // in the file's order, their texts in code page 932
    std::vector<std::string> faults; // "line 10: ...", the first kFaultsKept bad rows; nothing is to be written
                                     // when there is any
    size_t notReadAfter = 0;         // the line after which reading stopped, those faults found; 0 when it did not
    size_t rows = 0;                 // rows of foods read, blank lines apart
    Encoding encoding = Encoding::Utf8;
};

// The length of a date's text in a short date format, by whether its month and its day take two digits (a year
// takes the same in every date the store holds, but for years past 9999); all zero counts no text.
struct DateTextLengths {
    uint8_t byDigits[4] = {0, 0, 0, 0}; // [month >= 10 ? 2 : 0 + day >= 10 ? 1 : 0]
    size_t of(DateValue date) const;
};
// Those of the format.
DateTextLengths dateTextLengths(const DateFormat& format);

// What the foods may take in the store: the cap of the store the fridge reads, the fewest bytes the store takes
// already, and the lengths of the date texts in the format the store's dates are written in; so that an input that
// could only make a store over the cap is refused as soon as that is certain rather than once it is read and built.
struct StoreRoom {
    uint64_t cap = kStoreFileLimit;
    uint64_t taken = 0;
    DateTextLengths dates;
};

// Dates are read as ISO 8601 (2026-12-16), in the short date format `format` by the program's rules, or year first; an
// empty purchase date is today, an empty best-before date (or "-----") none; a date before 1899-12-30, which the
// store cannot hold, is a fault. Blank lines are passed over; the foods end where a CSV export's palette table
// begins (a blank line, then "icon,caption"). Stops with a fault once the foods would take more than `room`.
// Reads the source in blocks, never holding more of it than the row it is at (and, while it cannot yet tell UTF-8
// from code page 932, what it has read since the first byte that is not ASCII).
CsvImport readCsvFoods(Source& source, DateValue today, const DateFormat& format, Encoding encoding = Encoding::Detect,
                       StoreRoom room = {});
// The same over a text, its dates in the short date format of the caller's locale.
CsvImport readCsvFoods(std::string_view text, DateValue today, Encoding encoding = Encoding::Detect,
                       StoreRoom room = {});

// Whether the bytes are valid UTF-8.
bool isUtf8(std::string_view bytes);

} // namespace kivak::command
