#pragma once
// Which short date format the command reads a store's dates in, and writes new ones in.
#include <optional>
#include <string>

#include "core/model/foods.h"
#include "core/model/model.h"
#include "core/text/dates.h"

namespace kivak::command {

class StoreFoods;

// The store's dates as the command reads them: in the caller's short date format, else in the store's own
// when its dates were written in another (as the fridge reads them), else year first.
DateContext readingDates(const FridgeContents& contents, const Clock& clock);
DateContext readingDates(const StoreFoods& store, const Clock& clock);
// The short date format dates added to the store are written in: the store's own (every date text of it in that
// format, written back the same), else the caller's locale's, four-digit years either way; for a store without
// dates under no locale, year first (yyyy/mm/dd), the one form every reader takes, with `chosenForNoLocale` set.
struct NewDates {
    DateFormat format;
    bool chosenForNoLocale = false;
};
// The foods are given as their date texts.
NewDates newDatesFormat(const foods::DateTextWalk& texts, const std::optional<DateFormat>& locale, int thisYear);
// The line that says so, for standard error.
std::string noLocaleNotice(const NewDates& dates);
// The short date format as a person reads it, e.g. "m/d/yyyy", for messages.
std::string shortDateFormatForMessages(const DateFormat& format);

} // namespace kivak::command
