/*
 * Feeds an import from a descriptor or from memory through one buffer. Reading takes bytes from
 * `at_` up to `end_`, and once the two meet, refill() replaces the whole block, so nothing may
 * keep a pointer into the buffer across a read. `before_` adds up the blocks already dropped,
 * which keeps positions right over the whole input. Failures to open or read, and input over the
 * limit, come out as Failure with wording made by the helpers at the top.
 */
#include "source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

#include "failure.h"
#include "shown_text.h"

namespace kivak::command {

namespace {

constexpr size_t kBlock = size_t{1} << 16;

} // namespace

std::string sizeForPeople(uint64_t bytes) {
    static const char* const units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    // Stops at TiB, so larger sizes just get a bigger number. 1536 gives "1.5 KiB"; 268435456
    // divides evenly to "256 MiB" and is shown without a decimal.
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    char out[32];
    if (unit == 0 || value == static_cast<double>(static_cast<uint64_t>(value)))
        std::snprintf(out, sizeof out, "%llu %s", static_cast<unsigned long long>(value), units[unit]);
    else
        std::snprintf(out, sizeof out, "%.1f %s", value, units[unit]);
    return out;
}

std::string reasonOf(const FileReadError& e, uint64_t limit) {
    switch (e.reason) {
    case FileReadError::Missing:
        return "there is no such file";
    case FileReadError::NoPermission:
        return "you may not read it";
    case FileReadError::NotAFile:
        return "it is not a regular file (a folder, a device or a FIFO)";
    case FileReadError::TooLarge:
        return "it is " + sizeForPeople(e.size) + ", over the " + sizeForPeople(limit) + " this reads";
    case FileReadError::UntrustedLink:
        return "it is a symbolic link of another user's, which is never followed";
    case FileReadError::BrokenLink:
        return "it is a symbolic link that leads nowhere (or in a loop)";
    case FileReadError::ReadFailed:
        break;
    }
    return "reading it failed";
}

Source::Source(const std::string& file, uint64_t limit) : limit_(limit) {
    if (file == "-") {
        name_ = "standard input";
        // `ownFd_` stays false, so the destructor leaves standard input open.
        fd_ = 0;
        return;
    }
    name_ = file;
    size_t size = 0;
    try {
        fd_ = openFileForReading(file, limit, size);
    } catch (const FileReadError& e) {
        throw Failure("cannot read " + escaped(file) + ": " + reasonOf(e, limit));
    }
    ownFd_ = true;
}

// Copies the bytes and starts out as ended, so refill() returns at once and neither the descriptor
// nor the limit comes into play.
Source::Source(std::string_view bytes, std::string name)
    : name_(std::move(name)), limit_(kImportLimit), buffer_(bytes), end_(bytes.size()), ended_(true) {}

Source::~Source() {
    if (ownFd_) ::close(fd_);
}

bool Source::refill() {
    if (ended_) return false;
    // Called only when `at_` equals `end_`, so moving the block's length into `before_` leaves
    // consumed() unchanged.
    before_ += end_;
    at_ = end_ = 0;
    buffer_.resize(kBlock);
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // Standard input may have been left non-blocking by whatever feeds it.
            pollfd waiting{fd_, POLLIN, 0};
            ::poll(&waiting, 1, -1);
            continue;
        }
        if (n < 0) throw Failure("cannot read " + escaped(name_) + ": reading it failed");
        if (n == 0) {
            ended_ = true;
            return false;
        }
        end_ = static_cast<size_t>(n);
        // Counted as bytes arrive, since standard input has no size to check beforehand. Exactly
        // the limit passes; one byte more throws.
        if (before_ + end_ > limit_)
            throw Failure(escaped(name_) + " is over the " + sizeForPeople(limit_) +
                          " an import reads; nothing was imported");
        return true;
    }
}

Source::Stops Source::stopsOf(std::string_view bytes) {
    Stops stops{};
    for (char c : bytes)
        stops[static_cast<unsigned char>(c)] = true;
    return stops;
}

// True means a stop byte or the end of the input, which a caller tells apart with peek(). With
// `most` 5 and 8 bytes before the stop, 5 are taken, the result is false and 3 remain. Newlines
// passed here are not counted, so line numbers hold only if '\n' is a stop byte.
bool Source::takeUntil(const Stops& stops, std::string& out, size_t most) {
    for (;;) {
        if (at_ == end_ && !refill()) return true;
        size_t stop = at_;
        while (stop < end_ && !stops[static_cast<unsigned char>(buffer_[stop])])
            ++stop;
        const size_t count = stop - at_;
        if (count > most) {
            out.append(buffer_, at_, most);
            at_ += most;
            return false;
        }
        out.append(buffer_, at_, count);
        most -= count;
        at_ = stop;
        if (stop < end_) return true;
    }
}

// May give fewer than `most` at the end of a block with more input to follow, so callers wanting
// an exact count must loop.
size_t Source::take(std::string& out, size_t most) {
    if (at_ == end_ && !refill()) return 0;
    const size_t count = std::min(most, end_ - at_);
    out.append(buffer_, at_, count);
    at_ += count;
    return count;
}

} // namespace kivak::command
