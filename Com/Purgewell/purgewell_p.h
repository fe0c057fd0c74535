#pragma once

// Helpers the members of clsPurgewell share; nothing outside this folder includes this file.

#include <core/data/ArgumentText.h>
#include <core/data/ADOUtility.h>
#include <component/Variant.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace purgewell::detail {

// The moment a member starts, in the forms every writer of the log uses.
struct Stamp {
    std::string date;     // YYYY-MM-DD
    std::string time;     // HH:MM:SS
    std::string dateTime; // YYYY-MM-DD HH:MM:SS
    int month = 0;        // 1..12
    int year = 0;
    int offsetMinutes = 0; // how far the local time is ahead of UTC, kept beside the log's stamps
};
Stamp stampNow();
// Now less whole calendar days, time of day kept, as "YYYY-MM-DD HH:MM:SS": the cut-off that stored
// dates ("YYYY-MM-DD", which sort before any time of their own day) are compared with.
std::string daysBeforeNow(int days);

// A terminal number or log id as a bound number; none when the text is not a whole number.
std::optional<long long> wholeNumber(const std::string &text);

// Whether the terminal and the log id a caller names are a station and an active writer of the
// location: the rows the day-end methods write name them.
bool isStationAndWriter(core::ADOUtility &ado, const std::string &location, long long terminal, long long logId);

// Whether a location's text keeps its rule: 1 to 20 characters, none a control character.
using core::isLocationText;

// Whether a location may become part of a file name or a script argument: letters, digits, "-"
// and "_" only, as the site set-up allows.
bool isSafeLocationName(const std::string &location);

// A statement as run, followed by its bound values, for the failure log:
// "delete from t where GameLocation = ? ('A1')".
std::string describeStatement(const std::string &statement, const platform::VariantList &params);

// "purgewell.txt" in the debug folder: one line per statement, "<code> = <statement>", CR LF, the
// file opened, written and closed for each line so a run that dies leaves every line before it.
// A line that cannot be written raises 76 "Path not found" (no such folder) or 75.
void writeFailureLogLine(const std::string &debugFolder, bool startsAnew, const std::string &code,
                         const std::string &statementText);

// Raises 53 "File not found" when path is not an executable file, so a call that would start it
// fails before its work commits.
void checkRunnable(const std::string &path, const std::string &source);

// The program that turns the closed day's log into a PDF: a site's own ConvertToPDF.bat in its
// batch folder where it has put one there, else the converter installed with the programs, so
// that every site runs the one its package upgrades.
std::string pdfConverter(const std::string &batFolder, const std::string &installed);
// Starts the program with these arguments, detached and without a shell; nothing waits for it.
// Raises under source when it cannot be started.
void startDetached(const std::string &path, const std::vector<std::string> &arguments, const std::string &source);
// What the day end answers when its converter failed with this status (-1 not started, -2 killed):
// the PDF missing and the command that makes it again.
std::string reportNotMadeText(const std::string &converter, const std::vector<std::string> &arguments, int status);

// The statements of V2_CleanTickets in their order, with their values: a test asks the database how
// it would run them over a site's history.
std::vector<std::pair<std::string, platform::VariantList>> ticketArchiveStatements(const std::string &location,
                                                                                   const std::string &cutOff);

// The columns of the four ticket tables, in table order; the live, staging and archive tables
// each carry exactly these, so every copy names them from one list.
extern const char *const kParentColumns;
extern const char *const kChildColumns;
extern const char *const kOriginalGroupColumns;
extern const char *const kWaysPlayedColumns;

} // namespace purgewell::detail
