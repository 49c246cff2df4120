#pragma once
// The foods as the command shows them: a row of UTF-8 texts per food, statuses as of today.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/model/model.h"
#include "core/text/dates.h"
#include "store_files.h"

namespace kivak::command {

struct FoodRow {
    std::string status;     // "fresh", "near", "expired"; "" without a best-before date; "unknown" when unreadable
    std::string bestBefore; // ISO 8601; "" without a date; the stored text when it is not a date
    std::string name;
    std::string purchase; // ISO 8601, or the stored text when it is not a date
    std::string memo;
    std::string icon;                // the caption of the food's palette icon
    std::optional<int64_t> daysLeft; // best-before day minus today, when it has a readable date
    bool bestBeforeIsDate = false;   // for JSON: a date, or a text passed on
    bool purchaseIsDate = false;
};

// Makes the rows one at a time, warning on standard error about each date text it cannot read (or, with
// `strictDates`, throwing Unreadable for the first).
class FoodRows {
public:
    // Statuses as of the dates' clock, read once; date texts read as the dates read them.
    FoodRows(const FridgeContents& contents, const DateContext& dates, bool strictDates = false);
    // The rows of a store whose foods are read again for each walk.
    FoodRows(const StoreFoods& store, const DateContext& dates, bool strictDates = false);
    size_t size() const { return store_ ? store_->size() : contents_.foods.size(); }
    // Fills `row` with the food at `index` (0-based, store order); only for rows of contents.
    void rowOf(size_t index, FoodRow& row, bool warn = true) const;
    // Each row in store order, made in the one `row` given to `each` with the food it is made from.
    void forEach(const std::function<void(const Food& food, FoodRow& row)>& each, bool warn = true) const;
    // The fridge's own notice for the food of that row, made from it: expired once its date has passed, near
    // before (for expiring, whatever --days took in). Empty without a readable date.
    std::string noticeOf(const Food& food, const FoodRow& row) const;

private:
    void rowOf(const Food& food, size_t index, FoodRow& row, bool warn) const;

    const FridgeContents& contents_;
    const StoreFoods* store_ = nullptr;
    DateContext dates_;
    int64_t today_;
    int thisYear_;
    bool strictDates_;
    // Palette captions by icon index, sorted: an index is looked up, never used to size anything.
    std::vector<std::pair<int32_t, std::string>> captions_;
};

std::string statusWord(int status);

} // namespace kivak::command
