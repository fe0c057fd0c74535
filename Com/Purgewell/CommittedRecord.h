#pragma once

// The record beside a location's day's files of the money calls whose commit returned
// (<location>.committed in the transaction folder, a line such as "CT 1234" a call) tells a line
// the database lost from one rolled back, when the database is compared with the day's files line
// by line: at the host's start, after a lost link to the database, and by the restore command. A
// comparison reads the days' lines from the database's day on, so it needs the record's lines of the
// open day, and of the ended days a database brought back from an older backup would be at. Kept
// whole, the record grows by a line a money call and each comparison reads it all; the day end trims
// it to the days a later comparison may still read.

#include <optional>
#include <string>

namespace purgewell::detail {

// How many ended days' lines the record keeps ([General] CommittedRecordDays): a database brought
// back from a backup of up to that many day ends before is compared line by line with every day
// since. 7 unless set; 0 keeps every line for good.
int committedRecordDaysSetting();

// Keeps of the location's record only the lines that name a line of its day's files from firstDay
// to lastDay (a call's code with its ticket's or game's number as printed): the lines of earlier
// days, and lines no day's file shows, go. Written whole as the site's records are (a file beside it, flushed
// and renamed into place, for the site's service account alone), so a crash leaves the old record
// or the new. A line a call's commit adds while it is trimmed is carried into the new record. Run
// while the location's money calls are held (the day end's hold), so that no call of the new day
// commits meanwhile. Answers, when the record could not be trimmed, the note for the day's file
// that says why; it then stays as it was. Nothing when there is no record.
std::optional<std::string> trimCommittedRecord(const std::string &folder, const std::string &location,
                                               long long firstDay, long long lastDay);

} // namespace purgewell::detail
