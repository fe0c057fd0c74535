#pragma once

#include <core/data/ADOUtility.h>

#include <clock/Clock.h>

#include <string>

namespace core {

// The rows of the day's log (keno_trans_log) and of its past days (keno_archived_trans) keep their
// local stamp, which reports, files and peers read, and beside it t_stamp_offset: the minutes the
// site's clock was ahead of UTC when it stamped the row. The hour the change back from daylight
// saving repeats reads the same twice, and only the offset orders two rows stamped in it. A row of
// an older release has none (null): its stamp is local time as it always was.

// Adds the column to both tables of a site database made before it was kept; nothing where it is
// there. Throws platform::ComError naming the statement its administrator runs when the account may
// not add it.
void ensureStampOffsetColumns(ADOUtility &ado);

// SQL of a log row's moment as UTC text "YYYY-MM-DD HH:MM:SS", which sorts and compares in time
// order whatever daylight saving did to the rows' local stamps; null for a row without a stamp.
// `prefix` qualifies the columns ("t." or empty). A row kept without its offset is read with the
// offset the local zone has now, so that the rows of a day an older release stamped keep their order
// among themselves.
std::string utcStampSql(Dialect dialect, const std::string &prefix = "");

// A moment as the text utcStampSql compares with.
std::string utcStampText(platform::TimePoint moment);

} // namespace core
