#pragma once
// One fridge per folder, and no import while a fridge or another import writes there: two programs on the same
// files would each undo the other's changes when they save. The lock dies with its process, so a fridge killed
// outright or a power cut never blocks the next start.
//
// The lock is a file lock on a file named by a folder's identity (device and inode), so the folder reached
// through a bind mount, a link or a new name is still the same folder. A program locks every folder its saves
// write into: the folder it was given and, where a file there is a link it follows, the folder the link leads
// to, so a fridge and an import on one store exclude each other by whatever path they reach it.
//
// The locks live in one folder only the user can enter, chosen from who the user is and never from the
// environment or from what exists at the moment: a fridge started from a desktop and an import run from cron or
// ssh must meet in the same place, and so must a fridge started before a login made the session's runtime folder
// and an import run after it (or after the last logout took it away). No other user can take a lock there, hold
// it or stand in for the running fridge when a second start asks it to come to the front.
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "core/text/error.h"

namespace kivak {

// What holds a lock, as its holder wrote it into the lock file.
enum class LockHolder { Unknown, Fridge, Import };

// The folders that saves of these files write into: each file's own folder and, where the file is a link a save
// follows (the user's or root's, see files.h), the folder it finally leads to. Without repeats.
std::vector<std::string> foldersWrittenBy(const std::vector<std::string>& files);

// The one place for the locks of the user of that id whose home the password database gives: the cache folder
// in that home, "<home>/.cache/zumelto", whether or not it is there yet; for a user the database gives no home
// of their own (empty, "/" or relative), "/tmp/zumelto-<uid>", which another user could have made first.
std::string lockPlaceFor(uid_t uid, const std::string& home);
// The home of the user of that id in the password database, or empty.
std::string passwordHome(uid_t uid);
// The user's name in the password database, else "#<uid>" (as sudo -u takes it).
std::string userName(uid_t uid);
// The place opened as the lock folder, made (with the folder above) closed to others when it is missing: an open
// descriptor of it when it is the user's own, no link, and closed to others; else -1.
int openLockFolder(const std::string& place);

// A save that would land in a folder its lock was not taken for: the folder was deleted and made anew, or
// another took its name, since the lock was taken.
class FolderChangedError : public Error {
public:
    // `cp932Folder` as the fridge shows it.
    explicit FolderChangedError(std::string cp932Folder) : Error(ErrorCode::FolderChanged, {std::move(cp932Folder)}) {}
};

class FolderLock {
public:
    // Tries to take the lock of every folder without blocking, as `as`; it is held only when all of them are.
    // The locks are kept in the user's lock folder (openLockFolder of lockPlaceFor the real user).
    FolderLock(const std::vector<std::string>& folders, LockHolder as);
    // The same with the locks kept in the given folder, which must be the user's own and closed to others.
    FolderLock(const std::vector<std::string>& folders, LockHolder as, const std::string& lockFolder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return !locks_.empty(); }
    // For one that did not get the lock: what holds it.
    LockHolder holder() const { return holder_; }
    // For a start that did not get the lock: asks the fridge that holds it to come to the front. Returns whether
    // it heard an answer from a process of the user's own. Never waits longer than kAnswerWaitMilliseconds.
    bool askHolderToShow() const;
    // The holder's descriptor that becomes readable when someone asks; -1 when a fridge's lock is not held.
    int requestDescriptor() const { return listener_; }
    // The holder takes every waiting request; returns how many came from the user's own processes.
    int takeShowRequests();

    // Where the lock is kept, or empty when the user's lock folder could not be had (the lock is then not
    // held, and nothing else could hold it either).
    const std::string& privateFolder() const { return privateFolder_; }
    // The user's lock folder, had or not.
    const std::string& place() const { return place_; }

    // The check before every save of a file: throws FolderChangedError ("ﾌｫﾙﾀﾞ %s は起動したときのﾌｫﾙﾀﾞでは
    // ありません") unless the folder a save of the file writes into is, by device and inode, one of those the lock
    // was taken for. Held or not: a fridge without a lock must not write into a folder made anew either.
    void checkSaveInto(const std::string& file) const;

    static constexpr int kAnswerWaitMilliseconds = 1000;

private:
    void lockAll(const std::vector<std::string>& folders, LockHolder as);
    int lockOne(const std::string& name);
    void release();
    std::string socketAddress(const std::string& socketName) const;

    std::string place_;
    std::string privateFolder_;
    int folderDescriptor_ = -1;
    std::vector<std::pair<dev_t, ino_t>> folders_;   // the identity of each folder the lock was taken for
    std::vector<std::pair<int, std::string>> locks_; // each lock file's descriptor and name
    LockHolder holder_ = LockHolder::Unknown;
    std::string holderSocket_; // the socket a fridge holding the lock listens on
    std::string socketName_;
    int listener_ = -1;
};

} // namespace kivak
