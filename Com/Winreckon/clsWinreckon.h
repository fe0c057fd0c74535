#pragma once

#include <core/data/ADOUtility.h>

#include <component/ComError.h>
#include <component/Recordset.h>
#include <component/Variant.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace winreckon {

struct WayWrite;

// One progressive wager type of the location and the ways of this game that won its jackpot.
struct ProgressiveCount {
    std::string WagerType;
    std::int16_t WinnerCount = 0;
};

// A way as the calculation addresses it: identical ways of one ticket share one key and are
// evaluated and written together.
struct WayKey {
    std::int64_t terminal = 0;
    std::int64_t sequence = 0;
    std::string numbersPlayed;
    std::string wagerType;
    platform::Variant price;
};

// The pay calculation server: verifies a game of a location by evaluating every way of every
// unsettled ticket against the game's draw and the location's pay tables, then settles the game
// (progressive jackpots, the aggregate cap, big wins, the VG and GP rows) and prints its results.
//
// One object serves one calculation. All its database work is one transaction: the caller's when it
// has one (the ball-draw server), else its own. A failure rolls everything back and is raised as
// ComError with the code of WinreckonCodes.h, or with the underlying error's number and text, under
// the source "clsWinreckon.<member>". Printed lines go out only once the calculation is committed.
class clsWinreckon {
public:
    clsWinreckon(); // DebugPath from BallBoard.ini, [General] DebugPath

    // Members callers reach by name.
    std::string CalculateTickets(const std::string &pstrGameLocation, const std::string &pstrTerminalNumber,
                                 const std::string &pstrLogId, const std::string &pstrMTSServer,
                                 std::int16_t pintGameRange, const std::string &pstrInkrolling);
    // Calculates the game before the open one again; pintGameNumber takes no part.
    std::string ReCalculateTickets(const std::string &pstrGameLocation, const std::string &pstrTerminalNumber,
                                   const std::string &pstrLogId, std::int32_t pintGameNumber,
                                   const std::string &pstrMTSServer, std::int16_t pintGameRange,
                                   const std::string &pstrInkrolling);
    // Reads winners and totals now and prints them through the log printing server once the
    // caller's work is committed. Returns "".
    std::string PrintGameResults(const std::string &pstrGameLocation, const std::string &pstrInkrolling,
                                 const std::string &pstrGameNumber, const std::string &pstrBallsDrawnUnsorted,
                                 const std::string &pstrMTSServer, std::int16_t pintBallsDrawnPerGame,
                                 const std::string &pstrReEvalFlag = "");
    // Prints again, marked as a reprint, the results block of each of the day's verified games that
    // the day's transaction file on this host does not hold whole (a print lost with its host, or
    // refused by a full disk). Answers how many it printed; a print that fails is raised.
    std::string PrintMissingResults(const std::string &pstrGameLocation, const std::string &pstrInkrolling,
                                    const std::string &pstrMTSServer);
    // Writes the game's big-win row of each ticket in place of the same row written before, so that
    // a game whose rows are written again has each win once; the rows the jackpot sharing wrote stay.
    // 0, or -1 when a statement was refused (and nothing of the call stays).
    std::int16_t InsertKenoBigWins(const std::string &pstrGameLocation, const std::string &pstrGameNumber);

    // ---- The members below are not reachable by callers; the calculation and the tests use them.

    // The draw of the verified game, in draw order and sorted, as texts and numbers; the number
    // arrays have one element more, which stays 0. Raises 9 "Subscript out of range" for a draw
    // shorter than BallsDrawnPerGame.
    void loadDraw(const std::string &ballDrawString);
    // Of the loaded draw: its balls, and those of them the operator typed on the keypad (an "NR"
    // row of the game names them; a ball typed and taken out again is not counted).
    int drawnBallCount() const;
    int typedBallCount(std::int32_t game, const std::string &location);

    std::int16_t BinarySearch(const std::string &number) const;
    std::int16_t EvaluateOrderMattersNot(const std::string &numbersPlayed, std::int16_t numOfNums) const;
    std::int16_t EvaluateOrderMatters(const std::string &numbersPlayed, std::int16_t numOfNums) const;
    std::int16_t EvaluateOrderMattersLottery(const std::string &numbersPlayed, std::int16_t numOfNums) const;
    std::int16_t EvaluateOrderMattersNotLottery(const std::string &numbersPlayed, std::int16_t numOfNums) const;
    bool EvaluateLastBallBonus(const std::string &numbersPlayed, std::int16_t numOfNums) const;
    std::int16_t EvaluateBottom() const;
    std::int16_t EvaluateTop() const;
    std::int16_t EvaluateLeft() const;
    std::int16_t EvaluateRight() const;
    std::int16_t EvaluateEdge() const;
    static std::int32_t CalcLastGame(std::int32_t firstGame, std::int16_t numberOfGames, std::int16_t gameRange);
    static std::string SelectionSort(std::vector<std::string> &balls);

    void PopulateGameConfiguration(const std::string &location);
    void populateProgressiveData();
    void updateProgressiveData(const std::string &wagerType);

