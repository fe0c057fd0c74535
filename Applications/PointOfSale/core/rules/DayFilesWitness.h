#pragma once

// The parts the witness of the location's day's files is made of, shared by its three concerns:
// reading the day's files and the record of committed calls beside them (DayFilesReading.cpp),
// comparing them with a database (DatabaseComparison.cpp), and settling what a database lost
// (LostWorkSettlement.cpp). Not for use outside them: RestoredDatabase.h is what callers use.

#include <core/rules/RestoredDatabase.h>

#include <component/Variant.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace core {

class DatabaseConnection;

namespace witness {

// Reading the day's files.

// The site's folder of day's files.
std::string translogFolder();

// The lines of the location's day's files from the database's day on, each with its day.
struct DayLine {
    long long day;
    PrintedLine line;
};
std::vector<DayLine> linesSince(const DayFilesAndDatabase &found);

// The codes of the lines whose row names the ticket (keno_trans_log's SeqNumber) and of those whose
// row names the game: what a lost line is found by.
bool namesTicketRow(const std::string &code);
bool namesGameRow(const std::string &code);

// The record, beside the location's day's files, of the lines whose call committed: "CT 1234" a
// line, written once the commit returned. Like the files it outlives the database, so a line
// without its row that it names was committed and then lost with the database; one it does not name
// was rolled back, or its host died before the commit (nothing of the call stands). The lines a
// location's record names, and how it names a line.
std::set<std::string> committedLines(const std::string &location);
std::string committedKey(const PrintedLine &line);

// Whether the day's file holds a restore's note: its lines below the last note were printed after
// that restore.
bool holdsRestoreNote(const std::string &dayFile);

// Whether the day was ended: its report was made from its file.
bool dayEnded(const std::string &location, long long day);

// The balls a day's file shows drawn in the game, in the order drawn.
std::vector<std::string> ballsOf(const std::vector<DayLine> &lines, const std::string &game);

// The date of a line as the rows keep it ("2026-12-16" of "12/16/2026"); the site's date today for
// a line of a file printed without dates.
std::string rowDate(const PrintedLine &line);

// The place and the number of the ball a draw's line shows; none where it shows no ball.
std::optional<std::pair<int, std::string>> placedBall(const PrintedLine &line);

// A verification's line is printed once its calculation has committed (a line cannot be taken
// back, and a calculation may fail to its last statement): the line is itself the record of the
// commit, and no record beside the files is written for it.
bool printedAfterCommit(const std::string &code);

// How the refusal and the manager's list name a lost line.
std::string lostLineText(const LostLine &lost);

// The cents of an amount as a day's file prints it ("$40.00", "($40.00)"); 0 when it holds none.
std::int64_t centsOf(const std::string &amount);
std::string dollarsOf(std::int64_t cents);

// Comparing with a database.

// A number read from the database, 0 where it is null.
std::int64_t integerOr0(const platform::Variant &value);

// The tables whose keys are printed, and the code of the line that prints a new one.
struct NumberedTable {
    const char *table;
    std::int64_t PrintedNumbers::*printed;
    std::int64_t DayFilesAndDatabase::*numbered;
    const char *what;
};
inline constexpr NumberedTable kNumberedTables[] = {
    {"keno_parent", &PrintedNumbers::highestTicket, &DayFilesAndDatabase::ticketsNumbered, "ticket"},
    {"keno_parent_saved", &PrintedNumbers::highestSaved, &DayFilesAndDatabase::savedNumbered, "saved ticket"},
};

// Whether the database has the record of reserved number blocks (a database made before it lacks it).
bool blockRecordExists(DatabaseConnection &connection);

// Notes, on the connection (in its transaction where it has one), that the location's database was
// found restored now: the journal's questions and the papers of the lost days are judged by it.
void noteRestoreFound(DatabaseConnection &connection, const DayFilesAndDatabase &found, const std::string &by);

} // namespace witness

} // namespace core
