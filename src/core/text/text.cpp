#include "core/text/text.h"

#include <algorithm>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucol.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

namespace kivak::text {

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr openCp932() {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open("windows-31j", &status));
    if (U_FAILURE(status)) std::abort();
    return c;
}

// ICU's own callbacks let a default-ignorable character (U+FEFF, U+200B, a variation selector...) that the table
// cannot hold vanish without a word; here every character the table cannot hold is one.
void substituteEveryUnheld(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32,
                           UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) return;
    *status = U_ZERO_ERROR;
    ucnv_cbFromUWriteSub(args, 0, status);
}

void stopAtEveryUnheld(const void*, UConverterFromUnicodeArgs*, const UChar*, int32_t, UChar32,
                       UConverterCallbackReason, UErrorCode*) {
    // The error stands, and the conversion stops.
}

// One converter for the whole run; the program has one thread, tests and tools may have more. Never closed: a save
// from an exit handler (the display gone) runs after the destructors of statics made later than the handler, and
// would convert with a converter already freed.
UConverter* cp932() {
    static UConverter* const converter = [] {
        ConverterPtr c = openCp932();
        // An unencodable character becomes "?", as the ANSI conversion gives it.
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setSubstChars(c.get(), "?", 1, &status);
        ucnv_setFromUCallBack(c.get(), substituteEveryUnheld, nullptr, nullptr, nullptr, &status);
        if (U_FAILURE(status)) std::abort();
        return c.release();
    }();
    return converter;
}

// The same table, but a character it cannot hold stops the conversion instead of becoming "?"; never closed either.
UConverter* strictCp932() {
    static UConverter* const converter = [] {
        ConverterPtr c = openCp932();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setFromUCallBack(c.get(), stopAtEveryUnheld, nullptr, nullptr, nullptr, &status);
        if (U_FAILURE(status)) std::abort();
        return c.release();
    }();
    return converter;
}

// Input methods on Linux type these signs as the JIS tables map them; code page 932 holds the same signs
// at the code points Microsoft's table gives them. Anything else stays as it is.
char16_t microsoftSign(char16_t c) {
    switch (c) {
    // ICU's table moves three control characters about, where code page 932 keeps every ASCII byte as it is:
    // handed over as the characters ICU takes for those bytes.
    case u'\u001A':
        return u'\u001C';
    case u'\u001C':
        return u'\u007F';
    case u'\u007F':
        return u'\u001A';
    case u'\u301C': // WAVE DASH -> FULLWIDTH TILDE
        return u'\uFF5E';
    case u'\u2016': // DOUBLE VERTICAL LINE -> PARALLEL TO
        return u'\u2225';
    case u'\u2212': // MINUS SIGN -> FULLWIDTH HYPHEN-MINUS
        return u'\uFF0D';
    case u'\u00A2': // CENT SIGN -> FULLWIDTH CENT SIGN
        return u'\uFFE0';
    case u'\u00A3': // POUND SIGN -> FULLWIDTH POUND SIGN
        return u'\uFFE1';
    case u'\u00AC': // NOT SIGN -> FULLWIDTH NOT SIGN
        return u'\uFFE2';
    case u'\u2014': // EM DASH -> HORIZONTAL BAR
        return u'\u2015';
    case u'\u00A6': // BROKEN BAR -> FULLWIDTH BROKEN BAR
        return u'\uFFE4';
    // The single-byte yen sign and overline of JIS X 0201 are a backslash and a tilde in code page 932;
    // their double-byte forms keep the sign the user typed.
    case u'\u00A5': // YEN SIGN -> FULLWIDTH YEN SIGN
        return u'\uFFE5';
    case u'\u203E': // OVERLINE -> FULLWIDTH MACRON
        return u'\uFFE3';
    default:
        return c;
    }
}

std::u16string withMicrosoftSigns(std::u16string_view chars) {
    std::u16string out(chars);
    for (char16_t& c : out)
        c = microsoftSign(c);
    return out;
}

