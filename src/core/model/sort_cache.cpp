/*
 * Sorts the foods by one column through collation keys kept for that column. A sort first brings
 * the keys up to date with the foods' texts, then orders by the stored ranks while they still hold
 * and otherwise compares keys. The resulting positions move the foods and the entries of the
 * columns alike, so that entry i goes on belonging to food i.
 */
#include "core/model/sort_cache.h"

#include <algorithm>
#include <numeric>

#include "core/model/foods.h"
#include "core/model/permute.h"
#include "core/text/windows_collation.h"

namespace kivak::foods {

namespace {

bool isIdentity(const std::vector<size_t>& positions) {
    for (size_t i = 0; i < positions.size(); ++i)
        if (positions[i] != i) return false;
    return true;
}

} // namespace

void SortCache::refresh(Column& c, const std::vector<Food>& foods, int column) {
    if (c.entries.size() != foods.size()) {
        c.entries.assign(foods.size(), Entry{});
        c.bytes.clear();
        c.liveBytes = 0;
    }
    // Bytes of replaced keys are dropped once they outweigh the live ones.
    if (c.bytes.size() > 2 * c.liveBytes + (size_t{1} << 16)) {
        // With 100,000 live bytes this runs above 265,536. Every valid entry gets a new begin, as
        // the offsets into the old bytes no longer hold.
        std::string kept;
        kept.reserve(c.liveBytes);
        for (Entry& e : c.entries) {
            if (!e.valid) continue;
            const auto begin = static_cast<uint32_t>(kept.size());
            kept.append(c.bytes, e.begin, size_t{e.textSize} + e.keySize);
            e.begin = begin;
        }
        c.bytes.swap(kept);
    }
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < foods.size(); ++i) {
        // The keys stand in the order they were made, not the list's: fetched a few foods ahead.
        if (i + kAhead < foods.size()) __builtin_prefetch(c.bytes.data() + c.entries[i + kAhead].begin);
        Entry& e = c.entries[i];
        const std::string_view text = columnText(foods[i], column);
        if (e.valid && textOf(c, e) == text) continue;
        if (e.valid) c.liveBytes -= size_t{e.textSize} + e.keySize;
        e.begin = static_cast<uint32_t>(c.bytes.size());
        e.textSize = static_cast<uint32_t>(text.size());
        c.bytes += text;
        text::appendWindowsSortKey(text, c.bytes);
        e.keySize = static_cast<uint32_t>(c.bytes.size() - e.begin - e.textSize);
        e.valid = true;
        c.liveBytes += size_t{e.textSize} + e.keySize;
        // One new key can shift the rank of any other, so the whole column is ranked again.
        c.ranked = false;
    }
}

// Sorts by the keys themselves and ranks them: equal keys share a rank.
std::vector<size_t> SortCache::rank(Column& c) {
    struct Item {
        uint64_t prefix;
        std::string_view key;
        size_t position;
    };
    std::vector<Item> items(c.entries.size());
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = {text::sortKeyPrefix(keyOf(c, c.entries[i])), keyOf(c, c.entries[i]), i};
    // The prefix settles most pairs without reading the key. Equal keys fall back on the old
    // position, as std::sort alone would not keep their order.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const int order = a.key.compare(b.key);
        return order < 0 || (order == 0 && a.position < b.position);
    });
    std::vector<size_t> positions(items.size());
    uint32_t rank = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && items[i].key != items[i - 1].key) ++rank;
        c.entries[items[i].position].rank = rank;
        positions[i] = items[i].position;
    }
    c.ranked = true;
    return positions;
}

// A counting sort by the ranks, stable: the order of the keys without comparing one.
std::vector<size_t> SortCache::byRank(const Column& c) {
    // Slot r + 1 counts the foods of rank r, so the running sum leaves in slot r the first
    // position for that rank. Ranks 1, 0, 1 give starts 0, 1, 3, 3 and positions 1, 0, 2.
    std::vector<size_t> starts(c.entries.size() + 1, 0);
    for (const Entry& e : c.entries)
        ++starts[e.rank + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<size_t> positions(c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i)
        positions[starts[c.entries[i].rank]++] = i;
    return positions;
}

std::vector<size_t> SortCache::sort(std::vector<Food>& foods, int column) {
    if (column < NameColumn || column > MemoColumn || foods.size() < 2) return {};
    Column& c = columns_[static_cast<size_t>(column)];
    refresh(c, foods, column);
    std::vector<size_t> positions = c.ranked ? byRank(c) : rank(c);
    if (isIdentity(positions)) return {};
    permute(foods, positions);
    // Only the entries move; the bytes they point into stay put. A column of another size was made
    // for a different list and is rebuilt at its next refresh.
    for (Column& other : columns_)
        if (other.entries.size() == foods.size()) permute(other.entries, positions);
    return positions;
}

} // namespace kivak::foods
