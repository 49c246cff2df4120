/*
 * Settles which date format a store's texts are read in and which one new dates get. For reading,
 * the locale's format comes first and the foods' texts may add a second, kept in `storeFormat`.
 * For writing, the order is the store's own format, then the locale's, then year first.
 */
#include "store_dates.h"

#include <functional>
#include <vector>

#include "shown_text.h"
#include "store_files.h"

namespace kivak::command {

DateContext readingDates(const FridgeContents& contents, const Clock& clock) {
    DateContext dates{DateFormat::ofLocale(), std::nullopt, clock};
    dates.storeFormat = foods::otherDateFormat(contents.foods, dates.format, dates.thisYear());
    return dates;
}

DateContext readingDates(const StoreFoods& store, const Clock& clock) {
    DateContext dates{DateFormat::ofLocale(), std::nullopt, clock};
    const int thisYear = dates.thisYear();
    // Only foods with a date text the caller's format does not read can change the choice: only they are kept.
    std::vector<Food> unread;
    // Goes through the foods one at a time, so a long store need not be held in memory to reach
    // the choice.
    store.forEachFood([&](const Food& food) {
        for (const SmallText* text : {&food.purchaseText, &food.bestBeforeText}) {
            DateValue value;
            if (*text != foods::kNoDate && !text->empty() && !tryStrToDate(*text, dates.format, thisYear, value) &&
                !readYearFirst(*text, value)) {
                // One unread text is enough, and returning here keeps a food from being added
                // twice.
                unread.push_back(food);
                return;
            }
        }
    });
    dates.storeFormat = foods::otherDateFormat(unread, dates.format, thisYear);
    return dates;
}

NewDates newDatesFormat(const foods::DateTextWalk& texts, const std::optional<DateFormat>& locale, int thisYear) {
    const DateFormat caller = locale.value_or(DateFormat::fallback());
    if (std::optional<DateFormat> own = foods::storeDateFormat(texts, caller, thisYear)) return {*own};
    // The callback turns down the first text it is given, so a false result means the store has at
    // least one.
    const bool dated = !texts([](const std::string&) { return false; });
    // Dates already mixed: new ones are written as the caller's, as the fridge would.
    if (locale || dated) return {caller.withFourDigitYears()};
    return {DateFormat("yyyy/mm/dd"), true};
}

std::string noLocaleNotice(const NewDates& dates) {
    return "zumelto-foods: dates written year first (" + shortDateFormatForMessages(dates.format) +
           "): no locale sets a date format (LC_ALL, LC_TIME, LANG) and the store has no dates to follow";
}

std::string shortDateFormatForMessages(const DateFormat& format) {
    return utf8(format.text());
}

} // namespace kivak::command
