/*
 * Packs foods one after another into large blocks of bytes and makes them again one at a time, in
 * the same order. push_back turns a food into one record and append puts that record in a block;
 * forEach later has unpack read each record back for the two walks. Writer and reader share the
 * layout only by keeping the same order and sizes, so a change to one belongs in the other. Dates
 * and statuses left open are filled in during the walk, which needs writeAs called beforehand if
 * there are any.
 */
#include "packed_store_foods.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/model/foods.h"

namespace kivak::command {

namespace {

// A packed food: the lengths of its four texts, its status and how many texts it holds, which parts follow; then
// its icon unless it has none, the dates still to be written, its extras when it has any, and the texts' bytes.
constexpr size_t kRestoredBlock = size_t{2} << 20;
constexpr size_t kRestoredHead = 6;
// These share the fifth byte with the status in bits 0 and 1 and the number of texts in bits 2 and
// 3, so the flags start at bit 4.
enum : unsigned char { HasIcon = 1 << 4, HasExtras = 1 << 5, PurchasePending = 1 << 6, BestBeforePending = 1 << 7 };
enum : unsigned char { StatusToWorkOut = 1 };

template <class T> void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T> T take(const char*& in) {
    // Copied bytewise, since a value can start at any offset in a record, aligned or not.
    T value;
    std::memcpy(&value, in, sizeof value);
    in += sizeof value;
    return value;
}

struct Unpacked {
    Food food;
    std::optional<DateValue> purchase, bestBefore;
    bool statusToWorkOut = false;
};

// The food at `in`, `in` moved past it.
void unpack(const char*& in, Unpacked& out) {
    // Read as unsigned, so that a length of 200 does not come back as -56.
    const auto* head = reinterpret_cast<const unsigned char*>(in);
    in += kRestoredHead;
    Food& food = out.food;
    // The status is stored one higher so that -1 fits in two bits: status 1 with two texts and an
    // icon is 2 | 8 | 16 = 26, and 26 & 3 less 1 is 1 again.
    food.status = (head[4] & 3) - 1;
    food.textsHeld = head[4] >> 2 & 3;
    food.icon = head[4] & HasIcon ? take<int32_t>(in) : -1;
    out.purchase = head[4] & PurchasePending ? std::optional(take<DateValue>(in)) : std::nullopt;
    out.bestBefore = head[4] & BestBeforePending ? std::optional(take<DateValue>(in)) : std::nullopt;
    out.statusToWorkOut = head[5] & StatusToWorkOut;
    if (head[4] & HasExtras) {
        StoredExtras extras;
        extras.overlay = take<int32_t>(in);
        extras.data = take<uint32_t>(in);
        const auto count = take<uint32_t>(in);
        extras.moreTexts.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            const auto size = take<unsigned char>(in);
            extras.moreTexts.emplace_back(in, size);
            in += size;
        }
        food.stored = std::move(extras);
    } else {
        // One Unpacked serves a whole walk, so without this a food would keep the extras of the
        // one before.
        food.stored = KeptExtras();
    }
    for (auto [text, k] :
         {std::pair{&food.name, 0}, {&food.memo, 1}, {&food.purchaseText, 2}, {&food.bestBeforeText, 3}}) {
        text->assign(in, head[k]);
        in += head[k];
    }
}

} // namespace

void PackedStoreFoods::push_back(const Food& food, std::optional<DateValue> purchase,
                                 std::optional<DateValue> bestBefore, bool statusToWorkOut) {
    const StoredExtras& extras = *food.stored;
    const bool hasExtras = !(food.stored == KeptExtras());
    std::string& out = record_;
    out.clear();
    // A length has one byte here, so each text must be at most 255 bytes for the reader to find
    // the next record.
    out += static_cast<char>(food.name.size());
    out += static_cast<char>(food.memo.size());
    out += static_cast<char>(food.purchaseText.size());
    out += static_cast<char>(food.bestBeforeText.size());
    out += static_cast<char>((food.status + 1) | food.textsHeld << 2 | (food.icon != -1 ? HasIcon : 0) |
                             (hasExtras ? HasExtras : 0) | (purchase ? PurchasePending : 0) |
                             (bestBefore ? BestBeforePending : 0));
    out += static_cast<char>(statusToWorkOut ? StatusToWorkOut : 0);
    if (food.icon != -1) put(out, food.icon);
    if (purchase) put(out, *purchase);
    if (bestBefore) put(out, *bestBefore);
    if (hasExtras) {
        put(out, extras.overlay);
        put(out, extras.data);
        put(out, static_cast<uint32_t>(extras.moreTexts.size()));
        for (const std::string& text : extras.moreTexts) {
            out += static_cast<char>(text.size());
            out += text;
        }
    }
    out += food.name;
    out += food.memo;
    out += food.purchaseText;
    out += food.bestBeforeText;
    append(out);
    ++count_;
    // What counts is that a date was given, not its value: a best-before date of -1 is still a
    // text to write.
    pending_ = pending_ || purchase || bestBefore || statusToWorkOut;
}

void PackedStoreFoods::append(const std::string& record) {
    // A record stays within one block, so unpack can read straight through it. The room is
    // reserved beforehand and not exceeded, so adding a record does not copy the block's earlier
    // ones.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < record.size()) {
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(kRestoredBlock, record.size()));
    }
    blocks_.back() += record;
}

template <class Each> bool PackedStoreFoods::forEach(Each&& each) const {
    Unpacked food;
    for (const std::string& block : blocks_)
        for (const char* in = block.data(); in != block.data() + block.size();) {
            unpack(in, food);
            if (!each(food)) return false;
        }
    // False means that a callback stopped the walk early; with no foods at all the answer is true.
    return true;
}

bool PackedStoreFoods::eachDateText(const std::function<bool(const std::string&)>& each) const {
    return forEach([&each](const Unpacked& food) {
        for (const SmallText* text : {&food.food.purchaseText, &food.food.bestBeforeText})
            if (*text != foods::kNoDate && !text->empty() && !each(text->str())) return false;
        return true;
    });
}

void PackedStoreFoods::operator()(const FoodSink& visit) const {
    forEach([&](Unpacked& food) {
        if (food.purchase || food.bestBefore || food.statusToWorkOut) {
            // Only foods with something open get here, so writeAs may be left out when pending()
            // is false.
            const DateContext& written = *written_;
            Food& made = food.food;
            if (food.purchase) made.purchaseText = written.write(*food.purchase);
            if (food.bestBefore)
                made.bestBeforeText =
                    *food.bestBefore < 0 ? std::string(foods::kNoDate) : written.write(*food.bestBefore);
            if (food.statusToWorkOut) {
                // Comes after the dates, because the status is read back from the best-before
                // text, whether just written or the food's own. The date stays -1 when that text
                // says there is none.
                const DateValue today = written.now();
                DateValue bestBefore = -1.0;
                if (made.bestBeforeText != foods::kNoDate)
                    written.tryRead(made.bestBeforeText, yearOf(today), bestBefore);
                made.status = foods::statusFor(bestBefore, today);
            }
        }
        visit(std::move(food.food));
        return true;
    });
}

} // namespace kivak::command