    std::string getBallDrawString(std::int32_t game, const std::string &location);
    bool updateGameStatus(const std::string &location);
    bool insertTransaction(std::int32_t game, const std::string &date, const std::string &time,
                           const std::string &code, const std::string &location, std::int32_t terminal,
                           std::int16_t shift, const std::string &logId, const std::string &inkrolling,
                           const std::string &server, const std::string &notes, std::int16_t gameRange);
    bool WriteTransaction(std::int32_t game, const std::string &date, const std::string &time,
                          const std::string &code, const std::string &location, std::int32_t terminal,
                          std::int16_t shift, const std::string &logId, const std::string &inkrolling,
                          const std::string &server, const std::string &notes, std::int16_t gameRange);

    std::int16_t AggregateWinCheck(std::int32_t game);
    void BigWinNotification(std::int32_t game);
    std::int16_t updateprogressivewinners(const std::string &wagerType, std::int16_t count, std::int32_t game);
    std::int16_t updateKenoChild(double win, std::int32_t game, std::int16_t spotsCaught, const std::string &terminal,
                                 const std::string &sequence, const std::string &numbersPlayed);

    // Object state the calculation fills and the members above read.
    std::string DebugPath;
    std::string pstrGameLocation;
    double MinWinGMApproval = 0;
    std::int16_t BallsDrawnPerGame = 0;
    double MinWinGMVideo = 0;
    double MinWinOfficialNotify = 0;
    double MaxAggregateWinAmount = 0;
    double MinAmountInAggregateCalc = 0;
    std::vector<ProgressiveCount> ProgressiveCounts;
    std::vector<std::string> strBallsDrawn;
    std::vector<std::string> strBallsSorted;
    std::vector<std::int16_t> intBallsDrawn;
    std::vector<std::int16_t> intBallsSorted;
    // The ways updateProgressiveData counted, by wager type: the sharing pays exactly these.
    std::map<std::string, std::vector<WayKey>> progressiveWays;

    long lastErrorNumber() const { return m_lngErrNum; }
    const std::string &lastErrorDescription() const { return m_strErrDesc; }

private:
    struct PayRow;
    struct Calculation;
    struct Way;
    struct Outcome;
    struct GameResults;

    std::string calculate(Calculation &calc);
    void setUp(Calculation &calc);
    void checkCaller(Calculation &calc);
    // Sets PostgreSQL's hash and merge joins, its parallel workers of a query, and with a fourth value
    // its sequential scans, to {hash, merge, workers[, scan]} for the transaction; answers the values
    // they had (nothing on SQLite, where a call changes nothing).
    std::vector<std::string> joinOnIndexes(const std::vector<std::string> &settings);
    void evaluateTickets(Calculation &calc);
    void evaluateTicket(Calculation &calc, const std::vector<platform::VariantList> &rows, std::size_t first,
                        std::size_t last);
    // Creates the connection's own table the first time and empties it; true when either fails.
    bool freshOwnTable(const std::string &table, const std::string &columns);
    void keyTable(const std::string &table, const std::string &columns, std::size_t width,
                  const std::function<void(std::size_t, platform::VariantList &)> &row, std::size_t count,
                  long failureCode);
    void settle(Calculation &calc);
    Outcome evaluateStraight(Calculation &calc, const Way &way);
    Outcome evaluateLottery(Calculation &calc, const Way &way);
    Outcome evaluateParlay(Calculation &calc, const Way &way, bool dailyDouble);
    std::int16_t regionOrOrderCatch(Calculation &calc, const Way &way, const std::string &specialType,
                                    std::int16_t &orderCatch, bool &lastBallHit, bool straight);
    const PayRow &payRow(Calculation &calc, const Way &way, std::int16_t spotsCaught);
    long writeWay(Calculation &calc, const Way &way, WayWrite write);
    void writeWays(Calculation &calc);
    void finishTickets(Calculation &calc);
    void finishReadTickets(Calculation &calc);
    GameResults gatherGameResults(const std::string &location, const std::string &gameNumber);
    // The error a caller gets when the game's results were not printed: the log printer's as its cause.
    static platform::ComError resultsNotPrinted(const std::exception &cause);
    long reprintMissingResults(const std::string &location, const std::string &inkrolling, const std::string &server);
    // The block is printed whole or not at all, with the transaction lines given before and after it.
    static void printGameResults(const GameResults &results, const std::string &location, const std::string &inkrolling,
                                 const std::string &gameNumber, const std::string &ballsUnsorted,
                                 const std::string &server, std::int16_t ballsPerGame, const std::string &reEvalFlag,
                                 const platform::Recordset &linesBefore = {}, const platform::Recordset &linesAfter = {});
    void appendDebugLine(const std::string &file, const std::string &line);
    [[noreturn]] void raiseFrom(const char *member); // inside a catch: keeps the error, raises it as ours

    long m_lngErrNum = 0;
    std::string m_strErrDesc;
    std::string m_configuredLocation; // the location whose limits the object holds
    core::ADOUtility m_ado{core::Deliverable::Winreckon};
};

// Registers Winreckon.clsWinreckon with the component layer (in-process callers and the host).
void registerWinreckon();

} // namespace winreckon
