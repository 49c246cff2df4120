#pragma once
// Food entries, the best-before rule, sorting, deleting, the icon palette's operations, the name history
// and the start-up notices: everything about foods that needs no window.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/model.h"
#include "core/text/dates.h"

namespace kivak {

// What the user gives a food in the food entry dialog; the texts are code page 932.
struct FoodFields {
    std::string name;
    DateValue purchase = 0.0;
    DateValue bestBefore = -1.0; // below 0: none
    std::string memo;
};

namespace foods {

inline constexpr std::string_view kNoDate = "-----";
// The most bytes of code page 932 a food's name or memo may take, as the entry dialog lets them be typed.
inline constexpr size_t kMaxTextBytes = 255;
// The food list's columns, left to right.
enum Column { NameColumn = 0, PurchaseColumn = 1, BestBeforeColumn = 2, MemoColumn = 3 };

// The text the food shows in a column; empty for a column the food list does not have.
std::string_view columnText(const Food& food, int column);

// -1 none (best-before < 0.0), 2 expired, 0 fresh from three days ahead, 1 near; whole day numbers only.
int statusFor(DateValue bestBefore, DateValue today);
// Completes the food's texts, writes the best-before text (or "-----") in the dates' format and the status as of
// their clock.
void setBestBefore(Food& food, DateValue bestBefore, const DateContext& dates);
// Appends a food at the end (no re-sort).
void addFood(std::vector<Food>& foods, int iconIndex, FoodFields fields, const DateContext& dates);
// Changes the food at the row, keeping its icon and place; does nothing past the end. Returns whether it changed one.
bool updateFood(std::vector<Food>& foods, size_t row, FoodFields fields, const DateContext& dates);
// A food's fields, its dates read back from its texts as the dates read stored texts (throws when one cannot be
// read).
FoodFields fieldsOf(const Food& food, const DateContext& dates);
// -1.0 for "-----" exactly, else the best-before text read (throws when unreadable).
DateValue bestBeforeOf(const Food& food, const DateContext& dates);
DateValue purchaseOf(const Food& food, const DateContext& dates);
// Runs setBestBefore on every entry in order; stops with the conversion error at the first unreadable
// text, leaving that entry and the ones after it as they were. Returns whether any entry came out otherwise.
bool recomputeAll(std::vector<Food>& foods, const DateContext& dates);
// The food's status on that day, as a recompute would set it; the stored one when its best-before text does
// not read as the dates read stored texts.
int statusOn(const Food& food, DateValue today, const DateContext& dates);

// The format every date text of the foods is written in (each reads in it and is written back the same): `caller`
// when it is one, else one like the first text; none for foods without dates and for dates already mixed. Four-
// digit years, so that dates written in it keep their century.
std::optional<DateFormat> storeDateFormat(const std::vector<Food>& foods, const DateFormat& caller, int thisYear);
// Foods' date texts given one at a time to `each` ("-----" and empty ones left out) until it returns false; whether
// every text was given. For foods that are not held as Food values.
using DateTextWalk = std::function<bool(const std::function<bool(const std::string&)>& each)>;
// The same over the texts of such foods.
std::optional<DateFormat> storeDateFormat(const DateTextWalk& texts, const DateFormat& caller, int thisYear);
// The format to read the foods' date texts in that `caller` does not read (nor year first): of those like the
// first such text that one of them reads, the one that reads the most; none when `caller` reads them all.
std::optional<DateFormat> otherDateFormat(const std::vector<Food>& foods, const DateFormat& caller, int thisYear);

// Puts the added foods in among the others by name, as a list that stands sorted by name would hold them: a food
// after the ones of an equal name, the added ones in their own order among themselves when equal. The other foods
// keep their order.
void insertByName(std::vector<Food>& foods, std::vector<Food> added);
// insertByName by any column of the food list. Returns the row each added food has afterwards, in their given order;
// a column the list does not have puts them at the end. Nothing is taken from `added` before every key is made, so
// a failure leaves both lists as they were.
std::vector<size_t> insertInOrder(std::vector<Food>& foods, std::vector<Food>&& added, int column);

// Removes the elements at the rows (ascending, duplicate-free, below the size) in one pass: every kept element
// moves at most once.
template <class T> void eraseRows(std::vector<T>& items, const std::vector<size_t>& rows) {
    if (rows.empty()) return;
    size_t write = rows.front();
    auto nextErased = rows.begin();
    for (size_t read = rows.front(); read < items.size(); ++read) {
        if (nextErased != rows.end() && *nextErased == read) {
            ++nextErased;
            continue;
        }
        if (write != read) items[write] = std::move(items[read]);
        ++write;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(write), items.end());
}

// Ascending, duplicate-free and below `count`: the form every multi-selection is worked on in.
std::vector<size_t> normalizedSelection(std::vector<size_t> indexes, size_t count);

// Removes the foods at the given indexes (any order, duplicates and indexes past the end allowed) in one
// pass. Returns the indexes that were removed, ascending.
std::vector<size_t> deleteFoods(std::vector<Food>& foods, std::vector<size_t> indexes);
// Stable ascending sort by a column with compareText's order (dates compared as texts); one sort key per food. Returns,
// for each new position, the food's position before; empty when nothing moved (a column the list does not have, fewer
// than two foods, or a list already in order).
std::vector<size_t> sortByColumn(std::vector<Food>& foods, int column);

// Palette: the caption given to an icon loaded from a file: after the last "\", ":" or "/", before the
// last "."; only single-byte characters are searched, never the trail byte of a double-byte character.
std::string iconCaptionFromFileName(std::string_view cp932Path);
// Adds one icon (its 32x32 and 16x16 images) to both icon lists and to the palette.
void addIcon(FridgeContents& contents, Image large, Image small, std::string caption);

struct IconDeletion {
    // One per selected icon that a food uses, in palette order: "冷蔵庫内の" + name of the first food using it
    // + "でｱｲｺﾝが使用されています｡\nこのｱｲｺﾝは削除できません｡".
    std::vector<std::string> refusals;
    // Where the refused icons stand in the palette afterwards: they stay selected.
    std::vector<size_t> stillSelected;
    // The positions the deleted icons had, ascending.
    std::vector<size_t> deleted;
    bool deletedAny = false;
};
// Deletes the selected palette icons that no food uses, from the highest index down, shifting the icon
// indexes of foods and renumbering the palette. `beforeChange`, when given, runs once just before the first
// icon goes, and not at all when every selected icon is refused.
IconDeletion deleteIcons(FridgeContents& contents, const std::vector<size_t>& selectedPaletteIndexes,
                         const std::function<void()>& beforeChange = {});
// One food per selected palette icon, in palette order, named after it, purchase time read anew per food,
// no best-before date, empty memo; the list is no longer sorted (sortColumn -1). Returns how many it added.
size_t dropIcons(FridgeContents& contents, const std::vector<size_t>& selectedPaletteIndexes, const DateContext& dates);

// The fridge's words for a food of that status and name (code page 932): its start-up notice, if it has one.
std::optional<std::string> noticeText(int status, std::string_view name);
// The start-up notice of one food from its status as it stands, if it has one.
std::optional<std::string> startupNotice(const Food& food);

// The food entry dialog's last ten names, newest first, kept in the settings file as DefFood0..DefFood9.
// `Settings` is the settings file's SettingsList, whose byte format lies in a layer above the model: any list
// with value(name) and setValue(name, value) will do.
class NameHistory {
public:
    template <class Settings> void readFrom(const Settings& settings) { // stops at the first missing key
        names_.clear();
        for (size_t i = 0; i < kSize; ++i) {
            std::string name = settings.value(key(i));
            if (name.empty()) break;
            names_.push_back(std::move(name));
        }
    }
    template <class Settings> void writeTo(Settings& settings) const {
        for (size_t i = 0; i < names_.size(); ++i)
            settings.setValue(key(i), names_[i]);
    }
    void add(std::string name); // inserted at the top, trimmed to ten
    const std::vector<std::string>& names() const { return names_; }

private:
    static constexpr size_t kSize = 10;
    static std::string key(size_t index) { return "DefFood" + std::to_string(index); }
    std::vector<std::string> names_;
};

} // namespace foods
} // namespace kivak
