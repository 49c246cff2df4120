#pragma once
// Whole-file reads that cannot hang or balloon, and loss-free whole-file writes.
//
// Links: a symbolic link is followed only when the user or root owns it. Anyone else's link may be a trick of
// another user (in a shared sticky folder like /tmp, a link named like the program's file that leads to one
// of the user's own files), so such a link is never read through and never written through: it is treated as
// a plain file of that name would be, and a save replaces the link itself, where the folder allows.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "core/text/error.h"

namespace kivak {

// A file descriptor closed when it goes out of scope; -1 holds none.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int fd) : fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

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

// The most each kind of file may hold: far beyond any real one, so that a huge or sparse file is refused
// before anything is read or allocated for it.
inline constexpr size_t kSettingsFileLimit = size_t{16} << 20;
inline constexpr size_t kStoreFileLimit = size_t{256} << 20;
inline constexpr size_t kIconFileLimit = size_t{16} << 20;

// True when a regular file (not a directory) stands at the path.
bool fileExists(const std::string& path);
// True when anything but a folder (or a link to one) stands at the path: a file, a FIFO, a device, a socket, a
// link that leads nowhere. A folder is no file at all, as it never was for the program's files; the rest is a
// file that could not be read, never an empty fridge.
bool entryAt(const std::string& path);

// Opens the file for reading, by the link rule, without waiting (a FIFO or a device is never opened for a wait),
// once: what was opened is what is checked. Throws FileReadError ("ファイル %s は開けません") when it cannot be
// opened, is no regular file, is a link of the user's that leads nowhere (BrokenLink: not a missing file), or
// holds more than `limit` bytes. Returns the descriptor, which the caller closes,
// and sets `size`.
int openFileForReading(const std::string& path, size_t limit, size_t& size);

// openFileForReading for the plain name `name` in the folder open as `folder` (or AT_FDCWD), following no link at
// all; messages name `shown`.
int openFileForReadingAt(int folder, const std::string& name, const std::string& shown, size_t limit, size_t& size);

// Reads the whole file; throws FileReadError ("ファイル %s は開けません") when it cannot be opened or read, when
// it is not a regular file, or when it holds more than `limit` bytes.
// `room` is called once, before any byte is read, with the file's size, and returns that many bytes to read
// into. Returns how many were read: fewer only when the file shrank meanwhile.
size_t readWholeFile(const std::string& path, size_t limit, const std::function<char*(size_t)>& room);
std::string readWholeFile(const std::string& path, size_t limit = kStoreFileLimit);
// readWholeFile for openFileForReadingAt's file.
std::string readWholeFileAt(int folder, const std::string& name, const std::string& shown, size_t limit);

// Replaces the file's content as a whole: writes a temporary file in the same directory, flushes it to
// disk and renames it over the target. On failure the old file stays as it was and no temporary is left:
// "ファイル %s を作成できません" when the temporary cannot be created, "ストリームへの書き込みエラー" when
// writing or flushing fails. A symbolic link (or a chain of them) of the user's or root's stays a link: the
// file it finally points to is replaced, with the temporary in that file's directory. Only a regular file is
// written: a FIFO, a socket, a device or a folder at the path, or a link that leads nowhere, is
// "ファイル %s を作成できません", left as it is and never written into. A read-only file is refused alike, by
// the mode bits for root. The temporary has a random name, so no one can take the names a save would use.
// `inPlaceOf` names the file a new file replaces, one set aside unread: where nothing stands at the path any more,
// the new file takes its mode (read and write for the owner always) and its group when it is a regular file of the
// user's own, so that a private list stays private; anyone else's file gives nothing, and the new file a new
// file's mode.
void writeWholeFile(const std::string& path, std::string_view bytes, const std::string& inPlaceOf = {});

// The folder a save of the path writes into (writeWholeFile's temporary and rename): the folder of the file the
// path finally names through links of the user's or root's, else the path's own folder.
std::string folderWrittenBy(std::string path);

// Removes what saves of the given files left when their process was killed between naming a temporary and
// renaming it: only regular files of the user's own, named as writeWholeFile names its temporaries, whose
// writing process is gone. Returns the paths removed.
std::vector<std::string> removeSaveLeftovers(const std::vector<std::string>& paths);

} // namespace kivak
