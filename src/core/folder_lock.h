#pragma once
// One fridge per folder: two programs on the same files would each undo the other's changes when they save.
// The lock dies with its process, so a fridge killed outright or a power cut never blocks the next start.
//
// The lock is a file lock on a file named by the folder's identity (device and inode), so the folder reached
// through a bind mount, a link or a new name is still the same folder. It lives in a folder only the user can
// enter (the session's runtime folder, or a private folder of the user's own), so no other user can take it,
// hold it or stand in for the running fridge when a second start asks it to come to the front.
#include <string>

namespace kivak {

class FolderLock {
public:
    // Tries to take the lock of the folder without blocking.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return lockFile_ >= 0; }
    // For a start that did not get the lock: asks its holder to come to the front. Returns whether it heard an
    // answer from a process of the user's own. Never waits longer than kAnswerWaitMilliseconds.
    bool askHolderToShow() const;
    // The holder's descriptor that becomes readable when someone asks; -1 when the lock is not held.
    int requestDescriptor() const { return listener_; }
    // The holder takes every waiting request; returns how many came from the user's own processes.
    int takeShowRequests();

    // Where the lock is kept, or empty when no folder of the user's own could be found (the lock is then not
    // held, and nothing else could hold it either).
    const std::string& privateFolder() const { return privateFolder_; }

    static constexpr int kAnswerWaitMilliseconds = 1000;

private:
    std::string socketAddress() const;

    std::string privateFolder_;
    std::string name_; // the folder's identity, the stem of the lock's file names
    int folderDescriptor_ = -1;
    int lockFile_ = -1;
    int listener_ = -1;
};

} // namespace kivak
