#pragma once
// A text of bytes held in 12 bytes: up to 11 bytes in place, a longer one on the heap. A food holds four texts and a
// store may hold millions of foods, nearly all of whose texts are short (a date, "-----", an empty memo, a short
// name); a std::string takes 32 bytes for each of them.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

namespace kivak {

class SmallText {
public:
    static constexpr size_t kInPlace = 11;

    SmallText() noexcept = default;
    SmallText(std::string_view text) { set(text); } // implicit, as texts are given to a food as strings
    SmallText(const std::string& text) : SmallText(std::string_view(text)) {}
    SmallText(const char* text) : SmallText(std::string_view(text)) {}
    SmallText(const SmallText& other) {
        if (other.inPlace())
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        else
            set(other.view());
    }
    SmallText(SmallText&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.bytes_[kTag] = 0;
    }
    SmallText& operator=(const SmallText& other) {
        if (this == &other) return *this;
        if (other.inPlace()) {
            release();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        } else {
            assign(other.view());
        }
        return *this;
    }
    SmallText& operator=(SmallText&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.bytes_[kTag] = 0;
        }
        return *this;
    }
    SmallText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }
    SmallText& operator=(const std::string& text) { return *this = std::string_view(text); }
    SmallText& operator=(const char* text) { return *this = std::string_view(text); }
    ~SmallText() { release(); }
    void assign(std::string_view text) {
        // The text given may be this one's own, or a part of it: it is copied before this one lets go.
        SmallText copy(text);
        release();
        std::memcpy(bytes_, copy.bytes_, sizeof bytes_);
        copy.bytes_[kTag] = 0;
    }
    void assign(const char* bytes, size_t size) { assign(std::string_view(bytes, size)); }

    size_t size() const noexcept {
        const auto tag = uint8_t(bytes_[kTag]);
        if (tag <= kInPlace) return tag;
        if (tag == kOnHeap)
            return size_t(uint8_t(bytes_[8])) | size_t(uint8_t(bytes_[9])) << 8 | size_t(uint8_t(bytes_[10])) << 16;
        size_t size;
        std::memcpy(&size, heap(), sizeof size);
        return size;
    }
    bool empty() const noexcept { return bytes_[kTag] == 0; }
    const char* data() const noexcept {
        const auto tag = uint8_t(bytes_[kTag]);
        if (tag <= kInPlace) return bytes_;
        return tag == kOnHeap ? heap() : heap() + sizeof(size_t);
    }
    std::string_view view() const noexcept { return {data(), size()}; }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }

    friend bool operator==(const SmallText& a, const SmallText& b) noexcept { return a.view() == b.view(); }
    friend std::strong_ordering operator<=>(const SmallText& a, const SmallText& b) noexcept {
        return a.view() <=> b.view();
    }
    // Any other text compares as its bytes; a template, so that a std::string or a literal needs no conversion that
    // would make the comparison ambiguous.
    template <class Text>
    requires(!std::is_same_v<Text, SmallText> && std::is_convertible_v<const Text&, std::string_view>) friend bool
    operator==(const SmallText& a, const Text& b) noexcept {
        return a.view() == std::string_view(b);
    }
    template <class Text>
    requires(!std::is_same_v<Text, SmallText> &&
             std::is_convertible_v<const Text&, std::string_view>) friend std::strong_ordering
    operator<=>(const SmallText& a, const Text& b) noexcept {
        return a.view() <=> std::string_view(b);
    }

private:
    static constexpr size_t kTag = 11;
    // Tags above kInPlace: on the heap with the size in bytes 8 to 10, or (for 16 MiB and more) ahead of the bytes.
    static constexpr uint8_t kOnHeap = 0xFE;
    static constexpr uint8_t kOnHeapSized = 0xFF;
    static constexpr size_t kLargestSizeInPlace = (size_t(1) << 24) - 1;

    bool inPlace() const noexcept { return uint8_t(bytes_[kTag]) <= kInPlace; }
    char* heap() const noexcept {
        char* bytes;
        std::memcpy(&bytes, bytes_, sizeof bytes);
        return bytes;
    }
    void set(std::string_view text) {
        if (text.size() > kInPlace) return setOnHeap(text);
        copyInPlace(bytes_, text.data(), text.size());
        bytes_[kTag] = char(text.size());
    }
    void setOnHeap(std::string_view text);
    // Fixed-size copies that overlap, which the compiler makes moves of: millions of foods are read a text at a time,
    // and a call to memcpy for each of their few bytes would cost more than the copy.
    static void copyInPlace(char* to, const char* from, size_t size) noexcept {
        if (size >= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + size - 8, from + size - 8, 8);
        } else if (size >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + size - 4, from + size - 4, 4);
        } else if (size > 0) {
            to[0] = from[0];
            to[size / 2] = from[size / 2];
            to[size - 1] = from[size - 1];
        }
    }
    void release() noexcept {
        if (!inPlace()) delete[] heap();
    }

    char bytes_[12]{}; // all of them set, so that a copy of the bytes never reads one unset
};

static_assert(sizeof(SmallText) == 12);

std::ostream& operator<<(std::ostream& out, const SmallText& text);

} // namespace kivak
