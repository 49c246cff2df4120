#pragma once
// Reading little-endian values out of bytes that came from outside. Every read checks what is left before it
// touches memory, so a short or lying input ends in the reader's own failure message and never reads past
// the end; counts and sizes are checked against the bytes they claim before anything is allocated for them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/text/error.h"

namespace kivak {

class ByteCursor {
public:
    // `failure` is what this cursor throws for anything it rejects.
    ByteCursor(std::string_view bytes, ErrorCode failure) : bytes_(bytes), failure_(failure) {}

    size_t position() const { return position_; }
    size_t remaining() const { return bytes_.size() - position_; }
    bool atEnd() const { return position_ == bytes_.size(); }

    // Throws the program's Error with the failure code; out of line, so that the reads stay small.
    [[noreturn]] void fail() const;
    void require(bool condition) const {
        if (!condition) fail();
    }

    uint8_t peek() const {
        require(remaining() >= 1);
        return static_cast<uint8_t>(bytes_[position_]);
    }

    template <class T> T read() {
        static_assert(std::is_integral_v<T>);
        using Unsigned = std::make_unsigned_t<T>;
        require(remaining() >= sizeof(T));
        Unsigned value = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            value |=
                static_cast<Unsigned>(static_cast<Unsigned>(static_cast<uint8_t>(bytes_[position_ + i])) << (8 * i));
        position_ += sizeof(T);
        return static_cast<T>(value);
    }

    std::string_view take(size_t count) {
        require(count <= remaining());
        std::string_view result = bytes_.substr(position_, count);
        position_ += count;
        return result;
    }
    void skip(size_t count) { take(count); }

    // One length byte, then that many bytes.
    std::string_view shortString() { return take(read<uint8_t>()); }

    // A count read from the input: it must not be negative, and that many items of at least `minItemSize`
    // bytes each must fit in what is left. Returns it as a size that is safe to reserve.
    size_t count(int64_t claimed, size_t minItemSize = 1) const {
        require(claimed >= 0 && static_cast<uint64_t>(claimed) <= remaining() / minItemSize);
        return static_cast<size_t>(claimed);
    }

private:
    std::string_view bytes_;
    size_t position_ = 0;
    ErrorCode failure_;
};

template <class T> void appendLittleEndian(std::string& out, T value) {
    static_assert(std::is_integral_v<T>);
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

} // namespace kivak
