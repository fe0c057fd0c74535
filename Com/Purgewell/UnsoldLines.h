#pragma once

// The end of day's reconciliation of the day's transaction file with the day's log. The ticket
// server prints a sale's line just before the sale commits, and the line stays whatever becomes of
// the sale: a host killed between the print and the commit, or a log printer that failed after
// the file took the line, leaves a line for a ticket that was never sold. The end of day names each
// such line in the file's last lines, so whoever reads the file knows which of its sales did not happen.

#include <core/ADOUtility.h>

#include <string>
#include <vector>

namespace purgewell::detail {

// A sale (CT) or replay (RT) line of the day's file that no row of the day's log stands for: no row
// of its code and ticket number, or none with the amount it printed.
struct UnsoldLine {
    std::string code;   // CT or RT
    std::string time;   // as printed
    std::string ticket; // the sequence number as printed
};

// The unsold lines of the location's day file, in the order they were printed; none when the file
// is missing. The file is the one the log printing server writes on this host. A number printed
// twice (an older database's counter handed a rolled-back sale's number out again) stands for the
// later line, the sale that followed the rolled-back one. Database failures raise ComError.
std::vector<UnsoldLine> unsoldLines(core::ADOUtility &ado, const std::string &location, const std::string &dayFile);

// The note the end of day prints for such a line.
std::string unsoldNote(const UnsoldLine &line);

} // namespace purgewell::detail
