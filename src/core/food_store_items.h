#pragma once
// How a stored list item's record is laid out, for the store's reader and writer alike.
#include <cstddef>

namespace kivak::store_items {

// Item record: five 4-byte fields and the caption's length byte; each text adds its length byte and,
// after the records, its 2-byte image index.
constexpr size_t kRecordFixedSize = 21;
constexpr size_t kSubTextFixedSize = 3;

} // namespace kivak::store_items
