/*
 * Adds, edits, deletes and sorts the foods, manages the palette icons they draw with, and keeps a
 * short list of entered names. An entry holds its dates as text; setting a best-before date writes
 * the text and the state icon together, and recomputeAll reads the text back to judge it against
 * the current day. Foods refer to icons by index into the image lists, so adding or deleting an
 * icon has to keep both image lists, the palette and the foods in step. Selections arrive as plain
 * positions and are normalized before a multiple delete or drop.
 */
#include "core/foods.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/error.h"
#include "core/settings.h"
#include "core/text.h"

namespace kivak::foods {

namespace {

// Positions within subItems, one less than the matching list column. SubItemCount is the size an
// entry needs before each of the three can be written by index.
enum SubItem { PurchaseText = 0, BestBeforeText = 1, MemoText = 2, SubItemCount = 3 };

// A missing sub-text reads as an empty one.
const std::string& subText(const ListItem& entry, size_t index) {
    // Static because a reference to it is returned and must outlive the call.
    static const std::string empty;
    return index < entry.subItems.size() ? entry.subItems[index] : empty;
}

const std::string& columnText(const ListItem& entry, int column) {
    return column == NameColumn ? entry.caption : subText(entry, static_cast<size_t>(column - 1));
}

// The clock is read only for a dated entry, and not at all when the caller brings today's value.
void setBestBeforeAt(ListItem& entry, DateValue bestBefore, std::optional<DateValue> today) {
    if (entry.subItems.size() < SubItemCount) entry.subItems.resize(SubItemCount);
    // Written as a negated comparison so that NaN, like a negative value, counts as no date.
    if (!(bestBefore >= 0.0)) {
        entry.subItems[BestBeforeText] = kNoDate;
        entry.stateIndex = -1;
        return;
    }
    entry.subItems[BestBeforeText] = dateToStr(bestBefore);
    entry.stateIndex = statusFor(bestBefore, today ? *today : now());
}

// Ascending, duplicate-free, in range: the form every multi-selection is worked on in.
std::vector<size_t> normalizedSelection(std::vector<size_t> indexes, size_t count) {
    // The erase steps rely on this order: unique only joins neighbours, and lower_bound needs
    // sorted input. With a count of 4, {5, 2, 2, 0} becomes {0, 2}.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    indexes.erase(std::lower_bound(indexes.begin(), indexes.end(), count), indexes.end());
    return indexes;
}

const ListItem* findIconUser(const std::vector<ListItem>& foods, int32_t iconIndex) {
    for (const ListItem& food : foods)
        if (food.imageIndex == iconIndex) return &food;
    return nullptr;
}

// The range is checked for each list separately, so an index that one list lacks leaves that list
// unchanged.
void eraseImage(ImageList& list, int32_t index) {
    if (index >= 0 && static_cast<size_t>(index) < list.images.size()) list.images.erase(list.images.begin() + index);
}

} // namespace

// Compares whole days, so the time of day plays no part. With today at 100.7, a best-before day of
// 103 gives 0, days 102 down to 100 give 1, and 99 gives 2; no date gives -1.
int statusFor(DateValue bestBefore, DateValue today) {
    if (!(bestBefore >= 0.0)) return -1;
    const double bestBeforeDay = std::trunc(bestBefore);
    const double todayDay = std::trunc(today);
    if (bestBeforeDay < todayDay) return 2;
    if (todayDay < bestBeforeDay - 2) return 0;
    return 1;
}

void setBestBefore(ListItem& entry, DateValue bestBefore) {
    setBestBeforeAt(entry, bestBefore, std::nullopt);
}

void addFood(std::vector<ListItem>& foods, int iconIndex, std::string name, DateValue purchase, DateValue bestBefore,
             std::string memo) {
    ListItem& entry = foods.emplace_back();
    entry.subItems.resize(SubItemCount);
    entry.imageIndex = iconIndex;
    entry.caption = std::move(name);
    entry.subItems[PurchaseText] = dateToStr(purchase);
    setBestBefore(entry, bestBefore);
    entry.subItems[MemoText] = std::move(memo);
}

void updateSelectedFood(std::vector<ListItem>& foods, const std::vector<size_t>& selected, std::string name,
                        DateValue purchase, DateValue bestBefore, std::string memo) {
    // Editing applies to exactly one valid entry; an empty, multiple or out-of-range selection
    // changes nothing.
    if (selected.size() != 1 || selected.front() >= foods.size()) return;
    ListItem& entry = foods[selected.front()];
    entry.caption = std::move(name);
    // One slot is enough for the purchase date. setBestBefore then grows the entry to all three,
    // so it has to run before the memo is written.
    if (entry.subItems.empty()) entry.subItems.resize(1);
    entry.subItems[PurchaseText] = dateToStr(purchase);
    setBestBefore(entry, bestBefore);
    entry.subItems[MemoText] = std::move(memo);
}

// The -1.0 for an undated entry is what setBestBeforeAt turns back into kNoDate, so recomputing
// leaves such an entry undated.
DateValue bestBeforeOf(const ListItem& entry) {
    const std::string& text = subText(entry, BestBeforeText);
    return text == kNoDate ? -1.0 : strToDate(text);
}

DateValue purchaseOf(const ListItem& entry) {
    return strToDate(subText(entry, PurchaseText));
}

void recomputeAll(std::vector<ListItem>& foods) {
    // One reading of the clock, so that a recompute running over midnight still judges every entry by the
    // same day.
    const DateValue today = now();
    for (ListItem& entry : foods)
        setBestBeforeAt(entry, bestBeforeOf(entry), today);
}

void deleteItems(std::vector<ListItem>& items, std::vector<size_t> indexes) {
    indexes = normalizedSelection(std::move(indexes), items.size());
    if (indexes.empty()) return;
    // One compaction pass: every kept item moves at most once.
    size_t write = indexes.front();
    // Walks the sorted deletions alongside the read position. Deleting 1 and 3 from five items
    // moves item 2 to slot 1 and item 4 to slot 2, then cuts the list at 3.
    auto nextDeleted = indexes.begin();
    for (size_t read = indexes.front(); read < items.size(); ++read) {
        if (nextDeleted != indexes.end() && *nextDeleted == read) {
            ++nextDeleted;
            continue;
        }
        if (write != read) items[write] = std::move(items[read]);
        ++write;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(write), items.end());
}

void sortByColumn(std::vector<ListItem>& foods, int column) {
    // Any other column (the -1 after a drop) compares every pair as equal: the stable sort changes nothing.
    if (column < NameColumn || column > MemoColumn || foods.size() < 2) return;
    // These views point into the entries' own strings, so the entries must stay unmoved while the
    // keys are built.
    std::vector<std::string_view> texts;
    texts.reserve(foods.size());
    for (const ListItem& entry : foods)
        texts.push_back(columnText(entry, column));
    const text::SortKeys keys(texts);
    // Equal keys fall back on the position, which makes the fast unstable sort a stable one.
    std::vector<std::pair<std::string_view, size_t>> order;
    order.reserve(foods.size());
    for (size_t i = 0; i < foods.size(); ++i)
        order.emplace_back(keys[i], i);
    std::sort(order.begin(), order.end());
    std::vector<ListItem> sorted;
    sorted.reserve(foods.size());
    for (const auto& [key, index] : order)
        sorted.push_back(std::move(foods[index]));
    // Entries change position here, so indexes or pointers taken before the sort no longer name
    // the same foods.
    foods = std::move(sorted);
}

std::string iconCaptionFromFileName(std::string_view path) {
    size_t nameStart = 0;
    size_t lastDot = std::string_view::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        // The second byte of a double-byte character can equal a backslash, so it is skipped
        // together with its lead byte and never taken for a separator.
        if (text::isLeadByte(c) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (c == '\\' || c == ':' || c == '/') {
            nameStart = i + 1;
            // Forgets dots in folder names, so only one in the last part counts:
            // "a.b/milk.big.bmp" gives "milk.big", while "a.b/milk" gives an empty caption.
            lastDot = std::string_view::npos;
        } else if (c == '.') {
            lastDot = i;
        }
    }
    // A name without a dot gives no caption at all.
    if (lastDot == std::string_view::npos) return {};
    return std::string(path.substr(nameStart, lastDot - nameStart));
}

void addIcon(FoodListState& state, Image large, Image small, std::string caption) {
    state.imageList2.images.push_back(std::move(large));
    state.imageList3.images.push_back(std::move(small));
    ListItem& icon = state.listView2.items.emplace_back();
    icon.caption = std::move(caption);
    // The index is taken after the push, so it names the image just added. Both lists receive one
    // image per icon, which lets the same index serve the large and the small picture.
    icon.imageIndex = static_cast<int32_t>(state.imageList2.images.size() - 1);
}

std::vector<std::string> deleteIcons(FoodListState& state, const std::vector<size_t>& selectedPaletteIndexes) {
    std::vector<ListItem>& palette = state.listView2.items;
    std::vector<ListItem>& foods = state.listView1.items;
    std::vector<std::string> refusals;
    std::vector<size_t> deletable;
    // Every refusal is decided before anything is deleted, while the foods' icon indexes still
    // match the palette. An icon in use is refused with the first food found using it, and the
    // rest of the selection still goes.
    for (size_t position : normalizedSelection(selectedPaletteIndexes, palette.size())) {
        if (const ListItem* user = findIconUser(foods, palette[position].imageIndex))
            refusals.push_back(
                message("冷蔵庫内の%sでｱｲｺﾝが使用されています｡\nこのｱｲｺﾝは削除できません｡", user->caption));
        else
            deletable.push_back(position);
    }
    // From the highest position down, so the positions and icon indexes still waiting stay valid.
    for (auto position = deletable.rbegin(); position != deletable.rend(); ++position) {
        const int32_t deleted = palette[*position].imageIndex;
        eraseImage(state.imageList2, deleted);
        eraseImage(state.imageList3, deleted);
        // Closes the gap left in the image lists. Deleting icons 3 and then 1 takes a food's index
        // 4 to 3 and then to 2.
        for (ListItem& food : foods)
            if (deleted >= 0 && food.imageIndex >= deleted) --food.imageIndex;
        palette.erase(palette.begin() + static_cast<std::ptrdiff_t>(*position));
    }
    // Renumbering by position relies on the palette standing in the same order as the images.
    if (!deletable.empty())
        for (size_t position = 0; position < palette.size(); ++position)
            palette[position].imageIndex = static_cast<int32_t>(position);
    return refusals;
}

void dropIcons(FoodListState& state, const std::vector<size_t>& selectedPaletteIndexes) {
    const std::vector<ListItem>& palette = state.listView2.items;
    const std::vector<size_t> selection = normalizedSelection(selectedPaletteIndexes, palette.size());
    // Returns before the sort column is reset, so an empty drop keeps the current sorting.
    if (selection.empty()) return;
    // Without a sort column, the dropped foods stay at the end in palette order.
    state.sortColumn = -1;
    for (size_t position : selection)
        addFood(state.listView1.items, palette[position].imageIndex, palette[position].caption, now(), -1.0, {});
}

// Reads the stored state rather than the dates, so the notices are only as current as the last
// recompute. States 0 and -1 give none.
std::vector<std::string> startupNotices(const std::vector<ListItem>& foods) {
    std::vector<std::string> notices;
    for (const ListItem& food : foods) {
        if (food.stateIndex == 1)
            notices.push_back(message("%sの賞味期限が近づいています｡", food.caption));
        else if (food.stateIndex == 2)
            notices.push_back(message("%sの賞味期限が切れています｡", food.caption));
    }
    return notices;
}

namespace {

constexpr size_t kHistorySize = 10;

std::string historyKey(size_t index) {
    return "DefFood" + std::to_string(index);
}

} // namespace

void NameHistory::readFrom(const SettingsList& settings) {
    names_.clear();
    // Reading stops at the first empty value, so names stored after a gap are not picked up.
    for (size_t i = 0; i < kHistorySize; ++i) {
        std::string name = settings.value(historyKey(i));
        if (name.empty()) break;
        names_.push_back(std::move(name));
    }
}

void NameHistory::writeTo(SettingsList& settings) const {
    for (size_t i = 0; i < names_.size(); ++i)
        settings.setValue(historyKey(i), names_[i]);
}

void NameHistory::add(std::string name) {
    // A name already in the list goes in again: the history is what was entered, newest first.
    names_.insert(names_.begin(), std::move(name));
    // Drops the oldest name, which is last because new ones go in at the front.
    if (names_.size() > kHistorySize) names_.resize(kHistorySize);
}

} // namespace kivak::foods
