#pragma once

#include <core/data/ADOUtility.h>
#include <core/rules/StampOffset.h>

#include <clock/Clock.h>

#include <optional>
#include <string>

namespace purgewell {

// What a site allows the clock of a day end: how far it may lag behind the newest row of the day's
// log (the stations' and the server's clocks may differ by the site's ClockSkewSeconds) and how
// long a business day may run from its first game's close (BallBoard.ini [General]
// LongestBusinessDayHours).
struct DayEndClockLimits {
    int toleranceSeconds = 5;
    int longestDayHours = 30;
};
DayEndClockLimits dayEndClockLimits();

// A stamp as the log keeps it (its local reading and offset).
using LogStamp = core::LogStamp;

// The stamps of a location's day log a day end judges its clock by: its newest row, and its first and
// newest game close, each by the moment it names (a row of the hour the change back from daylight
// saving repeats sorts by its offset).
struct DayLogStamps {
    LogStamp newest;
    LogStamp firstClose;
    LogStamp newestClose;
};
DayLogStamps dayLogStamps(core::ADOUtility &ado, const std::string &location);

// Why a day end should not trust the clock it runs under, or nothing when the clock agrees with the
// day's log. An empty stamp (a log without rows or without a closed game) asks nothing of the clock.
// A day end files the day under its date and counts a ticket's age by it, so a clock set back (now
// before the log's newest row) or stepped far forward (long after the day's first close) must be
// confirmed by a manager first. A day whose own game closes lie further apart than a business day
// runs had its clock set during it (a host started on a wrong date and set right, or the reverse):
// that is asked of a manager too, naming the date the day is filed under (see businessDayFrom).
std::optional<std::string> dayEndClockDoubt(const LogStamp &now, const LogStamp &newestRow,
                                            const LogStamp &firstGameClose, const LogStamp &newestGameClose,
                                            const DayEndClockLimits &limits);

// The moment from which the day's game closes name its business date: the longest business day
// before its newest record. A close earlier than that was stamped before the clock was set during the
// day, and the day's later records, made under the clock the day ends by, say which day it is (their
// own first date where no game closed since). None when the newest record is no stamp.
std::optional<platform::TimePoint> businessDayFrom(const LogStamp &newestRecord, const DayEndClockLimits &limits);

} // namespace purgewell
