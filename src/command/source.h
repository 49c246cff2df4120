#pragma once
// What an import reads: a named file or standard input, in blocks, never more than the import's cap, with the
// line and column it has come to for messages.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/system/files.h"

namespace kivak {
class FileReadError;
}

namespace kivak::command {

// The largest JSON export of a store the fridge still reads is about thirteen times the store (a food stored in
// its 21 fixed bytes is some 280 bytes of JSON at most), so a backup of any readable store restores from its file.
inline constexpr uint64_t kImportLimit = uint64_t{14} * kStoreFileLimit;

class Source {
public:
    // "-" is standard input. Throws Failure naming the file and why it cannot be read.
    Source(const std::string& file, uint64_t limit = kImportLimit);
    // Bytes already in memory, named for messages.
    Source(std::string_view bytes, std::string name);
    ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // The next byte, or -1 at the end; throws Failure once more than the cap has come.
    int peek() {
        if (at_ == end_ && !refill()) return -1;
        return static_cast<unsigned char>(buffer_[at_]);
    }
    int get() {
        const int c = peek();
        if (c < 0) return c;
        ++at_;
        if (c == '\n') {
            ++line_;
            lineStart_ = consumed();
        }
        return c;
    }
    // Takes the bytes up to (not including) any of the stop bytes, at most `most` more of them, onto `out`;
    // returns false when `most` was reached first.
    using Stops = std::array<bool, 256>;
    static Stops stopsOf(std::string_view bytes);
    bool takeUntil(const Stops& stops, std::string& out, size_t most);
    // Appends up to `most` of the next bytes, whatever they are, to `out`; returns how many (0 at the end). Lines
    // are not counted.
    size_t take(std::string& out, size_t most);

    const std::string& name() const { return name_; } // "standard input" or the file
    size_t line() const { return line_; }
    uint64_t column() const { return consumed() - lineStart_ + 1; }
    uint64_t consumed() const { return before_ + at_; }

private:
    bool refill();

    std::string name_;
    int fd_ = -1;
    bool ownFd_ = false;
    uint64_t limit_;
    std::string buffer_;
    size_t at_ = 0, end_ = 0;
    uint64_t before_ = 0; // bytes before the buffer
    size_t line_ = 1;
    uint64_t lineStart_ = 0;
    bool ended_ = false;
};

// "256 MiB", "3.5 GiB": a cap as a person reads it.
std::string sizeForPeople(uint64_t bytes);
// Why a file cannot be read, in words.
std::string reasonOf(const FileReadError& e, uint64_t limit);

} // namespace kivak::command
