#pragma once
// The food store "Foods.kvk": four component images (ImageList2, ImageList3, ListView1, ListView2).
#include <string>
#include <string_view>

#include "core/model.h"

namespace kivak {

// The exact bytes of the store for this state.
std::string writeFoodStore(const FridgeContents& contents);
// The same bytes, each part of the contents let go once it is written, so that a large store is never held whole
// beside its bytes. The contents are left empty.
std::string writeFoodStore(FridgeContents&& contents);
// The bytes a food or a palette icon takes in the store: its record and the texts it holds, as they are written.
size_t storedSize(const Food& food);
size_t storedSize(const PaletteIcon& icon);
// Applies the store's values to `contents` as they are read; on a failure throws the error (wrapped as the
// reader wraps property failures) and leaves applied what was read before it. Once foods are restored they
// are sorted by contents.sortColumn.
void readFoodStore(std::string_view bytes, FridgeContents& contents);

// readFoodStore over bytes that are not needed afterwards: their pages are given back as they are applied, and
// what is left of them is no store.
void readFoodStoreGivingBack(std::string& bytes, FridgeContents& contents);

// readFoodStore over the file at the path, whose bytes are given back page by page as they are applied. Throws
// "ファイル %s は開けません" when it cannot be read.
void readFoodStoreFile(const std::string& path, FridgeContents& contents);

} // namespace kivak
