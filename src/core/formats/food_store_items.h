#pragma once
// How a stored list item's record is laid out and what of a food or a palette icon it holds, for the store's
// reader and writer alike.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "core/model/model.h"

namespace kivak::store_items {

// Item record: five 4-byte fields and the caption's length byte; each text adds its length byte and,
// after the records, its 2-byte image index.
constexpr size_t kRecordFixedSize = 21;
constexpr size_t kSubTextFixedSize = 3;

// The record's image index, its state index, its caption and the texts after the caption that the program names,
// in stored order; any further texts are kept in `stored->moreTexts`. `Item` may be const.
template <class Item> struct Record;

template <> struct Record<Food> {
    static auto& image(auto& food) { return food.icon; }
    static auto& state(auto& food) { return food.status; }
    static auto& caption(auto& food) { return food.name; }
    // The purchase text, the best-before text and the memo.
    static auto namedTexts(auto& food) { return std::array{&food.purchaseText, &food.bestBeforeText, &food.memo}; }
    // How many of the named texts the record holds: a stored item may carry fewer.
    static size_t heldTexts(const Food& food) { return size_t(std::clamp<int32_t>(food.textsHeld, 0, 3)); }
    static void setHeldTexts(Food& food, size_t count) { food.textsHeld = static_cast<int32_t>(count); }
};

template <> struct Record<PaletteIcon> {
    static auto& image(auto& icon) { return icon.icon; }
    static auto& state(auto& icon) { return icon.storedState; }
    static auto& caption(auto& icon) { return icon.caption; }
    static std::array<std::string*, 0> namedTexts(auto&) { return {}; }
    static size_t heldTexts(const PaletteIcon&) { return 0; }
    static void setHeldTexts(PaletteIcon&, size_t) {}
};

template <class Item> constexpr size_t kNamedTexts = decltype(Record<Item>::namedTexts(std::declval<Item&>())){}.size();

} // namespace kivak::store_items
