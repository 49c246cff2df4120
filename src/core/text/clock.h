#pragma once
// The local date and time.
#include "core/text/dates.h"

namespace kivak {

// Read anew at each call; the program hands it on as its Clock, tests hand on fixed ones instead.
DateValue now();
// The user's short date format from the locale and this clock, read when called: what the program and the
// command take once as they start.
DateContext systemDates();

} // namespace kivak
