#pragma once
// The food store "Foods.kvk": four component images (ImageList2, ImageList3, ListView1, ListView2).
#include <string>
#include <string_view>

#include "core/model.h"

namespace kivak {

// The exact bytes of the store for this state.
std::string writeFoodStore(const FridgeContents& contents);
// Applies the store's values to `contents` as they are read; on a failure throws the error (wrapped as the
// reader wraps property failures) and leaves applied what was read before it. Once foods are restored they
// are sorted by contents.sortColumn.
void readFoodStore(std::string_view bytes, FridgeContents& contents);

// The file beside the executable: load when it exists / save without ever losing the old file.
void loadFoodStoreFile(FridgeContents& contents);
// The same for a store elsewhere (the command names one): a file that is not there changes nothing.
void loadFoodStoreFile(const std::string& path, FridgeContents& contents);
void saveFoodStoreFile(const FridgeContents& contents);

} // namespace kivak
