#include "csv.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kivak::command::csv {

void appendField(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void appendRecord(std::string& out, const std::vector<std::string_view>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        appendField(out, fields[i]);
    }
    out += '\n';
}

namespace {

// Where the unquoted field from `i` ends: at a comma or a line end, or at the end of the text. Sixteen bytes at a
// time where the processor compares so many at once, else eight, as a receipt of a million rows is mostly such
// fields.
size_t fieldEnd(std::string_view text, size_t i) {
#ifdef __SSE2__
    const __m128i comma = _mm_set1_epi8(','), lineFeed = _mm_set1_epi8('\n'), carriageReturn = _mm_set1_epi8('\r');
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, lineFeed)),
                                           _mm_cmpeq_epi8(bytes, carriageReturn));
        if (const int mask = _mm_movemask_epi8(stops))
            return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#else
    // The first stop byte of a word, from the bits that mark them: a marked byte may mark the one after it as well,
    // never one before.
    static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    auto bytesOf = [](uint64_t word, uint8_t byte) {
        const uint64_t v = word ^ (kOnes * byte);
        return (v - kOnes) & ~v & kHigh;
    };
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (const uint64_t stops = bytesOf(word, ',') | bytesOf(word, '\n') | bytesOf(word, '\r'))
            return i + static_cast<size_t>(std::countr_zero(stops)) / 8;
    }
#endif
    while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
        ++i;
    return i;
}

} // namespace

bool readRecord(std::string_view text, size_t& at, size_t& line, Record& record, size_t mostFields) {
    if (at >= text.size()) return false;
    // The fields of the record before are let go, their room kept: most records are short and many.
    record.fields.clear();
    record.unquotedCount = 0;
    record.line = line;
    auto fault = [](size_t where, const std::string& what) {
        return Failure("line " + std::to_string(where) + ": " + what, Failure::Kind::BadData);
    };
    auto tooLong = [&] {
        return fault(record.line, "a field longer than " + std::to_string(kLongestField / 1024) +
                                      " KiB (is this a CSV file of foods?)");
    };
    auto endOfLine = [&](size_t i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        return i + 1;
    };
    size_t i = at;
    for (;;) {
        std::string_view field;
        if (i < text.size() && text[i] == '"') {
            ++i;
            // Put together only once a doubled quote makes the field differ from the text.
            std::string* joined = nullptr;
            for (;;) {
                const size_t length = joined ? joined->size() : 0;
                const size_t stop = text.find('"', i);
                if (stop == std::string_view::npos) {
                    // Each byte still to come is at least half a byte of the field (a quote in it is written
                    // twice): past that, no more of the text could make the field short enough.
                    if (length + (text.size() - i) / 2 > kLongestField) throw tooLong();
                    throw Unclosed("line " + std::to_string(record.line) + ": a quote is never closed");
                }
                const std::string_view piece = text.substr(i, stop - i);
                if (length + piece.size() > kLongestField) throw tooLong();
                line += static_cast<size_t>(std::count(piece.begin(), piece.end(), '\n'));
                i = stop + 1;
                const bool doubled = i < text.size() && text[i] == '"';
                if (!joined && !doubled) {
                    field = piece;
                    break;
                }
                if (!joined) {
                    if (record.unquotedCount == record.unquoted.size()) record.unquoted.emplace_back();
                    joined = &record.unquoted[record.unquotedCount++];
                    joined->clear();
                }
                joined->append(piece);
                if (!doubled) break;
                *joined += '"';
                ++i;
            }
            if (joined) field = *joined;
            if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
                throw fault(line, "text straight after a closing quote (a quote inside a field is written twice)");
        } else {
            const size_t stop = fieldEnd(text, i);
            if (stop - i > kLongestField) throw tooLong();
            field = text.substr(i, stop - i);
            i = stop;
        }
        record.fields.push_back(field);
        if (i >= text.size()) {
            at = i;
            ++line;
            return true;
        }
        if (text[i] == ',') {
            ++i;
            if (record.fields.size() >= mostFields)
                throw fault(record.line, "more than " + std::to_string(mostFields) + " fields in a row");
            continue;
        }
        at = endOfLine(i);
        ++line;
        return true;
    }
}

} // namespace kivak::command::csv
