#include "core/model/foods.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>

#include "core/model/permute.h"
#include "core/text/error.h"
#include "core/text/text.h"
#include "core/text/windows_collation.h"

namespace kivak::foods {

namespace {

constexpr int32_t kTextsOfAFood = 3; // purchase, best-before, memo

// The clock is read only for a dated food, and not at all when the caller brings today's value.
void setBestBeforeAt(Food& food, DateValue bestBefore, const DateContext& dates, std::optional<DateValue> today) {
    food.textsHeld = std::max(food.textsHeld, kTextsOfAFood);
    if (!(bestBefore >= 0.0)) {
        food.bestBeforeText = kNoDate;
        food.status = status::None;
        return;
    }
    food.bestBeforeText = dates.write(bestBefore);
    food.status = statusFor(bestBefore, today ? *today : dates.now());
}

const Food* findIconUser(const std::vector<Food>& foods, int32_t icon) {
    for (const Food& food : foods)
        if (food.icon == icon) return &food;
    return nullptr;
}

void eraseImage(ImageList& list, int32_t index) {
    if (index >= 0 && static_cast<size_t>(index) < list.images.size()) list.images.erase(list.images.begin() + index);
}

} // namespace

std::vector<size_t> normalizedSelection(std::vector<size_t> indexes, size_t count) {
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    indexes.erase(std::lower_bound(indexes.begin(), indexes.end(), count), indexes.end());
    return indexes;
}

std::string_view columnText(const Food& food, int column) {
    switch (column) {
    case NameColumn:
        return food.name;
    case PurchaseColumn:
        return food.purchaseText;
    case BestBeforeColumn:
        return food.bestBeforeText;
    case MemoColumn:
        return food.memo;
    default:
        return {};
    }
}

int statusFor(DateValue bestBefore, DateValue today) {
    if (!(bestBefore >= 0.0)) return status::None;
    const double bestBeforeDay = std::trunc(bestBefore);
    const double todayDay = std::trunc(today);
    if (bestBeforeDay < todayDay) return status::Expired;
    if (todayDay < bestBeforeDay - 2) return status::Fresh;
    return status::Near;
}

void setBestBefore(Food& food, DateValue bestBefore, const DateContext& dates) {
    setBestBeforeAt(food, bestBefore, dates, std::nullopt);
}

namespace {

void fill(Food& food, FoodFields&& fields, const DateContext& dates) {
    food.name = std::move(fields.name);
    food.purchaseText = dates.write(fields.purchase);
    setBestBefore(food, fields.bestBefore, dates);
    food.memo = std::move(fields.memo);
}

} // namespace

void addFood(std::vector<Food>& foods, int iconIndex, FoodFields fields, const DateContext& dates) {
    Food& food = foods.emplace_back();
    food.icon = iconIndex;
    fill(food, std::move(fields), dates);
}

bool updateFood(std::vector<Food>& foods, size_t row, FoodFields fields, const DateContext& dates) {
    if (row >= foods.size()) return false;
    fill(foods[row], std::move(fields), dates);
    return true;
}

namespace {

DateValue bestBeforeIn(const Food& food, const DateContext& dates, int thisYear) {
    return food.bestBeforeText == kNoDate ? -1.0 : dates.read(food.bestBeforeText, thisYear);
}

} // namespace

FoodFields fieldsOf(const Food& food, const DateContext& dates) {
    const int thisYear = dates.thisYear();
    return {food.name.str(), dates.read(food.purchaseText, thisYear), bestBeforeIn(food, dates, thisYear),
            food.memo.str()};
}

DateValue bestBeforeOf(const Food& food, const DateContext& dates) {
    return bestBeforeIn(food, dates, dates.thisYear());
}

DateValue purchaseOf(const Food& food, const DateContext& dates) {
    return dates.read(food.purchaseText, dates.thisYear());
}

bool recomputeAll(std::vector<Food>& foods, const DateContext& dates) {
    // One reading of the clock, so that a recompute running over midnight still judges every food by the
    // same day.
    const DateValue today = dates.now();
    const int thisYear = yearOf(today);
    bool changed = false;
    for (Food& food : foods) {
        const int32_t status = food.status;
        const int32_t textsHeld = food.textsHeld;
        const SmallText text = food.bestBeforeText;
        setBestBeforeAt(food, bestBeforeIn(food, dates, thisYear), dates, today);
        changed = changed || food.status != status || food.textsHeld != textsHeld || food.bestBeforeText != text;
    }
    return changed;
}

namespace {

template <class Each> bool everyDateText(const std::vector<Food>& foods, Each&& each) {
    for (const Food& food : foods)
        for (const SmallText* text : {&food.purchaseText, &food.bestBeforeText})
            if (*text != kNoDate && !text->empty() && !each(text->view())) return false;
    return true;
}

} // namespace

std::optional<DateFormat> storeDateFormat(const std::vector<Food>& foods, const DateFormat& caller, int thisYear) {
    return storeDateFormat(
        [&foods](const std::function<bool(const std::string&)>& each) {
            return everyDateText(foods, [&each](std::string_view text) { return each(std::string(text)); });
        },
        caller, thisYear);
}

std::optional<DateFormat> storeDateFormat(const DateTextWalk& texts, const DateFormat& caller, int thisYear) {
    std::optional<std::string> sample;
    texts([&](const std::string& text) {
        sample = text;
        return false;
    });
    if (!sample) return std::nullopt;
    auto writtenIn = [&](const DateFormat& format) {
        return texts([&](const std::string& text) {
            DateValue value;
            return tryStrToDate(text, format, thisYear, value) && dateToStr(value, format) == text;
        });
    };
    if (writtenIn(caller)) return caller.withFourDigitYears();
    for (const DateFormat& format : formatsLike(*sample))
        if (writtenIn(format)) return format.withFourDigitYears();
    return std::nullopt;
}

std::optional<DateFormat> otherDateFormat(const std::vector<Food>& foods, const DateFormat& caller, int thisYear) {
    std::vector<std::string_view> unread;
    everyDateText(foods, [&](std::string_view text) {
        DateValue value;
        if (!tryStrToDate(text, caller, thisYear, value) && !readYearFirst(text, value)) unread.push_back(text);
        return true;
    });
    if (unread.empty()) return std::nullopt;
    // Of the formats like one of them, the one that reads the most, the first one when several do. A text that is no
    // date at all (typed into the file by hand) gives none that reads anything, and the next is looked at; a few
    // such texts at most, so that a store of them all is not read again for each.
    constexpr size_t kTextsTried = 8;
    for (size_t tried = 0; tried < std::min(unread.size(), kTextsTried); ++tried) {
        std::optional<DateFormat> best;
        size_t bestCount = 0;
        for (const DateFormat& format : formatsLike(unread[tried])) {
            const auto count = size_t(std::count_if(unread.begin(), unread.end(), [&](std::string_view text) {
                DateValue value;
                return tryStrToDate(text, format, thisYear, value);
            }));
            if (count > bestCount) best = format.withFourDigitYears(), bestCount = count;
            if (count == unread.size()) break;
        }
        if (best) return best;
    }
    return std::nullopt;
}

int statusOn(const Food& food, DateValue today, const DateContext& dates) {
    if (food.bestBeforeText == kNoDate) return status::None;
    DateValue bestBefore = -1.0;
    return dates.tryRead(food.bestBeforeText, yearOf(today), bestBefore) ? statusFor(bestBefore, today) : food.status;
}

std::vector<size_t> deleteFoods(std::vector<Food>& foods, std::vector<size_t> indexes) {
    indexes = normalizedSelection(std::move(indexes), foods.size());
    eraseRows(foods, indexes);
    return indexes;
}

namespace {

std::string_view afterPrefix(std::string_view key) {
    return key.size() > 8 ? key.substr(8) : std::string_view();
}

// The positions of the keys in ascending order, equal keys in their order.
std::vector<size_t> sortedPositions(const text::SortKeys& keys) {
    struct Entry {
        uint64_t prefix;
        std::string_view key;
        size_t position;
    };
    std::vector<Entry> entries(keys.size());
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = {text::sortKeyPrefix(keys[i]), keys[i], i};
    // Equal keys fall back on the position, which makes the fast unstable sort a stable one.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const int order = afterPrefix(a.key).compare(afterPrefix(b.key));
        return order < 0 || (order == 0 && a.position < b.position);
    });
    std::vector<size_t> positions(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        positions[i] = entries[i].position;
    return positions;
}

} // namespace

