#pragma once
// One fridge per folder: two programs on the same files would each undo the other's changes when they save.
// The lock dies with its process, so a fridge killed outright or a power cut never blocks the next start.
#include <string>

namespace kivak {

class FolderLock {
public:
    // Tries to take the lock of the folder without blocking.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return socket_ >= 0; }
    // For a start that did not get the lock: asks its holder to come to the front. Returns whether it heard.
    bool askHolderToShow() const;
    // The holder's descriptor that becomes readable when someone asks; -1 when the lock is not held.
    int requestDescriptor() const { return socket_; }
    // The holder takes every waiting request; returns how many came from the user's own processes.
    int takeShowRequests();

private:
    std::string name_; // the abstract socket's name, without its leading zero byte
    int socket_ = -1;
};

} // namespace kivak
