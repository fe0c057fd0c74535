#pragma once

// Helpers the members of clsTicketCreate share; nothing outside this folder includes this file.

#include <component/Recordset.h>
#include <component/Variant.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {
class ADOUtility;
}

namespace quillmark::detail {

// A ticket number as the stations print and scan it: the selling terminal's four digits, one blank,
// then the sequence number's digits.
struct TicketNumber {
    std::string terminalText; // the four characters as given ("0012")
    std::string sequenceText;
    std::int32_t terminal = 0;
    std::int64_t sequence = 0;
};

// None when the text is not a ticket number (core::isTicketSerial), or its sequence is beyond a Long. The parts reach SQL
// only as bound numbers, so a scanned or typed text can never change a statement.
std::optional<TicketNumber> parseTicketNumber(const std::string &text);

// Whether a ticket number the database holds no ticket under was printed before the site's database
// was restored from a backup: a number the restored database never held (the restore command records
// them so), or one the location's day's files show sold in the days the restore lost.
bool lostByRestore(core::ADOUtility &ado, const std::string &location, std::int64_t sequence);

// Runs what a test set to hold a call up right before its lines are printed (the host paused inside
// the call); nothing otherwise.
void beforePrinting();
void holdUpBeforePrintingForTests(std::function<void()> holdUp);

// A terminal number or log id: digits only (blanks around them allowed), within a Long.
std::optional<std::int32_t> parseWholeNumber(std::string_view text);

// An amount as decimal text ("12.50", "-50"); none for text that is not a finite number.
std::optional<double> parseAmount(const std::string &text);

// The server's current date and time of day as stored and returned: "YYYY-MM-DD", "HH:MM:SS", and
// the minutes that local time was ahead of UTC, which the log's rows keep beside it.
struct Stamp {
    std::string date;
    std::string time;
    int offsetMinutes = 0;
};
Stamp currentStamp();

// A stored value as text; a Null raises 94 "Invalid use of Null", as the stations' old code did
// when it met an empty column it needed.
std::string textOf(const platform::Variant &value);
std::string fieldText(const platform::Recordset &rs, const std::string &name);

// Money kept and compared in whole cents; texts in the "CStr" form (no blank, ".5", "-12.35").
std::int64_t centsOf(const platform::Variant &value);
double dollars(std::int64_t cents);
// The sum of a ticket's won amounts, rounded to cents once: a way's share of a cent counts.
std::int64_t sumInCents(const std::vector<platform::Variant> &values);
std::string centsText(std::int64_t cents);

// The displayed number of an absolute game: the numbering runs 1..range and skips every absolute
// number that is a multiple of range + 1. Raises 11 "Division by zero" for a range below 0.
std::int64_t displayedGame(std::int64_t absGame, std::int64_t range);

// Games of a ticket still to be drawn while openAbs is the open game: numberOfGames less the
// ticket's games already closed (the game numbers from ticketAbs up to the open game, less the
// skipped multiples of range + 1). 0: its last game is the one closed last; below 0: later games
// have closed since.
std::int64_t gamesLeft(std::int64_t ticketAbs, std::int64_t numberOfGames, std::int64_t openAbs, std::int64_t range);

// The pre-programmed board regions, matched exactly: SB PB ST PT SR RT SL PL SE PE.
bool isRegionWagerType(std::string_view wagerType);
// The special type a region ticket is sold under: "B" for SB and PB, "T", "R", "L", "E" likewise.
std::string regionLetter(std::string_view wagerType);
// Their numbers as the station rebuilds the grid from them: "41;42;...;80;?".
std::string regionNumbers(std::string_view wagerType);

// The text with every control character (CR, LF, tab, ...) turned into a blank.
std::string withoutControlCharacters(std::string_view text);

} // namespace quillmark::detail
