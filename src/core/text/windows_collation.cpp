#include "core/text/windows_collation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/text/text.h"

namespace kivak::text {

namespace {

#include "core/text/windows_collation_table.inc"

// The scripts whose characters the key treats apart; every other script's weights go in as they are.
constexpr uint8_t kUnsortable = 0, kNonspaceMark = 1, kExpansion = 2, kEastAsiaSpecial = 3, kPunctuation = 6,
                  kKana = 0x22, kPrivateUseFirst = 0xA9, kPrivateUseLast = 0xAF;
// The extra weights of a full-size, plain, hiragana, full-width kana: left off at the end of their lists.
constexpr std::array<uint8_t, 4> kExtraIgnored{0xC6, 0x03, 0xE4, 0xC5};
constexpr uint8_t kFullSize = 0x02, kHiragana = 0x20, kFullWidth = 0x01;

struct Weights {
    uint8_t script, primary, diacritic, caseWeight;
};

constexpr Weights unpack(uint32_t packed) {
    return {static_cast<uint8_t>(packed >> 24), static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 8),
            static_cast<uint8_t>(packed)};
}

constexpr bool isPrivateUse(uint8_t script) {
    return script >= kPrivateUseFirst && script <= kPrivateUseLast;
}

// The next character's weights along a run (the generator's advance()).
constexpr uint32_t advance(uint32_t packed) {
    const Weights w = unpack(packed);
    if (isPrivateUse(w.script) && w.diacritic < 0xC5) return packed + (0x41u << 8);
    if (isPrivateUse(w.script)) packed = (packed & ~0xFF00u) | (2u << 8);
    return packed + (1u << 16);
}

constexpr size_t kTrailsPerLead = 0x100 - 0x40;
constexpr size_t kDenseSize = 256 + 60 * kTrailsPerLead;

constexpr size_t denseIndex(unsigned char lead, unsigned char trail) {
    const size_t leadIndex = lead <= 0x9F ? lead - 0x81u : lead - 0xE0u + 31u;
    return 256 + leadIndex * kTrailsPerLead + (trail - 0x40u);
}

// Every character's weights by its place, unpacked from the runs once: a lookup per character while keys are
// made. 0 stands for no character of the code page.
const std::vector<uint32_t>& denseWeights() {
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> dense(kDenseSize, 0);
        for (const auto& run : kCollationRuns) {
            uint32_t packed = run[1];
            for (size_t i = 0, start = run[0] >> 16; i < (run[0] & 0xFFFF); ++i, packed = advance(packed))
                dense[start + i] = packed;
        }
        return dense;
    }();
    return table;
}

// The platform reads a lead byte with a byte that makes no character after it (or nothing) as its default
// character, the katakana middle dot.
constexpr size_t kDefaultCharacter = denseIndex(0x81, 0x45);

void decode(std::string_view text, std::vector<uint32_t>& out) {
    const std::vector<uint32_t>& table = denseWeights();
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!isLeadByte(byte)) {
            out.push_back(table[byte]);
            continue;
        }
        uint32_t packed = 0;
        if (i + 1 < text.size()) {
            const auto trail = static_cast<unsigned char>(text[++i]);
            if (trail >= 0x40) packed = table[denseIndex(byte, trail)];
        }
        out.push_back(packed ? packed : table[kDefaultCharacter]);
    }
}

// One level of a key as it is made: written without a check per byte, into room made for the whole text.
class Level {
public:
    void reset(size_t room) {
        if (bytes_.size() < room) bytes_.resize(room);
        size_ = 0;
    }
    void push(uint8_t b) { bytes_[size_++] = static_cast<char>(b); }
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    void addToLast(uint8_t b) { bytes_[size_ - 1] = static_cast<char>(bytes_[size_ - 1] + b); }
    std::string_view view() const { return {bytes_.data(), size_}; }
    void dropTrailing(auto isDefault) {
        while (size_ > 0 && isDefault(static_cast<uint8_t>(bytes_[size_ - 1])))
            --size_;
    }

private:
    std::string bytes_;
    size_t size_ = 0;
};

