#pragma once

#include <core/data/ADOUtility.h>

#include <clock/Clock.h>

#include <optional>
#include <string>
#include <utility>

namespace core {

// The rows of the day's log (keno_trans_log) and of its past days (keno_archived_trans) keep their
// local stamp, which reports, files and peers read, and beside it t_stamp_offset: the minutes the
// site's clock was ahead of UTC when it stamped the row. The hour the change back from daylight
// saving repeats reads the same twice, and only the offset orders two rows stamped in it. A row of
// an older release has none (null): its stamp is local time as it always was.

// The games (keno_ball_draw) keep the offset of their start and of their finish the same way
// (t_stamp_start_offset, t_stamp_finish_offset): the site's clock at kenohost's start goes on from
// the newest of them, and a game's draw is found by its newest finish.

// Adds the columns to the tables of a site database made before they were kept; nothing where they
// are there. Throws platform::ComError naming the statement its administrator runs when the account may
// not add it.
void ensureStampOffsetColumns(ADOUtility &ado);

// SQL of a log row's moment as UTC text "YYYY-MM-DD HH:MM:SS", which sorts and compares in time
// order whatever daylight saving did to the rows' local stamps; null for a row without a stamp.
// `prefix` qualifies the columns ("t." or empty). A row kept without its offset is read with the
// offset the local zone has now, so that the rows of a day an older release stamped keep their order
// among themselves.
std::string utcStampSql(Dialect dialect, const std::string &prefix = "");

// The ORDER BY terms that list log rows in the order they happened: by their moment, the rows
// whose stamp names none last, and rows of one moment (or none) by their local stamp.
std::string utcStampOrderSql(Dialect dialect, const std::string &prefix = "");

// The same of a stamp kept whole, "YYYY-MM-DD HH:MM:SS" in `column`, with its offset in
// `offsetColumn` (the games' start and finish).
std::string utcDateTimeSql(Dialect dialect, const std::string &column, const std::string &offsetColumn);

// A moment as the text utcStampSql compares with.
std::string utcStampText(platform::TimePoint moment);

// A stamp as the site keeps it: the local "YYYY-MM-DD HH:MM:SS" and the minutes it was ahead of
// UTC, none on a row of an older release (its reading is then any moment it may name). Empty: no
// such row.
struct LogStamp {
    LogStamp(std::string reading = {}, std::optional<int> offsetMinutes = std::nullopt)
        : reading(std::move(reading)), offsetMinutes(offsetMinutes)
    {
    }
    LogStamp(const char *reading) : LogStamp(std::string(reading)) {}
    std::string reading;
    std::optional<int> offsetMinutes;
};

// The first or the newest row of the day's log (keno_trans_log) that `condition` picks (an SQL
// condition on its columns, bound to `params`), by the moment each names: a row of the hour the
// change back from daylight saving repeats sorts by its offset. Rows whose stamp is no reading are
// passed over. Empty when there is none.
LogStamp loggedStamp(ADOUtility &ado, const std::string &condition, const platform::VariantList &params, bool newest);

} // namespace core
