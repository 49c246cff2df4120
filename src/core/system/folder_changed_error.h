#pragma once
// The failure of a save into a folder other than the locked one, apart from the lock: only the savers that rescue
// on it need it.
#include <string>
#include <utility>

#include "core/text/error.h"

namespace kivak {

// A save that would land in a folder its lock was not taken for: the folder was deleted and made anew, or
// another took its name, since the lock was taken.
class FolderChangedError : public Error {
public:
    // `cp932Folder` as the fridge shows it.
    explicit FolderChangedError(std::string cp932Folder) : Error(ErrorCode::FolderChanged, {std::move(cp932Folder)}) {}
};

} // namespace kivak
