#pragma once
// What FoodStoreFile::checkedBytes throws, apart from its header, so that the many files that use the store
// file recompile only with the few that tell its refusals apart.
#include <cstddef>
#include <string>
#include <utility>

#include "core/text/error.h"

namespace kivak {

// Why new store bytes were refused before anything was written: ErrorCode::StoreTooLarge, StoreUnreadable (with
// why the fridge would not read them as the cause) or StoreChanged (with the part as its argument).
class StoreCheckError : public Error {
public:
    enum Reason { TooLarge, Unreadable, Changed };
    static StoreCheckError tooLarge(size_t size) {
        return StoreCheckError(ErrorCode::StoreTooLarge, {}, TooLarge, size);
    }
    static StoreCheckError unreadable(size_t size, const Error& why) { return StoreCheckError(why, size); }
    static StoreCheckError changed(size_t size, std::string part) {
        return StoreCheckError(ErrorCode::StoreChanged, {part}, Changed, size, part);
    }
    Reason reason;
    size_t size;      // the bytes' size
    std::string part; // for Changed: what would read back otherwise, e.g. "food 12", "the food list's columns"

private:
    StoreCheckError(ErrorCode code, std::vector<std::string> args, Reason reason, size_t size, std::string part = {})
        : Error(code, std::move(args)), reason(reason), size(size), part(std::move(part)) {}
    StoreCheckError(const Error& why, size_t size)
        : Error(ErrorCode::StoreUnreadable, {}, why), reason(Unreadable), size(size) {}
};

} // namespace kivak
