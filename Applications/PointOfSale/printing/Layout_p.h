#pragma once

// Rules the ticket, receipt, copy and card layouts share; no other folder includes this.

#include "LabelJob.h"
#include "PrintArrays.h"

#include <composition/TicketArrays.h>

#include <functional>
#include <string>
#include <vector>

namespace printing::detail {

// VB's "Subscript out of range", raised by a layout or print array asked for a line it lacks.
inline constexpr long kSubscriptOutOfRange = 9;

// Terminal and sequence parts of a replayed ticket's number ("0007 1234" gives "0007" and "1234").
// A number that is not blank but shorter than five characters has no sequence part and raises
// ComError 5.
struct ReplayParts {
    std::string terminal;
    std::string sequence;
};
ReplayParts replayParts(const std::string &replayedTicket);

// Displayed number of an absolute game; raises ComError 11 for a game range of -1.
long firstGame(long absGameNumber, int gameRange);

// ways/spots @ price name: " 2/3 @ 1 Regular".
std::string wayLineText(const composition::GcaRow &row, int spots);

// The price of the ticket as printed: one game's total, times the games unless a parlay or daily
// double ticket (which cost their one-game total).
double ticketAmount(const std::vector<composition::GcaRow> &gca, int maxNumsInGroup, const std::string &ticketType,
                    int numOfGames);

// Where the lines of the priced way rows go: three columns of five, and one position for every line
// past the fifteenth.
struct SlotRule {
    int columns[3];
    int secondColumnWide; // the second column when six to ten lines print
    int rows[5];          // by slot modulo 5
    int overflowRow;
    bool messageEveryRow; // the overflow message for every row met from then on, not only printed lines
};

struct WayLine {
    int column;
    int row;
    std::string text;
};

int printableRows(const std::vector<composition::GcaRow> &gca, int maxNumsInGroup);
std::vector<WayLine> wayLines(const std::vector<composition::GcaRow> &gca, int maxNumsInGroup, const SlotRule &rule,
                              Messages &messages);

// DPL font digit of all way lines for the number of lines printed.
char wayLineFont(int lines);

// The EPL2 position text "x,y".
std::string at(int x, int y);

// Builds a job and sends it; a failure of either becomes the writer's error message under the
// procedure's name, and nothing is printed.
PrintOutcome trapped(const char *procedure, const std::function<std::string(Messages &)> &build);

// The board of every EPL2 image: per number its box, its text, and under a marked number a second
// reversed text (the mark, or what markText makes of it).
void eltronBoard(Epl2Writer &job, const EltronArray &board, int numberOfBalls,
                 const std::function<std::string(int number, const std::string &mark)> &markText);

// The board of the DPL receipts, copy and ball draw: a marked number in inverse between "A5" and "A1",
// its mark 20 rows lower.
void dataMaxInverseBoard(DplWriter &job, const DataMaxArray &board, int numberOfBalls);

// The opening of the DPL ticket, card and copy jobs, with the station's speed and heat.
void dplTicketOpening(DplWriter &job, const PrinterSettings &printer, std::string_view length,
                      std::string_view stop);

} // namespace printing::detail
