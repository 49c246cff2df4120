#pragma once
// The failure of a file that could not be read, apart from the file functions that throw it: only the callers
// that act on why it failed need it.
#include <cstdint>
#include <string>
#include <utility>

#include "core/text/error.h"

namespace kivak {

// A file that could not be read (ErrorCode::CannotOpen, its path as the argument), with why, for callers that act
// on it or say it in their own words.
class FileReadError : public Error {
public:
    enum Reason { Missing, NoPermission, NotAFile, TooLarge, UntrustedLink, BrokenLink, ReadFailed };
    // `cp932Path` as the fridge shows it.
    FileReadError(std::string cp932Path, Reason reason, uint64_t size = 0)
        : Error(ErrorCode::CannotOpen, {std::move(cp932Path)}), reason(reason), size(size) {}
    Reason reason;
    uint64_t size; // the file's size, for TooLarge
};

} // namespace kivak
