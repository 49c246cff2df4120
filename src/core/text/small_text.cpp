/*
 * Puts a text too long to stay in place on the heap, and prints a text.
 */
#include "core/text/small_text.h"

#include <ostream>

namespace kivak {

// Overwrites bytes_ without freeing an earlier block, so the object must not own one yet.
void SmallText::setOnHeap(std::string_view text) {
    const size_t size = text.size();
    char* heap;
    if (size <= kLargestSizeInPlace) {
        heap = new char[size];
        std::memcpy(heap, text.data(), size);
        bytes_[8] = char(size & 0xFF);
        bytes_[9] = char(size >> 8 & 0xFF);
        bytes_[10] = char(size >> 16 & 0xFF);
        bytes_[kTag] = char(kOnHeap);
    } else {
        heap = new char[sizeof(size_t) + size];
        std::memcpy(heap, &size, sizeof size);
        std::memcpy(heap + sizeof size, text.data(), size);
        bytes_[kTag] = char(kOnHeapSized);
    }
    // The pointer goes into the first bytes, clear of the size and tag.
    std::memcpy(bytes_, &heap, sizeof heap);
}

std::ostream& operator<<(std::ostream& out, const SmallText& text) {
    return out << text.view();
}

} // namespace kivak