struct Levels {
    Level primary, diacritic, caseWeights, special;
    std::array<Level, 4> extra;

    // Each character gives at most two weights (an expansion), three primary bytes (the user-defined area) or
    // four special ones.
    void reset(size_t characters) {
        primary.reset(4 * characters);
        diacritic.reset(2 * characters);
        caseWeights.reset(2 * characters);
        special.reset(4 * characters);
        for (Level& e : extra)
            e.reset(characters);
    }

    void appendNormal(Weights w) {
        primary.push(w.script);
        primary.push(w.primary);
        if (isPrivateUse(w.script))
            primary.push(w.diacritic);
        else
            diacritic.push(w.diacritic);
        caseWeights.push(w.caseWeight);
    }
};

// A prolonged sound mark or an iteration mark (ー ゝ ゞ ヽ ヾ 々) weighs as the character before it: a kana's
// sound (the vowel, for the prolonged sound mark), with extra weights telling the mark; any other character
// whole. With nothing before it to repeat it sorts after every letter. False for that case.
bool appendEastAsian(const std::vector<uint32_t>& chars, size_t at, Weights w, Levels& levels) {
    uint8_t extra1 = 3, caseWeight = w.caseWeight;
    if (w.primary <= 1) {
        bool found = false;
        for (size_t pos = at; pos-- > 0 && !found;) {
            const Weights prev = unpack(chars[pos]);
            if (prev.script == kUnsortable || prev.script == kNonspaceMark) continue;
            if (prev.script == kExpansion) return false;
            if (prev.script != kEastAsiaSpecial) {
                levels.appendNormal({prev.script, prev.primary, prev.diacritic, 2});
                return true;
            }
            if (prev.primary <= 1) continue;
            caseWeight = prev.caseWeight;
            if (w.primary == 1) {
                caseWeight = static_cast<uint8_t>((caseWeight & ~kFullWidth) | (w.caseWeight & kFullWidth));
                extra1 = 5;
                w.primary = prev.primary & 0x87;
            } else {
                extra1 = 4;
                w.primary = prev.primary;
            }
            found = true;
        }
        if (!found) return false;
    }
    levels.extra[0].push(static_cast<uint8_t>(0xC4 | (caseWeight & kFullSize)));
    levels.extra[1].push(extra1);
    levels.extra[2].push(static_cast<uint8_t>(0xC4 | (caseWeight & kHiragana)));
    levels.extra[3].push(static_cast<uint8_t>(0xC4 | (caseWeight & kFullWidth)));
    levels.appendNormal({kKana, w.primary, w.diacritic, 2});
    return true;
}

void appendLevels(const std::vector<uint32_t>& chars, Levels& levels) {
    for (size_t i = 0; i < chars.size(); ++i) {
        const Weights w = unpack(chars[i]);
        switch (w.script) {
        case kUnsortable:
            break;
        case kNonspaceMark:
            // A separate voiced mark adds its weight to the character before it.
            if (levels.diacritic.empty())
                levels.diacritic.push(w.diacritic);
            else
                levels.diacritic.addToLast(w.diacritic);
            break;
        case kExpansion:
            for (size_t k = 0; k < w.diacritic; ++k)
                levels.appendNormal(unpack(kCollationExpansions[w.primary + k]));
            break;
        case kPunctuation: {
            // The word sort: a hyphen or an apostrophe counts only by where it stands, after everything else.
            const auto position = static_cast<uint16_t>(-static_cast<int>(levels.primary.size() / 2) - 1);
            levels.special.push(static_cast<uint8_t>(position >> 8));
            levels.special.push(static_cast<uint8_t>(position & 0xFF));
            levels.special.push(w.primary);
            levels.special.push(static_cast<uint8_t>(w.caseWeight | (w.diacritic << 3)));
            break;
        }
        case kEastAsiaSpecial:
            if (!appendEastAsian(chars, i, w, levels)) {
                levels.primary.push(0xFF);
                levels.primary.push(0xFF);
            }
            break;
        default:
            levels.appendNormal(w);
        }
    }
}

