/*
 * Formats the platform clock's current time in the machine's time zone; the formatted text must
 * fit in 31 characters.
 */
#include "StationTime.h"

#include <clock/Clock.h>

#include <ctime>

namespace writer {

std::string stationLocalTime(const char *format)
{
    const std::time_t t = platform::Clock::to_time_t(platform::now());
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

} // namespace writer
