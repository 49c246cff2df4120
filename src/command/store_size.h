#pragma once
// How large a store would be, before it is built.
#include <cstdint>

#include "core/model/model.h"

namespace kivak::command {

// The fewest bytes the whole store's contents take (each item as kivak::storedSize counts it, and the image lists):
// so that what could only make a store over the fridge's cap is refused before it is built.
uint64_t leastStoreSize(const FridgeContents& contents);

} // namespace kivak::command