// The caller holds the converter's lock. False when the converter stopped at a character it cannot hold.
bool convertFromUtf16(UConverter* c, std::u16string_view chars, std::string& out) {
    ucnv_resetFromUnicode(c);
    out.assign(chars.size() * 2 + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n =
        ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()), reinterpret_cast<const UChar*>(chars.data()),
                        static_cast<int32_t>(chars.size()), &status);
    out.resize(U_SUCCESS(status) ? static_cast<size_t>(n) : 0);
    return U_SUCCESS(status);
}

std::mutex& converterMutex() {
    static std::mutex m;
    return m;
}

// The caller holds the converter's lock.
void convertToUtf16(std::string_view bytes, std::u16string& out) {
    if (bytes.empty()) {
        out.clear();
        return;
    }
    UConverter* c = cp932();
    ucnv_resetToUnicode(c);
    out.resize(bytes.size() + 1);
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(c, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), bytes.data(),
                              static_cast<int32_t>(bytes.size()), &status);
    out.resize(U_SUCCESS(status) ? static_cast<size_t>(n) : 0);
    // Back from ICU's places for the three control characters it moves (see microsoftSign).
    for (char16_t& ch : out) {
        if (ch == u'\u001C')
            ch = u'\u001A';
        else if (ch == u'\u007F')
            ch = u'\u001C';
        else if (ch == u'\u001A')
            ch = u'\u007F';
    }
}

// The caller holds the converter's lock. Held means the bytes read back as the characters given (as ICU takes
// them, see microsoftSign): a table that took a character only one way would change the text unseen.
bool convertsBackTheSame(std::u16string_view mapped, std::string& out) {
    if (!convertFromUtf16(strictCp932(), mapped, out)) return false;
    std::u16string back;
    convertToUtf16(out, back);
    if (back.size() != mapped.size()) return false;
    for (size_t i = 0; i < back.size(); ++i)
        if (microsoftSign(back[i]) != mapped[i]) return false;
    return true;
}

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

// "ja_JP.UTF-8@mod" -> "ja_JP"; the C and POSIX locales have no language, so they get ICU's root order.
std::string icuNameOfPosixLocale(const char* posixName) {
    std::string name = posixName ? posixName : "";
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX") return {};
    return name;
}

std::string userCollationLocale() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) return icuNameOfPosixLocale(value);
    return {};
}

CollatorPtr openCollator(const std::string& icuLocaleName) {
    UErrorCode status = U_ZERO_ERROR;
    CollatorPtr c(ucol_open(icuLocaleName.c_str(), &status));
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        c.reset(ucol_open("", &status));
        if (U_FAILURE(status)) std::abort();
    }
    // The comparison must tell case, width and kana type apart. Case is tertiary everywhere; the Japanese
    // tailoring puts hiragana against katakana on the quaternary level and leaves full against half width
    // to the identical level. Texts that are still equal then are the same characters.
    ucol_setStrength(c.get(), UCOL_IDENTICAL);
    status = U_ZERO_ERROR;
    ucol_setAttribute(c.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    return c;
}

std::mutex& collatorMutex() {
    static std::mutex m;
    return m;
}

// Never destroyed, as the converters are never closed: an exit handler's save compares setting names with it.
CollatorPtr& collatorSlot() {
    static CollatorPtr& collator = *new CollatorPtr;
    return collator;
}

const UCollator* collator() {
    std::lock_guard lock(collatorMutex());
    CollatorPtr& slot = collatorSlot();
    if (!slot) slot = openCollator(userCollationLocale());
    return slot.get();
}

std::u16string foldCase(std::u16string s) {
    if (s.empty()) return s;
    std::u16string out(s.size() * 3, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                              reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()),
                              U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) return s;
    out.resize(static_cast<size_t>(n));
    return out;
}

int collate(const std::u16string& a, const std::u16string& b) {
    UCollationResult r =
        ucol_strcoll(collator(), reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                     reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()));
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

