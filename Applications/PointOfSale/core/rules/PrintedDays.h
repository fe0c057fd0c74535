#pragma once

// What a location's day's transaction files show. A line is printed before its call commits and
// the files live beside the site database, not in it: a database brought back from a backup has
// lost the work done since, but the files, and the customers' papers, still hold it. So the files
// are the witness of which numbers were printed, whatever the database says.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// A transaction line of a day's file as the log printing server writes it, under its own heading.
struct PrintedLine {
    std::string code;   // CT, RT, VT, PT, ST, OG, CG, ...
    std::string date;   // as printed ("12/16/2026"); empty on a line of a file printed without dates
    std::string time;   // as printed
    std::string ticket; // the sequence number as printed; empty when the line names no ticket
    std::string game;   // the game number as printed; empty when the line names no game
    std::string amount; // as printed ("$2.00", "($40.00)"); empty when the line has none
    std::string beforeTicket; // a sale's or replay's line up to its amount's last character
    bool beforeRestore = false; // printed before a restore of the site's database noted below it
    std::string notes;          // the notes printed under the line ("Ball Position = 1 Ball Number = 7"); may be empty
    std::string terminal;       // the station that printed it, as printed
    std::string logId;          // the writer logged on, as printed; empty when the line has none
};

// The note the restore command writes into the day's file the location goes on in: the lines above
// it were printed before the site's database was brought back from a backup, and those that have no
// row in it were lost with it. It stands under no heading, so no reader takes it for a transaction.
inline constexpr const char *kRestoreNote = "The site's database was restored from a backup here";
// Appends the note, with the moment of the restore, to the day's file; nothing when it is missing.
void noteRestore(const std::string &dayFile, const std::string &moment);

// The transaction lines of a day's file in the order printed; none when the file is missing. The
// day end's own notes (ED) are left out: they stand for no work. Lines above the last restore note
// are marked so.
std::vector<PrintedLine> printedLines(const std::string &dayFile);

// The file of the location's day in the transaction folder (its setting TranslogPath, ending in its
// separator), by the log printer's own rule (locationDayFile): a day begun under the earlier naming
// is read where it was written. The witness reads files without the site's list of locations, so a
// file of the earlier naming counts as this location's wherever it stands.
std::string dayFilePath(const std::string &translogFolder, std::string_view location, long long day);

// The highest numbers the location's day's files show from a day on.
struct PrintedNumbers {
    std::int64_t highestTicket = 0; // of a sale or replay (keno_parent's number)
    std::int64_t highestSaved = 0;  // of a saved ticket (keno_parent_saved's number)
    std::int64_t highestGame = 0;   // of a game closed: its close, balls, verification or edit (absolute)
    long long lastDay = 0;          // the last day with a file; fromDay - 1 when none has one
};

// The days from fromDay on are read while they follow one another (a day without a file ends the
// run, but fromDay itself may have none yet). A file is read once: later calls read only what was
// appended since, so a reservation of numbers pays for the lines printed since the last one.
PrintedNumbers printedNumbers(const std::string &translogFolder, const std::string &location, long long fromDay);

} // namespace core
