#pragma once

#include <core/ADOUtility.h>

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

// What one removal did: its lines for the day's file, or the refused statement's table.
struct ArchiveRemoval {
    std::vector<std::string> notes;
    std::optional<std::string> refusedTable;
};

// Removes, inside the caller's transaction, the location's archived rows older than keptDays days
// (by the clock and by the location's newest day of record),
// at most seven days of record a run, once the archive server's log (ARCHIVE.DSN) shows that the
// archive holds every row these tables hold at the site: its newest loaded day counted, per table,
// what the site holds and has removed. A ticket's sale stays while the ticket is live. Each removal
// is recorded per table in keno_archive_removed, so the site's step of the archive road announces
// what the site ever held. Where the archive does not hold them all yet, or its log cannot be read,
// nothing is removed and the notes say why.
ArchiveRemoval removeArchivedRowsTheArchiveHolds(core::ADOUtility &ado, const std::string &location, int keptDays);

} // namespace purgewell::detail
