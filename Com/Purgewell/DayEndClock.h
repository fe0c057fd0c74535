#pragma once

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

// Why a day end should not trust the clock it runs under, or nothing when the clock agrees with the
// day's log. All stamps are "YYYY-MM-DD HH:MM:SS" of the site's local clock; an empty stamp (a log
// without rows or without a closed game) asks nothing of the clock. A day end files the day under
// its date and counts a ticket's age by it, so a clock set back (now before the log's newest row)
// or stepped far forward (long after the day's first close) must be confirmed by a manager first.
// A day whose own game closes lie further apart than a business day runs had its clock set during
// it (a host started on a wrong date and set right, or the reverse): that is asked of a manager too,
// naming the date the day is filed under (see businessDayFrom).
std::optional<std::string> dayEndClockDoubt(const std::string &now, const std::string &newestRow,
                                            const std::string &firstGameClose, const std::string &newestGameClose,
                                            const DayEndClockLimits &limits);

// The stamp from which the day's game closes name its business date: the longest business day
// before its newest close. A close earlier than that was stamped before the clock was set during the
// day, and the day's later records, made under the clock the day ends by, say which day it is. Empty
// when the newest close is no stamp.
std::string businessDayFrom(const std::string &newestGameClose, const DayEndClockLimits &limits);

} // namespace purgewell
