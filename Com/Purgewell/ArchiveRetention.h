#pragma once

#include <core/data/ADOUtility.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// How long a location's archived rows stay at the site once the archive server holds them, and
// their removal by the day end. Nothing in this folder but the day end includes it.
namespace purgewell::detail {

// The setting ArchivedRowsDays (General of BallBoard.ini): 0 keeps the archived rows at the site
// for good; otherwise 400 to 36500, so that the site's year reports always find their year. A value
// outside that is read as the default, 800.
int archivedRowsDaysSetting();

// The site's tables whose rows the archive holds and the day end may remove, in the order it
// removes them: the tickets before the sales they are found by.
inline constexpr const char *kRemovableArchiveTables[] = {"keno_parent_archive", "keno_child_archive",
                                                          "keno_original_group_archive",
                                                          "keno_ways_played_archive", "keno_archived_trans"};

// What one removal did: its lines for the day's file, or the refused statement's table, and
// whether the archive was shown to hold every archived row of the site.
struct ArchiveRemoval {
    std::vector<std::string> notes;
    std::optional<std::string> refusedTable;
    bool archiveHoldsAll = false;
};

// Removes, inside the caller's transaction, the location's archived rows older than keptDays days
// (by the clock and by the location's newest day of record),
// at most seven days of record a run, once the archive server's log (ARCHIVE.DSN) shows that the
// archive holds every row these tables hold at the site: its newest loaded day counted, per table,
// what the site holds and has removed. A ticket's sale stays while the ticket is live. Each removal
// is recorded per table in keno_archive_removed, so the site's step of the archive road announces
// what the site ever held. Where the archive does not hold them all yet, or its log cannot be read,
// nothing is removed and the notes say why.
// keptDays 0 removes no row; filesDue asks for the check all the same, for the day's files.
ArchiveRemoval removeArchivedRowsTheArchiveHolds(core::ADOUtility &ado, const std::string &location, int keptDays,
                                                 bool filesDue);

// A kept-days setting of General (BallBoard.ini): 0 (for good) or least to 36500; any other value,
// or none, is read as byDefault.
int keptDaysSetting(const char *key, int byDefault, int least);

// The setting DayFilesDays (General): how long the location's day's files (the transaction file,
// its PDF and the console's report copies of the day) stay at the site; 0 for good, otherwise 90 to
// 36500; any other value is read as the default, 400.
int dayFilesDaysSetting();

// The files of the location's days at least keptDays day ends before endedDay (the day being
// ended) that were last written more than keptDays days ago: the day's ".txt" and ".pdf" and the
// report copies "<report><yyyymmdd>-<day>.pdf" in the transaction folder.
std::vector<std::filesystem::path> dayFilesPastKeeping(core::ADOUtility &ado, const std::string &folder,
                                                       const std::string &location, long long endedDay,
                                                       int keptDays);

// Removes the files; the day's file lines that say what went, and what could not go and why.
std::vector<std::string> removeDayFiles(const std::vector<std::filesystem::path> &files, int keptDays);

} // namespace purgewell::detail
