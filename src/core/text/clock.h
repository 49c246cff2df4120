#pragma once
// The local date and time, which tests may fix.
#include <functional>

#include "core/text/dates.h"

namespace kivak {

DateValue now();
// Tests only: a fixed clock. An empty function restores the real one.
void setClockForTests(std::function<DateValue()> clock);

} // namespace kivak
