#pragma once

#include <component/Recordset.h>

#include <optional>
#include <string>

namespace ballboard {

struct BoardSettings;

// The display board's reads and its one write on the site database. Each operation opens what it
// needs and closes it before it returns; recordsets come back disconnected. A failure shows the box
// "<number> <description>" and gives the operation's failure result (below); nothing is kept.
// The moment as the board's log rows carry it: local time, "2026-12-31 23:59:59".
std::string logTimeNow();

class clsDataAccess {
public:
    // settings gives the station's location, address and lookup kind; it must outlive the object.
    explicit clsDataAccess(const BoardSettings &settings);

    // The active display theme; none on failure.
    std::optional<platform::Recordset> getActiveOptions();
    // Active marquee lines of 'SYSTEM' and of the location; none on failure.
    std::optional<platform::Recordset> getMarquee(const std::string &pstrLocation);
    // Whether the DEPLOY row is armed ("TRUE") and its moment is still to come; False on failure.
    bool getDeployValue();
    // Logs one row of the board's log: a received text ("RECEIVE") or a ball it showed ("SHOWN").
    // A failed insert goes to the system log and still answers True: the board goes on all the same.
    bool logReceivedData(const std::string &pstrTerminalLocation, const std::string &pstrAction,
                         const std::string &pstrData, const std::string &pstrActionTime);
    // One row of the board's log, at this moment, where no box may wait for anyone (a second copy of
    // the board that ends by itself): any failure goes to the system log alone.
    static void logUnattended(const std::string &pstrTerminalLocation, const std::string &pstrAction,
                              const std::string &pstrData);
    // This station's keno_terminal_config row (empty when it has none); none on failure.
    std::optional<platform::Recordset> GetFinalBallParams();
    // 320 picture files from the INI folders (Primary, Secondary, X, Last; 1.gif to 80.gif), each
    // followed by ",". The groups do not change the list.
    std::string GetTheme(const std::string &pstrPGroupID, const std::string &pstrSGroupID);
    // The draw of the last completed game of this board's location, "0" when there is none, "" on failure.
    // gameNumber, when given, gets that game's number as the board shows it ("" when unknown).
    std::string getFinalBallDraw(std::string *gameNumber = nullptr);
    // The number, as the board shows it, of the game this board's location is at: the game on sale,
    // or the game whose balls are drawn once it closed, until its verification moves the location
    // on. "" when the site has none yet or the database cannot say; a failure shows no box (the
    // board goes on without it).
    std::string currentGameNumber();
    // The number, as the board shows it, of the last completed game of this board's location (the
    // game getFinalBallDraw gives the draw of); "" when unknown, without a box, as above.
    std::string lastCompletedGameNumber();
    // The draw of the game this board's location is at, when that game is closed and not yet
    // verified: its balls so far as stored ("" before the first). None while the game sells, or
    // when the database cannot say (logged, without a box: the board starts open as before).
    std::optional<std::string> drawUnderWay();
    // Whether this board's location has ended its day and no game has closed since: the day end
    // leaves its "End Day" verification row alone in the log until the next day's first close, or,
    // when the log was kept, wagering switched off after the day's last close.
    // False when the database cannot say, without a box (the board goes on without it).
    bool dayEnded();
    // Whether a Vexa keno board hangs on this station; False on failure.
    bool getVexastatus();

    const std::string &terminalNumber() const { return m_terminalNum; }

private:
    // GameNumber of the location's game whose absolute number the expression gives, over the
    // engine state row s; "" when there is none or it cannot be read (logged as what).
    std::string gameNumberFromState(const std::string &game, const std::string &what);

    const BoardSettings &m_settings;
    std::string m_terminalNum;
};

} // namespace ballboard