std::vector<size_t> sortByColumn(std::vector<Food>& foods, int column) {
    // Any other column (the -1 after a drop) compares every pair as equal: the stable sort changes nothing.
    if (column < NameColumn || column > MemoColumn || foods.size() < 2) return {};
    // The texts are dropped once they have their keys: a list loaded at start-up is sorted at the peak of the
    // program's memory. A list already in order (as the program saves it) keeps its order at the cost of one look.
    if (text::inOrder(foods.size(), [&](size_t i) { return columnText(foods[i], column); })) return {};
    const text::SortKeys keyed = [&] {
        std::vector<std::string_view> texts;
        texts.reserve(foods.size());
        for (const Food& food : foods)
            texts.push_back(columnText(food, column));
        return text::SortKeys(texts);
    }();
    std::vector<size_t> oldPositions = sortedPositions(keyed);
    permute(foods, oldPositions);
    return oldPositions;
}

void insertByName(std::vector<Food>& foods, std::vector<Food> added) {
    insertInOrder(foods, std::move(added), NameColumn);
}

std::vector<size_t> insertInOrder(std::vector<Food>& foods, std::vector<Food>&& added, int column) {
    std::vector<size_t> rows(added.size());
    if (added.empty()) return rows;
    if (column < NameColumn || column > MemoColumn) {
        std::iota(rows.begin(), rows.end(), foods.size());
        foods.reserve(foods.size() + added.size());
        for (Food& food : added)
            foods.push_back(std::move(food));
        added.clear();
        return rows;
    }
    std::vector<std::string_view> texts;
    texts.reserve(added.size());
    for (const Food& food : added)
        texts.push_back(columnText(food, column));
    const text::SortKeys addedKeys(texts);
    std::vector<size_t> order(added.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return addedKeys[a] < addedKeys[b]; });
    // Where each added food goes among the list's foods, walking the list once and only up to the last added
    // text: one key per food walked past.
    std::vector<size_t> places(order.size());
    size_t walked = 0;
    std::string key = walked < foods.size() ? text::sortKey(columnText(foods[walked], column)) : std::string();
    for (size_t k = 0; k < order.size(); ++k) {
        while (walked < foods.size() && !(addedKeys[order[k]] < key))
            if (++walked < foods.size()) key = text::sortKey(columnText(foods[walked], column));
        places[k] = walked;
        // Every added food placed before it stands before it too.
        rows[order[k]] = walked + k;
    }
    // Filled from the back in place: a second list would hold every food twice for a moment.
    size_t from = foods.size();
    foods.resize(foods.size() + added.size());
    size_t to = foods.size();
    for (size_t k = order.size(); k-- > 0;) {
        while (from > places[k])
            foods[--to] = std::move(foods[--from]);
        foods[--to] = std::move(added[order[k]]);
    }
    added.clear();
    return rows;
}

