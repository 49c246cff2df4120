#pragma once
// The food store "Foods.kvk": four component images (ImageList2, ImageList3, ListView1, ListView2).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/model/model.h"

namespace kivak {

// The exact bytes of the store for this state.
std::string writeFoodStore(const FridgeContents& contents);
// The same bytes, each part of the contents let go once it is written, so that a large store is never held whole
// beside its bytes. The contents are left empty. `partLetGo`, when given, runs after each part is let go, for
// the layer that owns the memory to give it back.
std::string writeFoodStore(FridgeContents&& contents, const std::function<void()>& partLetGo = {});
// Foods given one at a time: a walk hands each food to the sink it is given, in the order they are stored, and
// may be walked several times.
using FoodSink = std::function<void(Food&&)>;
using FoodWalk = std::function<void(const FoodSink&)>;
// The same bytes, the store's foods those of the walk (contents.foods is not written): millions of small foods take
// several times their store's size as Food values, and a walk may make them one at a time from a lighter form.
std::string writeFoodStore(FridgeContents&& contents, const FoodWalk& foods,
                           const std::function<void()>& partLetGo = {});
// The bytes a food or a palette icon takes in the store: its record and the texts it holds, as they are written.
size_t storedSize(const Food& food);
size_t storedSize(const PaletteIcon& icon);
// Applies the store's values to `contents` as they are read; on a failure throws the error (wrapped as the
// reader wraps property failures) and leaves applied what was read before it. Once foods are restored they
// are sorted by contents.sortColumn.
void readFoodStore(std::string_view bytes, FridgeContents& contents);
// The same, with each food of the food list handed to `eachFood` as it is read, in the stored order, instead of
// kept: a store of millions of small foods takes several times its size as Food values. Nothing is sorted.
void readFoodStore(std::string_view bytes, FridgeContents& contents, const FoodSink& eachFood);
// The foods of bytes that readFoodStore has read whole before, handed over again in the stored order; the icon
// lists are passed over unread and nothing after the foods is read.
void readStoredFoods(std::string_view bytes, const FoodSink& eachFood);

// What the reader tells of the memory it reads from and into, for the layer that owns that memory: neither
// changes what is read.
struct StoreReadAdvice {
    std::function<void(size_t position)> applied;             // the bytes before `position` are not read again
    std::function<void(void* begin, size_t size)> largeBlock; // a large block about to be filled
};
using ReadStoreBytes = std::function<void(std::string_view bytes, const StoreReadAdvice& advice)>;
// readFoodStore over bytes that are there only while `withBytes` runs: it calls the function it is given once,
// with the bytes and the advice it wants. The foods are sorted after it returns, once the bytes are gone.
void readFoodStoreFrom(const std::function<void(const ReadStoreBytes&)>& withBytes, FridgeContents& contents);

} // namespace kivak
