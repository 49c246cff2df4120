#pragma once
// Food entries, the best-before rule, sorting, deleting, the icon palette's operations, the name history
// and the start-up notices: everything about foods that needs no window.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/model.h"
#include "core/clock.h"
#include "core/dates.h"

namespace kivak {

class SettingsList;

namespace foods {

inline constexpr std::string_view kNoDate = "-----";
enum Column { NameColumn = 0, PurchaseColumn = 1, BestBeforeColumn = 2, MemoColumn = 3 };

// -1 none (best-before < 0.0), 2 expired, 0 fresh from three days ahead, 1 near; whole day numbers only.
int statusFor(DateValue bestBefore, DateValue today);
// Pads the sub-texts to three, writes the best-before text (or "-----") and the status.
void setBestBefore(ListItem& entry, DateValue bestBefore);
// Appends an entry at the end (no re-sort).
void addFood(std::vector<ListItem>& foods, int iconIndex, std::string name, DateValue purchase, DateValue bestBefore,
             std::string memo);
// Changes the one selected entry; does nothing unless exactly one index is given.
void updateSelectedFood(std::vector<ListItem>& foods, const std::vector<size_t>& selected, std::string name,
                        DateValue purchase, DateValue bestBefore, std::string memo);
// -1.0 for "-----" exactly, else strToDate of the best-before text (throws when unreadable).
DateValue bestBeforeOf(const ListItem& entry);
DateValue purchaseOf(const ListItem& entry);
// Runs setBestBefore on every entry in order; stops with the conversion error at the first unreadable
// text, leaving that entry and the ones after it as they were.
void recomputeAll(std::vector<ListItem>& foods);

// Removes the given indexes (any order, duplicates allowed) in one pass.
void deleteItems(std::vector<ListItem>& items, std::vector<size_t> indexes);
// Stable ascending sort by a column with the locale's case-sensitive comparison (dates compared as
// texts); one collation key per entry. Column 0 is the name, 1..3 the sub-texts.
void sortByColumn(std::vector<ListItem>& foods, int column);

// Palette: the caption given to an icon loaded from a file: after the last "\", ":" or "/", before the
// last "."; only single-byte characters are searched, never the trail byte of a double-byte character.
std::string iconCaptionFromFileName(std::string_view cp932Path);
// Adds one icon (its 32x32 and 16x16 images) to both image lists and a palette item for it.
void addIcon(FoodListState& state, Image large, Image small, std::string caption);
// Deletes the selected palette icons that no food uses, from the highest index down, shifting the icon
// indexes of foods and renumbering the palette. Returns one refusal message per icon in use, in palette
// order: "冷蔵庫内の" + name of the first food using it + "でｱｲｺﾝが使用されています｡\nこのｱｲｺﾝは削除できません｡".
std::vector<std::string> deleteIcons(FoodListState& state, const std::vector<size_t>& selectedPaletteIndexes);
// One food per selected palette icon, in palette order, named after it, purchase time read anew per food,
// no best-before date, empty memo; the list is no longer sorted (sortColumn -1).
void dropIcons(FoodListState& state, const std::vector<size_t>& selectedPaletteIndexes);

// The start-up notices from the stored statuses, in list order.
std::vector<std::string> startupNotices(const std::vector<ListItem>& foods);

// The food entry dialog's last ten names, newest first, kept in the settings file as DefFood0..DefFood9.
class NameHistory {
public:
    void readFrom(const SettingsList& settings); // stops at the first missing key
    void writeTo(SettingsList& settings) const;
    void add(std::string name); // inserted at the top, trimmed to ten
    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<std::string> names_;
};

} // namespace foods
} // namespace kivak