struct Scratch {
    std::vector<uint32_t> chars;
    Levels levels;
};

// Two of them, for the two texts of a comparison.
Scratch& scratch(size_t which) {
    thread_local std::array<Scratch, 2> s;
    return s[which];
}

void makeLevels(std::string_view cp932, Scratch& s) {
    decode(cp932, s.chars);
    s.levels.reset(s.chars.size());
    appendLevels(s.chars, s.levels);
}

void appendKey(Levels& levels, std::string& key) {
    levels.diacritic.dropTrailing([](uint8_t b) { return b <= 2; });
    levels.caseWeights.dropTrailing([](uint8_t b) { return b <= 2; });
    key += levels.primary.view();
    key += '\x01';
    key += levels.diacritic.view();
    key += '\x01';
    key += levels.caseWeights.view();
    key += '\x01';
    if (!levels.extra[2].empty()) {
        static constexpr char kEnds[] = {'\xFF', '\x02', '\xFF', '\xFF'};
        for (size_t i = 0; i < 4; ++i) {
            levels.extra[i].dropTrailing([i](uint8_t b) { return b == kExtraIgnored[i]; });
            key += levels.extra[i].view();
            key += kEnds[i];
        }
    }
    key += '\x01';
    key += levels.special.view();
}

} // namespace

void appendWindowsSortKey(std::string_view cp932, std::string& key) {
    Scratch& s = scratch(0);
    makeLevels(cp932, s);
    appendKey(s.levels, key);
}

int compareWindows(std::string_view a, std::string_view b) {
    if (a == b) return 0;
    Scratch &first = scratch(0), &second = scratch(1);
    makeLevels(a, first);
    makeLevels(b, second);
    // Most texts differ in their letters: where neither's letters run out first, that decides.
    const std::string_view x = first.levels.primary.view(), y = second.levels.primary.view();
    const auto [atX, atY] = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
    if (atX != x.end() && atY != y.end()) return static_cast<uint8_t>(*atX) < static_cast<uint8_t>(*atY) ? -1 : 1;
    thread_local std::string firstKey, secondKey;
    firstKey.clear();
    secondKey.clear();
    appendKey(first.levels, firstKey);
    appendKey(second.levels, secondKey);
    const int order = firstKey.compare(secondKey);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int compareText(std::string_view a, std::string_view b) {
    return compareWindows(a, b);
}

std::string sortKey(std::string_view cp932) {
    std::string key;
    appendWindowsSortKey(cp932, key);
    return key;
}

bool inOrder(size_t count, const std::function<std::string_view(size_t)>& textAt) {
    std::string previous, current;
    std::string_view previousText;
    for (size_t i = 0; i < count; ++i) {
        const std::string_view text = textAt(i);
        if (i > 0 && text == previousText) continue;
        previousText = text;
        current.clear();
        appendWindowsSortKey(text, current);
        if (i > 0 && previous > current) return false;
        previous.swap(current);
    }
    return true;
}

SortKeys::SortKeys(const std::vector<std::string_view>& cp932Texts) {
    constexpr size_t kBlockBytes = size_t{1} << 18;
    spans_.reserve(cp932Texts.size());
    std::string key;
    for (std::string_view text : cp932Texts) {
        key.clear();
        appendWindowsSortKey(text, key);
        if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < key.size())
            blocks_.emplace_back().reserve(std::max(kBlockBytes, key.size()));
        std::string& block = blocks_.back();
        spans_.push_back({static_cast<uint32_t>(blocks_.size() - 1), static_cast<uint32_t>(block.size()),
                          static_cast<uint32_t>(key.size())});
        block += key;
    }
}

std::string_view SortKeys::operator[](size_t i) const {
    const Span& span = spans_[i];
    return std::string_view(blocks_[span.block]).substr(span.begin, span.size);
}

} // namespace kivak::text
