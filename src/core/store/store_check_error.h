#pragma once
// What FoodStoreFile::checkedBytes throws, apart from its header, so that the many files that use the store
// file recompile only with the few that tell its refusals apart.
#include <cstddef>
#include <string>
#include <utility>

#include "core/text/error.h"

namespace kivak {

// Why new store bytes were refused before anything was written.
class StoreCheckError : public Error {
public:
    enum Reason { TooLarge, Unreadable, Changed };
    StoreCheckError(const std::string& cp932Message, Reason reason, size_t size, std::string part = {})
        : Error(cp932Message), reason(reason), size(size), part(std::move(part)) {}
    Reason reason;
    size_t size;      // the bytes' size
    std::string part; // for Changed: what would read back otherwise, e.g. "food 12", "the food list's columns"
};

} // namespace kivak
