#include "core/text/clock.h"

#include <ctime>

#include <gtest/gtest.h>

using namespace kivak;

TEST(DateValue, NowIsTheLocalDateAndTime) {
    const DateValue value = now();
    const time_t t = time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // Allow the second that may tick between the two readings.
    const double expected = encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
                            (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
    EXPECT_NEAR(value, expected, 2.0 / 86400);

    // The program's dates take this clock and the locale's format.
    const DateContext dates = systemDates();
    EXPECT_NEAR(dates.now(), expected, 2.0 / 86400);
    EXPECT_EQ(dates.format, DateFormat::ofLocale());
    EXPECT_FALSE(dates.storeFormat);
}
