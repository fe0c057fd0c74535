#pragma once

// The end of day's reconciliation of the day's transaction file with the day's log. The ticket
// server and the day-end server print a call's line just before the call commits, and the line
// stays whatever becomes of the call: a host or the database server killed between the print and
// the commit, a commit that failed, or a log printer that failed after the file took the line,
// leaves a line for work that never happened (a sale, a void, a payment, a cash row, a close). The
// end of day names each such line in the file's last lines, so whoever reads the file knows which
// of its lines did not happen.

#include <core/data/ADOUtility.h>

#include <cstddef>
#include <string>
#include <vector>

namespace purgewell::detail {

// A transaction line of the day's file that no row of the day's log stands for.
struct UnsoldLine {
    std::string code;   // the line's transaction code: CT, RT, VT, PT, CO, CG, ...
    std::string time;   // as printed
    std::string ticket; // the sequence number as printed; empty when the line names no ticket
    std::string game;   // the game number as printed; empty when the line names no game
    bool lostByRestore = false; // printed before the site's database was restored from a backup without it
};

// The lines of the location's day file that no row of the day's log stands for, in the order they
// were printed; none when the file is missing. The file is the one the log printing server writes
// on this host. A line stands when a row of the log not already taken by another line has its code,
// its ticket number and game number where it prints them, and its time: a sale (CT) or replay (RT)
// also at the amount printed, whatever its time; a verification's line (VG, EV) by its game alone,
// as its results may be printed again. Of a number printed twice (an older database's counter
// handed a rolled-back sale's number out again), and of two lines of one code and moment, the
// later line is the one that stands. The day end's own notes (ED) are no work of their own.
// Database failures raise ComError. The lines are matched with the rows by code and second, so the
// work grows with the day's lines and rows, not with their product; work, when given, tells how
// many rows the matching looked at.
struct MatchWork {
    std::size_t rowsLookedAt = 0;
};
std::vector<UnsoldLine> unsoldLines(core::ADOUtility &ado, const std::string &location, const std::string &dayFile,
                                    MatchWork *work = nullptr);

// The note the end of day prints for such a line. A line lost by a restore is named so: its work was
// done, and the money moved, though the day's log does not hold it.
std::string unsoldNote(const UnsoldLine &line);

// The notes on a day's file that the end of day prints after those of its lines: each ticket number
// printed on two sales or more, and, where lines were lost by a restore, that the day's totals do
// not cover them.
std::vector<std::string> dayFileNotes(const std::string &dayFile, const std::vector<UnsoldLine> &unsold);

} // namespace purgewell::detail
