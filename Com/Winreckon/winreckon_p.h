#pragma once

// Helpers the members of clsWinreckon share; nothing outside this folder includes this file.

#include <core/data/ArgumentText.h>
#include <component/Recordset.h>
#include <component/Variant.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winreckon::detail {

// A win in whole cents by the calculation's cent rule, judged on the amount's decimal text (at
// most 15 significant digits), never on its binary value: with three or more decimals the amount
// is rounded to the cent with a tie going to the even cent, and one cent more is paid when the
// third decimal is 5 (7.125 -> 7.13, 7.375 -> 7.39, 7.1251 -> 7.14). Fewer decimals stay as they are.
std::int64_t winCents(double amount);
double dollars(std::int64_t cents);

// A stored number; a Null raises 94 "Invalid use of Null", text that is not a number 13.
double numberOf(const platform::Variant &value);
std::optional<double> optionalNumber(const platform::Variant &value);
double need(const std::optional<double> &value); // 94 for a missing value
// A stored value as text, trimmed; Null reads as "".
std::string trimmedText(const platform::Variant &value);
// payout x price / base, the product first; 11 "Division by zero" for a base of 0.
double perUnit(double payout, double price, double base);

// The numbers of a way: its NumbersPlayed split at "|" into at most count + 1 pieces, piece 0
// skipped, each piece read by its leading digits. Raises 9 "Subscript out of range" when the text
// holds fewer pieces.
std::vector<int> wayNumbers(std::string_view numbersPlayed, int count);
// The leading whole number of a text after blanks; 0 when it begins with none.
int leadingNumber(std::string_view text);

// The draw as the catch counts read it: draw order and sorted, `balls` of each.
struct Draw {
    const std::vector<std::int16_t> &drawn;
    const std::vector<std::int16_t> &sorted;
    int balls;
};
int anyOrderCatch(const Draw &draw, const std::vector<int> &numbers);
int inOrderCatch(const Draw &draw, const std::vector<int> &numbers);
int lotteryPositionCatch(const Draw &draw, const std::vector<int> &numbers);
int lotteryFirstBallsCatch(const Draw &draw, const std::vector<int> &numbers);
bool lastBallHit(const Draw &draw, const std::vector<int> &numbers);
bool isDrawn(const Draw &draw, int number);

// The VG row's notes, the way the game was drawn: the configured source's own text ("Ball Draw
// Automated Ball Blower.", "Ball Draw RNG.", "Ball Draw Manual.") when one source drew every ball,
// "Ball Draw Manual." when the keypad did; a blower's or a generator's draw finished on the keypad
// counts both ("Ball Draw Automated Ball Blower: 3 balls, keypad: 17 balls.", "... 1 ball ...").
std::string drawSourceNotes(bool blower, bool rng, int drawnBalls, int typedBalls);

// The wager types of the board regions, matched exactly.
bool isRegionWagerType(const std::string &wagerType);

// The time of day of a printed line by the site's clock, as stored: "HH:MM:SS". A row's date and
// time come from one reading, core::siteStamp.
std::string currentTimeText();

// One transaction line through the log printing server on that host (this machine when empty).
void printTransactionLine(std::int32_t game, const std::string &code, const std::string &location, std::int32_t terminal,
                          const std::string &logId, const std::string &inkrolling, const std::string &server,
                          const std::string &notes);

// The same line as a row of the transaction lines a results block carries before or after it
// (Inkroll.clsPrint.PrintResultsBlock), stamped now.
platform::Recordset transactionLines(std::int32_t game, const std::string &code, std::int32_t terminal,
                                     const std::string &logId, const std::string &notes);

// What the day's transaction file holds of the games' printed results: by game, the blocks that
// stand whole (the game's totals, then its VG line; a VG line noted as a reprint's mark ends none),
// and the highest game any totals or VG line names (0 for a missing file).
struct DayFileResults {
    std::map<long, int> wholeBlocks;
    long highestGame = 0;
    bool operator==(const DayFileResults &) const = default;
};
// The reading of a day's file line by line, from its start; results() as if the file ended there.
class DayFileReading {
public:
    void readLines(std::string_view text); // lines ended by "\n"; a last one without may follow
    DayFileResults results() const;

private:
    void readLine(std::string_view raw);
    void endOfBlock(bool reprintMark);

    DayFileResults m_found;
    std::map<long, int> m_totalsWaiting; // games whose totals stand in the file without their VG line yet
    std::optional<long> m_vgLine;        // the game of the VG line just read, until its notes say what it is
    bool m_underHeading = false;
    bool m_dated = false; // the lines under the last heading print their date
    bool m_notesNext = false;
};
// What the day's file holds now. Within a process each file is read once: a later call reads only
// what was appended since (a file replaced, or shorter than what was read, is read again whole).
DayFileResults resultsInDayFile(const std::string &path);
// The notes of the VG line that heads a reprinted block begin with this.
extern const char *const kReprintNote;

// The shape rules of the argument table in WinreckonCodes.h: whether a caller's text keeps them.
using core::isLocationText;
inline bool isServerText(std::string_view text) { return core::isServerHostText(text); }
bool isInkrollingFlag(std::string_view text);    // "Y", "N" or ""
bool isGameNumberText(std::string_view text);    // 1 to 10 digits within a Long
bool isBallDrawText(std::string_view text);      // 1 to 80 numbers of 1 to 80 joined by ","

// A line in the system log: the server runs unattended and shows no dialogs.
void notice(const std::string &text);
// Tests catch the lines instead; an empty sink sends them to the system log again.
void setNoticeSinkForTests(std::function<void(const std::string &)> sink);

} // namespace winreckon::detail
