/*
 * Turns stored foods into rows of UTF-8 text, with ISO dates, days left and a status word. The
 * constructor fixes today and the year once, so that a long walk judges each food by the same day,
 * and sorts the palette captions for lookup. Foods come from contents by index or from a store by
 * its own walk, and both ways end in the private rowOf. noticeOf works from the daysLeft that
 * rowOf has set.
 */
#include "food_rows.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "core/model/foods.h"
#include "core/text/dates.h"
#include "failure.h"
#include "shown_text.h"
#include "store_dates.h"
#include "store_files.h"

namespace kivak::command {

namespace {

std::string unreadableDate(const DateFormat& format, size_t index, const Food& food, const char* which,
                           const std::string& text) {
    // Positions count from 0 in the code and from 1 in messages: index 0 is "food 1".
    return "food " + std::to_string(index + 1) + " (" + shown(utf8(food.name)) + "): the " + which + " " + shown(text) +
           " is not a date in the short date format " + shortDateFormatForMessages(format) + " or year first";
}

void warnUnreadable(const DateFormat& format, size_t index, const Food& food, const char* which,
                    const std::string& text) {
    std::cerr << "zumelto-foods: " << unreadableDate(format, index, food, which, text) << "; passed on as it stands\n";
}

} // namespace

std::string statusWord(int status) {
    switch (status) {
    case status::Fresh:
        return "fresh";
    case status::Near:
        return "near";
    case status::Expired:
        return "expired";
    default:
        return "";
    }
}

FoodRows::FoodRows(const FridgeContents& contents, const DateContext& dates, bool strictDates)
    : contents_(contents), dates_(dates), strictDates_(strictDates) {
    const DateValue today = dates.now();
    // Drops the time of day, so that days left are whole days: 45000.75 becomes 45000.
    today_ = static_cast<int64_t>(std::trunc(today));
    thisYear_ = yearOf(today);
    captions_.reserve(contents.palette.size());
    for (const PaletteIcon& icon : contents.palette)
        captions_.emplace_back(icon.icon, utf8(icon.caption));
    // The first palette icon of an index names it, should a store hold two.
    std::stable_sort(captions_.begin(), captions_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

FoodRows::FoodRows(const StoreFoods& store, const DateContext& dates, bool strictDates)
    : FoodRows(store.contents(), dates, strictDates) {
    // Only the pointer is kept, so the store must outlive this object. Its being set is what makes
    // forEach and size use the store.
    store_ = &store;
}

void FoodRows::rowOf(size_t index, FoodRow& row, bool warn) const {
    // The index is not checked: it must be below the number of foods in the contents.
    rowOf(contents_.foods[index], index, row, warn);
}

void FoodRows::forEach(const std::function<void(const Food& food, FoodRow& row)>& each, bool warn) const {
    // One row serves the whole walk, so `each` must copy whatever it wants to keep, and rowOf must
    // set every field or the food before would show through.
    FoodRow row;
    if (!store_) {
        for (size_t i = 0; i < contents_.foods.size(); ++i) {
            rowOf(contents_.foods[i], i, row, warn);
            each(contents_.foods[i], row);
        }
        return;
    }
    size_t index = 0;
    store_->forEachFood([&](const Food& food) {
        rowOf(food, index++, row, warn);
        each(food, row);
    });
}

void FoodRows::rowOf(const Food& food, size_t index, FoodRow& row, bool warn) const {
    row.name = utf8(food.name);
    row.memo = utf8(food.memo);
    // Finds the first entry not below the icon, which need not be equal: with captions for 1 and
    // 3, icon 2 lands on 3 and the test below leaves the caption empty. A negative icon gets none
    // even if the palette has that index.
    const auto caption = std::lower_bound(captions_.begin(), captions_.end(), food.icon,
                                          [](const auto& entry, int32_t icon) { return entry.first < icon; });
    row.icon =
        caption != captions_.end() && caption->first == food.icon && food.icon >= 0 ? caption->second : std::string();
    DateValue value;
    row.purchaseIsDate = dates_.tryRead(food.purchaseText, thisYear_, value);
    row.purchase = row.purchaseIsDate ? isoDate(value) : utf8(food.purchaseText);
    if (!row.purchaseIsDate && strictDates_)
        throw Unreadable(unreadableDate(dates_.format, index, food, "purchase date", row.purchase));
    if (!row.purchaseIsDate && warn) warnUnreadable(dates_.format, index, food, "purchase date", row.purchase);
    // Cleared first because only a readable best-before date sets it again.
    row.daysLeft.reset();
    // Tested before any parsing, so that a food without a date has an empty status and draws no
    // warning, unlike a text that cannot be read.
    if (food.bestBeforeText == foods::kNoDate) {
        row.bestBeforeIsDate = false;
        row.bestBefore.clear();
        row.status.clear();
    } else if (dates_.tryRead(food.bestBeforeText, thisYear_, value)) {
        row.bestBeforeIsDate = true;
        row.bestBefore = isoDate(value);
        row.status = statusWord(foods::statusFor(value, static_cast<DateValue>(today_)));
        // With today 45000, a date of 45003 gives 3 and one of 44999 gives -1.
        row.daysLeft = static_cast<int64_t>(std::trunc(value)) - today_;
    } else {
        row.bestBeforeIsDate = false;
        row.bestBefore = utf8(food.bestBeforeText);
        row.status = "unknown";
        if (strictDates_)
            throw Unreadable(unreadableDate(dates_.format, index, food, "best-before date", row.bestBefore));
        if (warn) warnUnreadable(dates_.format, index, food, "best-before date", row.bestBefore);
    }
}

std::string FoodRows::noticeOf(const Food& food, const FoodRow& row) const {
    if (!row.daysLeft) return {};
    // The last day itself has 0 days left and still counts as near. Any later date does too,
    // however far off, whatever the row's status says.
    const int status = *row.daysLeft < 0 ? status::Expired : status::Near;
    return utf8(foods::noticeText(status, food.name).value_or(std::string()));
}

} // namespace kivak::command
