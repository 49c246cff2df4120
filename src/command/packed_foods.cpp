// The foods a CSV import adds, packed while they are checked: see PackedFoods.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <vector>

#include "core/model/foods.h"
#include "core/text/text.h"
#include "import_csv.h"

namespace kivak::command {

namespace {

// A packed food: the lengths of the name and the memo (each at most 255 bytes), whether its dates follow, both dates
// as whole days (or, for one that is not, where it is among the exact ones) unless they are the food before's in
// the same block, then the texts' bytes. A receipt's rows mostly share their dates, and a food of one letter then
// takes four bytes.
constexpr size_t kPackedBlock = size_t{2} << 20;
constexpr size_t kPackedHead = 3;
constexpr size_t kPackedDates = 2 * sizeof(int32_t);

} // namespace

int32_t PackedFoods::pack(DateValue date) {
    // Dates read from a file are whole days, or -1 for none; today, for an empty purchase date, may not be, and is
    // kept once.
    if (date == std::trunc(date) && date >= -1.0 && date <= INT32_MAX) return static_cast<int32_t>(date);
    if (exact_.empty() || exact_.back() != date) exact_.push_back(date);
    return -2 - static_cast<int32_t>(exact_.size() - 1);
}

DateValue PackedFoods::unpack(int32_t packed) const {
    return packed >= -1 ? static_cast<DateValue>(packed) : exact_[static_cast<size_t>(-2 - int64_t{packed})];
}

void PackedFoods::push_back(const FoodFields& food) {
    if (food.name.size() > 0xFF || food.memo.size() > 0xFF) throw std::length_error("a food's text is too long");
    if (exact_.size() >= INT32_MAX - 2) throw std::length_error("too many foods");
    const int32_t dates[2] = {pack(food.purchase), pack(food.bestBefore)};
    const size_t most = kPackedHead + kPackedDates + food.name.size() + food.memo.size();
    if (blocks_.empty() || blocks_.back().used + most > kPackedBlock) {
        // Whole huge pages where the system gives them, once there are more foods than a block holds: a page fault
        // for every 4 KiB of millions of foods costs more than reading them, and a receipt of a few takes a few.
        Block block;
        block.bytes.reset(static_cast<char*>(std::aligned_alloc(kPackedBlock, kPackedBlock)));
        if (!block.bytes) throw std::bad_alloc();
        if (!blocks_.empty()) ::madvise(block.bytes.get(), kPackedBlock, MADV_HUGEPAGE);
        blocks_.push_back(std::move(block));
        lastDatesHere_ = false;
    }
    Block& block = blocks_.back();
    char* out = block.bytes.get() + block.used;
    const bool withDates = !lastDatesHere_ || std::memcmp(dates, lastDates_, sizeof dates) != 0;
    out[0] = static_cast<char>(food.name.size());
    out[1] = static_cast<char>(food.memo.size());
    out[2] = withDates ? 1 : 0;
    char* texts = out + kPackedHead;
    if (withDates) {
        std::memcpy(texts, dates, sizeof dates);
        std::memcpy(lastDates_, dates, sizeof dates);
        lastDatesHere_ = true;
        texts += kPackedDates;
    }
    std::memcpy(texts, food.name.data(), food.name.size());
    std::memcpy(texts + food.name.size(), food.memo.data(), food.memo.size());
    block.used = static_cast<size_t>(texts + food.name.size() + food.memo.size() - block.bytes.get());
    ++count_;
}

void PackedFoods::cutBackTo(const Mark& mark) {
    blocks_.resize(mark.blocks);
    if (!blocks_.empty()) blocks_.back().used = mark.used;
    exact_.resize(mark.exact);
    count_ = mark.count;
    // The food before the mark may not be the one whose dates were kept last: the next gives its own.
    lastDatesHere_ = false;
}

namespace {

constexpr uint32_t kMarkEvery = 8;

Food foodOf(FoodFields fields, const DateContext& written) {
    std::vector<Food> one;
    foods::addFood(one, -1, std::move(fields), written);
    return std::move(one.back());
}

} // namespace

FoodsByName::FoodsByName(const FoodWalk& stored, const PackedFoods& added, const DateContext& written)
    : stored_(stored), written_(written) {
    if (added.size() > UINT32_MAX) throw std::length_error("too many foods");
    const auto count = static_cast<uint32_t>(added.size());
    marks_.reserve(count / kMarkEvery + 1);
    {
        // The names one after another, for their keys: the foods are made one at a time and let go.
        std::string names;
        std::vector<size_t> ends;
        ends.reserve(count);
        uint32_t i = 0;
        for (auto at = added.begin(); at != added.end(); ++at, ++i) {
            if (i % kMarkEvery == 0) marks_.push_back(at);
            names += foodOf(*at, written_).name;
            ends.push_back(names.size());
        }
        std::vector<std::string_view> texts;
        texts.reserve(count);
        for (uint32_t k = 0; k < count; ++k) {
            const size_t begin = k == 0 ? 0 : ends[k - 1];
            texts.push_back(std::string_view(names).substr(begin, ends[k] - begin));
        }
        ends = {};
        const text::SortKeys keys(texts);
        texts = {};
        order_.resize(count);
        for (uint32_t k = 0; k < count; ++k)
            order_[k] = k;
        std::stable_sort(order_.begin(), order_.end(), [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
        // Each added food goes after the stored foods whose names do not sort after its own.
        places_.resize(count);
        uint32_t k = 0;
        size_t walked = 0;
        stored_([&](Food&& food) {
            if (walked == UINT32_MAX) throw std::length_error("too many foods");
            if (k < count) {
                const std::string key = text::sortKey(food.name);
                for (; k < count && keys[order_[k]] < key; ++k)
                    places_[k] = static_cast<uint32_t>(walked);
            }
            ++walked;
        });
        for (; k < count; ++k)
            places_[k] = static_cast<uint32_t>(walked);
    }
}

Food FoodsByName::made(uint32_t index) const {
    auto at = marks_[index / kMarkEvery];
    for (uint32_t i = index % kMarkEvery; i > 0; --i)
        ++at;
    return foodOf(*at, written_);
}

void FoodsByName::operator()(const FoodSink& visit) const {
    size_t k = 0, from = 0;
    stored_([&](Food&& food) {
        for (; k < order_.size() && places_[k] <= from; ++k)
            visit(made(order_[k]));
        ++from;
        visit(std::move(food));
    });
    for (; k < order_.size(); ++k)
        visit(made(order_[k]));
}

FoodFields PackedFoods::const_iterator::operator*() const {
    const char* in = foods_->blocks_[block_].bytes.get() + at_;
    FoodFields food;
    int32_t dates[2];
    const char* texts = in + kPackedHead;
    if (in[2]) {
        std::memcpy(dates, texts, sizeof dates);
        texts += kPackedDates;
    } else {
        std::memcpy(dates, dates_, sizeof dates);
    }
    food.purchase = foods_->unpack(dates[0]);
    food.bestBefore = foods_->unpack(dates[1]);
    const auto nameSize = static_cast<unsigned char>(in[0]);
    const auto memoSize = static_cast<unsigned char>(in[1]);
    food.name.assign(texts, nameSize);
    food.memo.assign(texts + nameSize, memoSize);
    return food;
}

PackedFoods::const_iterator& PackedFoods::const_iterator::operator++() {
    const Block& block = foods_->blocks_[block_];
    const char* in = block.bytes.get() + at_;
    if (in[2]) std::memcpy(dates_, in + kPackedHead, sizeof dates_);
    at_ += kPackedHead + (in[2] ? kPackedDates : 0) + static_cast<unsigned char>(in[0]) +
           static_cast<unsigned char>(in[1]);
    if (at_ == block.used) {
        ++block_;
        at_ = 0;
    }
    return *this;
}

} // namespace kivak::command
