/*
 * Turns the system clock into a local date value, whole days plus the fraction of the day gone by:
 * 18:00 adds 0.75.
 */
#include "core/text/clock.h"

#include <chrono>
#include <ctime>

namespace kivak {

DateValue now() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
    const time_t seconds = static_cast<time_t>(micros / 1000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    const double secondsOfDay =
        local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(micros % 1000000) / 1e6;
    return encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + secondsOfDay / 86400.0;
}

DateContext systemDates() {
    // Hands over the function itself, not a time, so the context can ask again later.
    return {DateFormat::ofLocale(), std::nullopt, now};
}

} // namespace kivak
