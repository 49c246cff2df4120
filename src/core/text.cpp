/*
 * Converts text between CP932, UTF-16 and UTF-8 with ICU. UTF-16 is the middle step: toCp932 and
 * fromCp932 change between UTF-8 and UTF-16 themselves and leave the CP932 side to the other two
 * functions. Those share one converter, which carries state, and hold the mutex for the whole
 * conversion.
 */
#include "core/text.h"

#include <memory>
#include <mutex>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

namespace kivak::text {

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

// One converter for the whole run; the program has one thread, tests and tools may have more.
UConverter* cp932() {
    static std::unique_ptr<UConverter, ConverterCloser> converter = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UConverter, ConverterCloser> c(ucnv_open("windows-31j", &status));
        if (U_FAILURE(status)) std::abort();
        // An unencodable character becomes "?", as the ANSI conversion gives it.
        status = U_ZERO_ERROR;
        ucnv_setSubstChars(c.get(), "?", 1, &status);
        return c;
    }();
    return converter.get();
}

// The mutex is not recursive: a function that holds it must not call cp932ToUtf16 or utf16ToCp932.
std::mutex& converterMutex() {
    static std::mutex m;
    return m;
}

} // namespace

std::u16string cp932ToUtf16(std::string_view bytes) {
    if (bytes.empty()) return {};
    std::lock_guard lock(converterMutex());
    UConverter* c = cp932();
    ucnv_resetToUnicode(c);
    // A CP932 byte gives at most one UTF-16 unit, and one more place is left for the terminator.
    std::u16string out(bytes.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(c, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), bytes.data(),
                              static_cast<int32_t>(bytes.size()), &status);
    // A failed conversion gives an empty text, just as empty input does.
    out.resize(U_SUCCESS(status) ? static_cast<size_t>(n) : 0);
    return out;
}

std::string utf16ToCp932(std::u16string_view chars) {
    if (chars.empty()) return {};
    std::lock_guard lock(converterMutex());
    UConverter* c = cp932();
    ucnv_resetFromUnicode(c);
    // A UTF-16 unit takes at most two CP932 bytes: three units need room for 6 + 1.
    std::string out(chars.size() * 2 + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n =
        ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()), reinterpret_cast<const UChar*>(chars.data()),
                        static_cast<int32_t>(chars.size()), &status);
    out.resize(U_SUCCESS(status) ? static_cast<size_t>(n) : 0);
    return out;
}

std::string toCp932(std::string_view utf8) {
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    return utf16ToCp932(std::u16string_view(reinterpret_cast<const char16_t*>(s.getBuffer()), s.length()));
}

std::string fromCp932(std::string_view cp932Bytes) {
    std::u16string wide = cp932ToUtf16(cp932Bytes);
    icu::UnicodeString s(reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()));
    std::string out;
    s.toUTF8String(out);
    return out;
}

} // namespace kivak::text
