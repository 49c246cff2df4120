#pragma once
// Putting a list's items into a new order in place.
#include <cstddef>
#include <utility>
#include <vector>

namespace kivak {

template <typename T> void prefetch(const T& item) {
    for (size_t line = 0; line < sizeof(T); line += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(&item) + line);
}

// Moves the item at oldPositions[i] to i, for every i.
template <typename T> void permute(std::vector<T>& items, const std::vector<size_t>& oldPositions) {
    // Cycle by cycle rather than into a second list, which would double the foods' memory for a moment. Each
    // step of a cycle waits for the item it moves, so the items a few steps on are fetched ahead.
    constexpr int kAhead = 8;
    std::vector<bool> placed(items.size());
    for (size_t start = 0; start < items.size(); ++start) {
        if (placed[start]) continue;
        size_t ahead = start;
        for (int i = 0; i < kAhead; ++i)
            prefetch(items[ahead = oldPositions[ahead]]);
        T held = std::move(items[start]);
        size_t to = start;
        for (size_t from = oldPositions[to]; from != start; to = from, from = oldPositions[to]) {
            prefetch(items[ahead = oldPositions[ahead]]);
            items[to] = std::move(items[from]);
            placed[to] = true;
        }
        items[to] = std::move(held);
        placed[to] = true;
    }
}

} // namespace kivak
