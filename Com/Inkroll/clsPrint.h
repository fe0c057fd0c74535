#pragma once

#include <core/data/ADOUtility.h>

#include <component/Recordset.h>

#include <cstdint>
#include <string>
#include <vector>

namespace inkroll {

// The log printing server: writes transaction lines, game results and drawer totals to the
// location's daily transaction file and, when the location prints its log, to the log printer.
//
// Every member appends the whole text of its call in one locked write, so lines of callers in other
// processes never interleave with it. The file is written on every call; the printer gets the same
// bytes as one job only when pstrInkrolling is exactly "Y". Nothing written here is taken back by a
// caller's rollback: callers print after their own work has committed.
//
// Failures are raised as ComError with the number and text of the fault and the source
// "clsPrint.<member>".
//
// What each argument may hold, checked before anything is written to the file or the printer:
//
// | argument                                  | may hold                                            | refused with         |
// |-------------------------------------------|-----------------------------------------------------|----------------------|
// | pstrGameLocation                          | 1 to 20 characters once trimmed, no control         | 52 "Bad file name or |
// |                                           | character, no '/', not "." or ".."; a location      | number"              |
// |                                           | without a configuration row writes its file number 0|                      |
// | pstrInkrolling                            | 0 to 255 characters, no control character; only     | 5 "Invalid procedure |
// |                                           | exactly "Y" prints                                  |                      |
// |                                           |                                                     | call or argument: "  |
// |                                           |                                                     | and the argument     |
// | pstrNotes                                 | 0 to 1000 characters, no control character          | 5                    |
// | every other text, and the terminal,       | 0 to 255 characters, no control character (a line   | 5                    |
// | sequence and ticket type of poRs's rows   | break would add a line of the caller's making)      |                      |
// | pstrReEvalFlag                            | as every text; only exactly "RE" adds its line      | 5                    |
// | pintNumOfBallsDrawn                       | -1 (every ball) to 80                               | 5                    |
// | an amount or total                        | a number, or blank (else 13 "Type mismatch")        | 13                   |
class clsPrint {
public:
    clsPrint(); // reads DebugPath and TranslogPath from BallBoard.ini

    void PrintBallDraw(const std::string &pstrBallDraw, std::int16_t pintNumOfBallsDrawn,
                       const std::string &pstrGameLocation, const std::string &pstrInkrolling);
    void PrintDrawerReport(const std::string &pstrGameLocation, const std::string &pstrInkrolling);
    // Returns "" (callers ignore it). Optional parameters left out are "".
    std::string PrintTrans(const std::string &pstrTransType, const std::string &pstrTime,
                           const std::string &pstrLogId, const std::string &pstrTerminalNum,
                           const std::string &pstrGameLocation, const std::string &pstrInkrolling,
                           const std::string &pstrGameNumber = "", const std::string &pstrTicketTerminal = "",
                           const std::string &pstrTicketNum = "", const std::string &pstrNumberOfGames = "",
                           const std::string &pstrAmount = "", const std::string &pstrNotes = "");
    // poRs: one row per winning ticket with terminalnum, seqnumber, absgamenumber, numberofgames,
    // tickettype, then the amount won in this game and the ticket's total so far (read by position).
    // Returns "".
    std::string PrintWinners(platform::Recordset poRs, const std::string &pstrGameLocation,
                             const std::string &pstrInkrolling);
    void PrintWinnersHeading(const std::string &pstrGameNumber, const std::string &pstrGameLocation,
                             const std::string &pstrInkrolling);
    // pstrReEvalFlag "RE": the game is calculated again after its draw was edited. Returns "".
    std::string PrintGameTotals(const std::string &pstrGameNumber, const std::string &pstrHandle,
                                const std::string &pstrTicketCount, const std::string &pstrPaids,
                                const std::string &pstrPaidCount, const std::string &pstrVoids,
                                const std::string &pstrVoidCount, const std::string &pstrNet,
                                const std::string &pstrGameLocation, const std::string &pstrInkrolling,
                                const std::string &pstrReEvalFlag = "");

    // A game's results as one block: the transaction lines before it (rows of TransType, Time,
    // LogId, TerminalNum, GameNumber, Notes, as PrintTrans prints them), the winners' heading and
    // winners (none when poRsWinners has no row), the game totals, the ball draw, the drawer
    // totals, and the lines after it. The block is written in one append and printed as one job:
    // a disk that is full part way leaves none of it. Returns "".
    std::string PrintResultsBlock(const std::string &pstrGameLocation, const std::string &pstrInkrolling,
                                  platform::Recordset poRsLinesBefore, platform::Recordset poRsWinners,
                                  const std::string &pstrGameNumber, const std::string &pstrHandle,
                                  const std::string &pstrTicketCount, const std::string &pstrPaids,
                                  const std::string &pstrPaidCount, const std::string &pstrVoids,
                                  const std::string &pstrVoidCount, const std::string &pstrNet,
                                  const std::string &pstrReEvalFlag, const std::string &pstrBallDraw,
                                  std::int16_t pintNumOfBallsDrawn, platform::Recordset poRsLinesAfter);

private:
    // The text of each member, for the member alone and for the block.
    std::string transText(const std::string &pstrTransType, const std::string &pstrTime, const std::string &pstrLogId,
                          const std::string &pstrTerminalNum, const std::string &pstrGameNumber,
                          const std::string &pstrTicketTerminal, const std::string &pstrTicketNum,
                          const std::string &pstrNumberOfGames, const std::string &pstrAmount,
                          const std::string &pstrNotes);
    std::string winnersHeadingText(const std::string &pstrGameNumber);
    std::string winnersText(platform::Recordset &poRs, long last);
    std::string gameTotalsText(const std::string &pstrGameNumber, const std::string &pstrHandle,
                               const std::string &pstrTicketCount, const std::string &pstrPaids,
                               const std::string &pstrPaidCount, const std::string &pstrVoids,
                               const std::string &pstrVoidCount, const std::string &pstrNet,
                               const std::string &pstrReEvalFlag);
    std::string ballDrawText(const std::string &pstrBallDraw, std::int16_t pintNumOfBallsDrawn, const std::string &when);
    std::string drawerReportText(const std::string &pstrGameLocation);

    template <typename Build>
    void printCall(const char *member, const std::string &location, const std::string &inkrolling, Build &&build);
    platform::Recordset openRecordset(const std::string &statement, const platform::VariantList &params);
    long transLogNum(const std::string &location);
    std::string SelectionSort(std::vector<std::string> &values);
    long calclastgame(const std::string &location);
    [[noreturn]] void raiseFrom(const char *member); // inside a catch: keeps the error, raises it as ours

    long m_lngErrNum = 0;
    std::string m_strErrDesc;
    std::string m_strDebugPath;
    std::string m_strTranslogPath;
    core::ADOUtility m_ado{core::Deliverable::Inkroll};
};

// Registers Inkroll.clsPrint with the component layer (in-process callers and the component host).
void registerInkroll();

} // namespace inkroll
