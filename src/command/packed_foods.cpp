// The foods a CSV import adds, packed while they are checked: see PackedFoods.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <sys/mman.h>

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