std::string iconCaptionFromFileName(std::string_view path) {
    size_t nameStart = 0;
    size_t lastDot = std::string_view::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (text::isLeadByte(c) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (c == '\\' || c == ':' || c == '/') {
            nameStart = i + 1;
            lastDot = std::string_view::npos;
        } else if (c == '.') {
            lastDot = i;
        }
    }
    // A name without a dot gives no caption at all.
    if (lastDot == std::string_view::npos) return {};
    return std::string(path.substr(nameStart, lastDot - nameStart));
}

void addIcon(FridgeContents& contents, Image large, Image small, std::string caption) {
    contents.icons32.images.push_back(std::move(large));
    contents.icons16.images.push_back(std::move(small));
    PaletteIcon& icon = contents.palette.emplace_back();
    icon.caption = std::move(caption);
    icon.icon = static_cast<int32_t>(contents.icons32.images.size() - 1);
}

IconDeletion deleteIcons(FridgeContents& contents, const std::vector<size_t>& selectedPaletteIndexes,
                         const std::function<void()>& beforeChange) {
    std::vector<PaletteIcon>& palette = contents.palette;
    std::vector<Food>& foods = contents.foods;
    IconDeletion result;
    std::vector<size_t> deletable;
    for (size_t position : normalizedSelection(selectedPaletteIndexes, palette.size())) {
        if (const Food* user = findIconUser(foods, palette[position].icon)) {
            result.refusals.push_back(
                message("冷蔵庫内の%sでｱｲｺﾝが使用されています｡\nこのｱｲｺﾝは削除できません｡", user->name));
            // Every deletable icon before it moves it one place up.
            result.stillSelected.push_back(position - deletable.size());
        } else {
            deletable.push_back(position);
        }
    }
    if (!deletable.empty() && beforeChange) beforeChange();
    // From the highest position down, so the positions and icon indexes still waiting stay valid.
    for (auto position = deletable.rbegin(); position != deletable.rend(); ++position) {
        const int32_t deleted = palette[*position].icon;
        eraseImage(contents.icons32, deleted);
        eraseImage(contents.icons16, deleted);
        for (Food& food : foods)
            if (deleted >= 0 && food.icon >= deleted) --food.icon;
        palette.erase(palette.begin() + static_cast<std::ptrdiff_t>(*position));
    }
    result.deletedAny = !deletable.empty();
    result.deleted = deletable;
    if (result.deletedAny)
        for (size_t position = 0; position < palette.size(); ++position)
            palette[position].icon = static_cast<int32_t>(position);
    return result;
}

size_t dropIcons(FridgeContents& contents, const std::vector<size_t>& selectedPaletteIndexes,
                 const DateContext& dates) {
    const std::vector<PaletteIcon>& palette = contents.palette;
    const std::vector<size_t> selection = normalizedSelection(selectedPaletteIndexes, palette.size());
    if (selection.empty()) return 0;
    contents.sortColumn = -1;
    for (size_t position : selection)
        addFood(contents.foods, palette[position].icon, {palette[position].caption, dates.now(), -1.0, {}}, dates);
    return selection.size();
}

std::optional<std::string> noticeText(int status, std::string_view name) {
    if (status == status::Near) return message("%sの賞味期限が近づいています｡", name);
    if (status == status::Expired) return message("%sの賞味期限が切れています｡", name);
    return std::nullopt;
}

std::optional<std::string> startupNotice(const Food& food) {
    return noticeText(food.status, food.name);
}

void NameHistory::add(std::string name) {
    // A name already in the list goes in again: the history is what was entered, newest first.
    names_.insert(names_.begin(), std::move(name));
    if (names_.size() > kSize) names_.resize(kSize);
}

} // namespace kivak::foods