// A word sort, as names are sorted: hyphens and apostrophes count only once the rest is equal, so "co-op"
// stands next to "coop" and "-x" next to "x". Other punctuation keeps its place: "1/5/2003" sorts before
// "10/1/2002". (ICU's "shifted" handling would set every punctuation mark and blank aside.) Among texts
// equal without those signs, each character gives a mark: a sign sorts before anything else, and a text that
// ends sorts before one that goes on, so "co-op" comes before "coop" and "" before "-----".
constexpr char16_t kSetAsideInWordSort[] = {u'\'', u'-', u'\u2010', u'\uFF07', u'\uFF0D'};

struct WordSortParts {
    std::u16string letters; // the text without the signs set aside
    std::string marks;
};

WordSortParts wordSortParts(const std::u16string& text) {
    constexpr char kOther = '\x7F';
    WordSortParts parts;
    parts.letters.reserve(text.size());
    parts.marks.reserve(text.size());
    for (char16_t c : text) {
        const auto* sign = std::find(std::begin(kSetAsideInWordSort), std::end(kSetAsideInWordSort), c);
        if (sign == std::end(kSetAsideInWordSort)) {
            parts.letters += c;
            parts.marks += kOther;
        } else {
            // Each sign its own mark, so that an apostrophe and a hyphen still differ.
            parts.marks += static_cast<char>(1 + (sign - std::begin(kSetAsideInWordSort)));
        }
    }
    return parts;
}

int compareWide(const std::u16string& a, const std::u16string& b) {
    const WordSortParts first = wordSortParts(a), second = wordSortParts(b);
    if (const int r = collate(first.letters, second.letters); r != 0) return r;
    const int r = first.marks.compare(second.marks);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

} // namespace

bool sameTextIgnoringCase(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Converting a long text only to find it differs would cost as much as the text is long.
    if (a.size() > longestTextSameIgnoringCase(b.size()) || b.size() > longestTextSameIgnoringCase(a.size()))
        return false;
    // Folding first ignores case alone: width and kana type still count, as they do for the case-sensitive
    // comparison.
    return compareWide(foldCase(cp932ToUtf16(a)), foldCase(cp932ToUtf16(b))) == 0;
}

void setCollationLocale(const std::string& icuLocaleName) {
    CollatorPtr c =
        openCollator(icuLocaleName.empty() ? userCollationLocale() : icuNameOfPosixLocale(icuLocaleName.c_str()));
    std::lock_guard lock(collatorMutex());
    collatorSlot() = std::move(c);
}

std::u16string cp932ToUtf16(std::string_view bytes) {
    std::u16string out;
    if (bytes.empty()) return out;
    std::lock_guard lock(converterMutex());
    convertToUtf16(bytes, out);
    return out;
}

std::string utf16ToCp932(std::u16string_view chars) {
    if (chars.empty()) return {};
    const std::u16string mapped = withMicrosoftSigns(chars);
    std::string out;
    std::lock_guard lock(converterMutex());
    convertFromUtf16(cp932(), mapped, out);
    return out;
}

bool cp932CanHold(std::u16string_view chars) {
    const std::u16string mapped = withMicrosoftSigns(chars);
    std::string out;
    std::lock_guard lock(converterMutex());
    return convertsBackTheSame(mapped, out);
}

bool utf8ToCp932Exactly(std::string_view utf8, std::string& out) {
    out.clear();
    if (utf8.empty()) return true;
    std::u16string wide(utf8.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(wide.data()), static_cast<int32_t>(wide.size()), &length, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status)) return false;
    wide.resize(static_cast<size_t>(length));
    const std::u16string mapped = withMicrosoftSigns(wide);
    std::lock_guard lock(converterMutex());
    if (convertsBackTheSame(mapped, out)) return true;
    out.clear();
    return false;
}

std::u16string utf8ToUtf16(std::string_view utf8) {
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    return std::u16string(reinterpret_cast<const char16_t*>(s.getBuffer()), static_cast<size_t>(s.length()));
}

std::string toCp932(std::string_view utf8) {
    return utf16ToCp932(utf8ToUtf16(utf8));
}

std::string fromCp932(std::string_view cp932Bytes) {
    std::u16string wide = cp932ToUtf16(cp932Bytes);
    icu::UnicodeString s(reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()));
    std::string out;
    s.toUTF8String(out);
    return out;
}

} // namespace kivak::text
