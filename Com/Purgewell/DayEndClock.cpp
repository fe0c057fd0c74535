#include "DayEndClock.h"

#include <core/KenoHome.h>
#include <core/rules/SiteClock.h>
#include <core/modINIRdWr.h>

#include <clock/Clock.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace purgewell {

namespace {

// Seconds of a wall-clock stamp on one scale (the stamps' own time zone, read as UTC): a daylight-
// saving hour shifts a difference by an hour at most, far inside what the limits judge.
std::optional<long long> wallSeconds(const std::string &stamp)
{
    std::tm at{};
    if (std::sscanf(stamp.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &at.tm_year, &at.tm_mon, &at.tm_mday, &at.tm_hour,
                    &at.tm_min, &at.tm_sec) != 6)
        return std::nullopt;
    at.tm_year -= 1900;
    at.tm_mon -= 1;
    return static_cast<long long>(timegm(&at));
}

// The moments a local stamp may name: two in the hour the change back from daylight saving
// repeats, one otherwise (an hour the change to it skips is read as the library reads it).
struct Moments {
    std::time_t earliest;
    std::time_t latest;
};

std::optional<Moments> momentsOf(const std::string &stamp)
{
    std::tm read{};
    if (std::sscanf(stamp.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &read.tm_year, &read.tm_mon, &read.tm_mday,
                    &read.tm_hour, &read.tm_min, &read.tm_sec) != 6)
        return std::nullopt;
    read.tm_year -= 1900;
    read.tm_mon -= 1;
    std::optional<Moments> found;
    for (const int dst : {0, 1}) {
        std::tm at = read;
        at.tm_isdst = dst;
        const std::time_t moment = platform::localMakeTime(at);
        // A reading taken in the wrong season comes back normalised to another hour.
        if (moment == -1 || at.tm_hour != read.tm_hour || at.tm_mday != read.tm_mday)
            continue;
        found = found ? Moments{std::min(found->earliest, moment), std::max(found->latest, moment)}
                      : Moments{moment, moment};
    }
    if (found)
        return found;
    read.tm_isdst = -1;
    const std::time_t moment = platform::localMakeTime(read);
    if (moment == -1)
        return std::nullopt;
    return Moments{moment, moment};
}

int positiveSetting(const char *key, int fallback)
{
    const std::string text = core::ReadIniValue(core::iniFile().string(), "General", key, "");
    int value = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d%c", &value, &rest) == 1 && value > 0)
        return value;
    return fallback;
}

} // namespace

DayEndClockLimits dayEndClockLimits()
{
    const DayEndClockLimits defaults;
    return {core::clockSkewToleranceSeconds(), positiveSetting("LongestBusinessDayHours", defaults.longestDayHours)};
}

std::optional<std::string> dayEndClockDoubt(const std::string &now, const std::string &newestRow,
                                            const std::string &firstGameClose, const std::string &newestGameClose,
                                            const DayEndClockLimits &limits)
{
    const auto clock = wallSeconds(now);
    if (!clock)
        return "The clock's reading " + now + " is no date and time.";
    // Set back only when the clock is behind the newest row however the hour a change back from
    // daylight saving repeats is read: a day end at 01:10 after the fall back follows a close at
    // 01:29 of the hour before.
    const auto nowMoments = momentsOf(now);
    if (const auto newest = momentsOf(newestRow);
        newest && nowMoments && nowMoments->latest + limits.toleranceSeconds < newest->earliest)
        return "The clock reads " + now + ", before the transaction log's newest entry of " + newestRow +
               ".  The clock has been set back.";
    const long long longest = static_cast<long long>(limits.longestDayHours) * 3600;
    if (const auto first = wallSeconds(firstGameClose), last = wallSeconds(newestGameClose);
        first && last && *last - *first > longest) {
        const std::string from = businessDayFrom(newestGameClose, limits);
        return "The day's games closed from " + firstGameClose + " to " + newestGameClose + ", " +
               std::to_string((*last - *first) / 3600) + " hours apart (a day runs at most " +
               std::to_string(limits.longestDayHours) + " hours): the clock was set during the day.  The day is "
               "filed under the date of its games closed since " + from + ", by the clock that reads " + now +
               " now.";
    }
    if (const auto first = wallSeconds(firstGameClose);
        first && *clock - *first > static_cast<long long>(limits.longestDayHours) * 3600)
        return "The clock reads " + now + ", " + std::to_string((*clock - *first) / 3600) +
               " hours after the day's first game closed at " + firstGameClose + " (a day runs at most " +
               std::to_string(limits.longestDayHours) + " hours).  The clock may be set ahead.";
    return std::nullopt;
}

std::string businessDayFrom(const std::string &newestGameClose, const DayEndClockLimits &limits)
{
    const auto newest = wallSeconds(newestGameClose);
    if (!newest)
        return {};
    const std::time_t from = static_cast<std::time_t>(*newest - static_cast<long long>(limits.longestDayHours) * 3600);
    std::tm at{};
    gmtime_r(&from, &at);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &at);
    return text;
}

} // namespace purgewell
