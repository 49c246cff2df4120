#pragma once
// What more than one subcommand does: read the store, lock the folder for a write, keep the store it replaces.
#include <memory>
#include <string>

#include "core/model/model.h"
#include "core/system/folder_lock.h"
#include "place.h"

namespace kivak::command {

// A running fridge writes its whole list when it ends and would undo the import, and so would another import
// writing meanwhile; no fridge may start on the store until the import is written. The lock covers every folder
// that the fridge's saves and this import write into, so it is met by whatever path either reached the store.
// `what` names the command in the message ("import"), `done` what it would have done ("imported").
std::unique_ptr<FolderLock> lockForImport(const Place& place, const std::string& what = "import",
                                          const std::string& done = "imported");

// A folder without a store is an empty fridge, but also what a wrong folder looks like: one line says where the
// command looked, so that a wrong path is never silent.
void sayWhenMissing(const Place& place, bool there);
FridgeContents readStoreSayingWhenMissing(const Place& place);

// The store an import or a restore replaces, kept in the backup folder as it was.
std::string keepReplaced(const std::string& store, const std::string& nothing);

} // namespace kivak::command
