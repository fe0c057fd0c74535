/*
 * Judges whether a day end can go by the clock it runs under, by measuring that clock against the
 * stamps in the location's log. dayLogStamps fetches the stamps, dayEndClockLimits the site's
 * tolerances, and dayEndClockDoubt compares them and words the first doubt it finds.
 * businessDayFrom gives the moment that two of those doubts quote as the start of the day's
 * records. Nothing here writes to the database or keeps state between calls.
 */
#include "DayEndClock.h"

#include <core/KenoHome.h>
#include <core/rules/SiteClock.h>
#include <core/modINIRdWr.h>

#include <chrono>
#include <cstdio>

namespace purgewell {

namespace {

int positiveSetting(const char *key, int fallback)
{
    // The trailing %c catches whatever follows the number: "30" converts one item and is taken,
    // "30h" converts two and falls back, as do an empty value, zero and a negative number.
    const std::string text = core::ReadIniValue(core::iniFile().string(), "General", key, "");
    int value = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d%c", &value, &rest) == 1 && value > 0)
        return value;
    return fallback;
}

std::optional<core::Moments> momentsOf(const LogStamp &stamp)
{
    // A reading that is no date and time gives nothing, and the checks below then skip that stamp;
    // only for the present clock is it a doubt in itself.
    return core::momentsOf(stamp.reading, stamp.offsetMinutes);
}

long long secondsFrom(platform::TimePoint earlier, platform::TimePoint later)
{
    // Negative when the second moment comes first, so stamps in reverse order never exceed a
    // limit.
    return std::chrono::duration_cast<std::chrono::seconds>(later - earlier).count();
}

// The first or the newest row of the location's log that the condition picks.
LogStamp loggedStamp(core::ADOUtility &ado, const std::string &location, const std::string &condition, bool newest)
{
    // The condition is joined into the SQL as it stands, so it must stay a constant of this file;
    // the location is bound as a parameter.
    return core::loggedStamp(ado, "GameLocation = ? " + condition, {location}, newest);
}

} // namespace

DayEndClockLimits dayEndClockLimits()
{
    const DayEndClockLimits defaults;
    return {core::clockSkewToleranceSeconds(), positiveSetting("LongestBusinessDayHours", defaults.longestDayHours)};
}

DayLogStamps dayLogStamps(core::ADOUtility &ado, const std::string &location)
{
    return {loggedStamp(ado, location, "", true), loggedStamp(ado, location, "and Trans_Type = 'CG'", false),
            loggedStamp(ado, location, "and Trans_Type = 'CG'", true)};
}

std::optional<std::string> dayEndClockDoubt(const LogStamp &now, const LogStamp &newestRow,
                                            const LogStamp &firstGameClose, const LogStamp &newestGameClose,
                                            const DayEndClockLimits &limits)
{
    const auto clock = momentsOf(now);
    if (!clock)
        return "The clock's reading " + now.reading + " is no date and time.";
    // Set back only when the clock is behind the newest row whichever moment each may name: a row
    // kept without its offset in the hour a change back from daylight saving repeats may be of
    // either run of it.
    if (const auto newest = momentsOf(newestRow);
        newest && clock->latest + std::chrono::seconds(limits.toleranceSeconds) < newest->earliest)
        return "The clock reads " + now.reading + ", before the transaction log's newest entry of " +
               newestRow.reading + ".  The clock has been set back.";
    // Widened before the multiplication so that a large setting cannot overflow an int; the
    // default of 30 hours gives 108000 seconds. The checks below ask for more than this, so a span
    // of exactly 30 hours raises no doubt.
    const long long longest = static_cast<long long>(limits.longestDayHours) * 3600;
    const auto first = momentsOf(firstGameClose);
    if (const auto last = momentsOf(newestGameClose);
        first && last && secondsFrom(first->earliest, last->earliest) > longest) {
        const auto from = businessDayFrom(newestRow, limits);
        return "The day's games closed from " + firstGameClose.reading + " to " + newestGameClose.reading + ", " +
               std::to_string(secondsFrom(first->earliest, last->earliest) / 3600) + " hours apart (a day runs at most " +
               std::to_string(limits.longestDayHours) + " hours): the clock was set during the day.  The day is "
               "filed under the date of its games closed since " + platform::localDateTimeText(*from) +
               ", by the clock that reads " + now.reading + " now.";
    }
    // The clock agrees with the day's newest record, made after its closes: the closes were stamped
    // before the clock was set right.
    if (const auto newest = momentsOf(newestRow); first && newest && secondsFrom(first->earliest, newest->earliest) > longest) {
        // The condition has just read newestRow as a moment, so businessDayFrom has a value to
        // give here.
        const auto from = businessDayFrom(newestRow, limits);
        return "The day's first game closed at " + firstGameClose.reading + ", " +
               std::to_string(secondsFrom(first->earliest, newest->earliest) / 3600) +
               " hours before the transaction log's newest entry of " + newestRow.reading + " (a day runs at most " +
               std::to_string(limits.longestDayHours) + " hours): the clock was set during the day.  The day is "
               "filed under the date of its records since " + platform::localDateTimeText(*from) +
               ", by the clock that reads " + now.reading + " now.";
    }
    // Reached when no gap inside the log was found, so the excess lies between the log and the
    // present clock. With a first close 41 hours ago, 147600 seconds exceed 108000 and the text
    // says 41; part hours are cut off.
    if (first && secondsFrom(first->earliest, clock->earliest) > longest)
        return "The clock reads " + now.reading + ", " +
               std::to_string(secondsFrom(first->earliest, clock->earliest) / 3600) +
               " hours after the day's first game closed at " + firstGameClose.reading + " (a day runs at most " +
               std::to_string(limits.longestDayHours) + " hours).  The clock may be set ahead.";
    return std::nullopt;
}

std::optional<platform::TimePoint> businessDayFrom(const LogStamp &newestRecord, const DayEndClockLimits &limits)
{
    const auto newest = momentsOf(newestRecord);
    if (!newest)
        return std::nullopt;
    // With a newest record of 20:00 on the 2nd and a limit of 30 hours, the day counts from 14:00
    // on the 1st.
    return newest->earliest - std::chrono::hours(limits.longestDayHours);
}

} // namespace purgewell
