#pragma once
// The food store "Foods.kvk": four component images (ImageList2, ImageList3, ListView1, ListView2).
#include <string>
#include <string_view>

#include "core/model.h"

namespace kivak {

// The exact bytes of the store for this state.
std::string writeFoodStore(const FoodListState& state);
// Applies the store's values to `state` as they are read; on a failure throws the error (wrapped as the
// reader wraps property failures) and leaves applied what was read before it. After the food list's
// items are restored they are sorted by state.sortColumn once.
void readFoodStore(std::string_view bytes, FoodListState& state);

// The file beside the executable: load when it exists / save without ever losing the old file.
void loadFoodStoreFile(FoodListState& state);
void saveFoodStoreFile(const FoodListState& state);

} // namespace kivak
