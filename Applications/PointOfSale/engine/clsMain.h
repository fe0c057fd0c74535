#pragma once

#include <core/data/ADOUtility.h>

#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <component/Recordset.h>
#include <component/Variant.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class ObjectContext;
}

namespace engine {

class clsSocket;

// The socket client the main program's engine sends board messages through; the ball-draw console
// sets it while its form is loaded. Without it a sender raises error 91.
extern std::shared_ptr<clsSocket> g_oSocket;

// The game engine: the life of a location's games (numbering, close, draw, edit, verification,
// clear) kept in the location's engine state row KENO_BDRAWPARAM2, so that every engine object of
// the location finds the game where the last one left it. An object is made for one procedure and
// dropped after it; every member that changes the game loads the row first and stores it after.
//
// Each change of several rows runs in one database transaction, and the board messages and printed
// lines that tell of it go out only once it has committed. Errors are raised as ComError with the
// source "clsMain.<member>".
class clsMain {
public:
    // socket: where this object's board messages go; null: g_oSocket. The ball-draw server passes
    // its own client and the Drumlink data-access policy.
    explicit clsMain(std::shared_ptr<clsSocket> socket = nullptr,
                     core::Deliverable deliverable = core::Deliverable::drawhall);
    ~clsMain();

    // Top-ten winners and the archive.
    platform::Recordset GetTopTenWinners(const std::string &pstrGameLocation, const std::string &pstrGameNumber);
    bool Archive(const std::string &pstrGameLocation);

    // Configuration and state.
    double GetBallDrawDelaySecs(const std::string &pstrGameLocation); // -1 two rows, -2 none
    platform::Recordset GetParam(const std::string &pstrGameLocation);
    // MaxBallsDrawn and intGameRange are written only when MaxBallsDrawn is above 0.
    void SetParam(std::int16_t fEdit, std::int16_t fReset, std::int16_t intBallCount,
                  const std::string &strBallDrawString, std::int16_t intSelected, std::int16_t intMinGameTime,
                  std::int16_t fGameExists, const platform::Variant &intBallFound, std::int32_t intGameNumber,
                  std::int16_t fOpenGame, const std::string &pstrGameLocation, const std::string &strTerminalNum,
                  const std::string &strLogId, std::int16_t MaxBallsDrawn = 0, std::int16_t intGameRange = 0);
    platform::Recordset PopulateGameConfig(const std::string &pstrGameLocation);
    bool PopulateModuleLevelVariables(const std::string &pstrGameLocation);
    platform::Recordset GetShift(const std::string &pstrGameLocation);

    // Game numbers and rows.
    std::int32_t GetGameNumber(const std::string &pstrGameLocation); // -1 two open games, -2 none
    std::int32_t pubInsertBallDrawString(std::int16_t pintTerminalNum, const std::string &pstrGameLocation);
    std::string getBallDrawString(std::int32_t pintGameNumber, const std::string &pstrGameLocation);
    std::string getBallDrawStringFromBdrawParam2(const std::string &pstrGameLocation);

    // Close and clear.
    bool CloseGame(const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                   const std::string &pstrLogID, const std::string &pstrInkrolling, const std::string &pstrMTSServer);
    void Clear(const std::string &pstrGameLocation, bool pfFormOpening);

    // The draw. DrawBall answers True when the ball was taken out of the draw.
    bool DrawBall(std::int16_t pintIndex, const std::string &pstrGameLocation, const std::string &pstrLogID = "",
                  const std::string &pstrTerminalNum = "", std::int16_t pintLocation = 0,
                  const std::string &pstrInkrolling = "", const std::string &pstrMTSServer = "",
                  std::int16_t pintBallRemoved = 0, bool pfOpeningGame = false);
    std::int16_t GetBallPosition(const std::string &pstrGameLocation);
    // Raise the error of a ball that could not be recorded; the balls before it stay drawn. The
    // sequence position is 64-bit: an unattended station passes 32,767 within days.
    // pstrMTSServer: where each ball's log printer is (the station's server; empty: this process,
    // which on a station serves no log printer, so every ball would fail).
    void AutoDraw(std::int16_t pintBallsDrawnPerGame, const std::string &pstrGameLocation,
                  std::int16_t pintNumberOfBalls, std::int64_t pintBallsSinceReboot,
                  const std::string &pstrMTSServer = "");
    void AutoDrawOnLoad(std::int16_t pintBallsDrawnPerGame, const std::string &pstrGameLocation,
                        std::int16_t pintNumberOfBalls, std::int64_t pintBallsSinceReboot,
                        const std::string &pstrMTSServer = "");
    // Told of each ball a random draw (AutoDraw, AutoDrawOnLoad) of this object records, as soon as
    // it is stored: its place in the draw (1 for the first ball) and its number. A draw's balls
    // come a ball-draw delay apart, so the console shows them as they come instead of standing
    // still for the whole draw. An error the listener raises stops the draw like any other.
    using BallRecorded = std::function<void(int position, int ball)>;
    void onBallRecorded(BallRecorded listener) { m_ballRecorded = std::move(listener); }

    // Edit of the last verified draw, and the undo of its pay calculation ("0" or -31 to -37). Edit has
    // its rows written by GameRecords on the server pstrMTSServer names (this process: empty).
    std::string ReCalculateTickets(const std::string &pstrGameLocation, const std::string &pstrTerminalNumber,
                                   const std::string &pstrLogID, std::int32_t pintGameNumber,
                                   const std::string &pstrMTSServer, std::int16_t pintGameRange,
                                   const std::string &pstrInkrolling);
    void Edit(const std::string &pstrGameLocation, const std::string &pstrTempLogId,
              const std::string &pstrTerminalNum, const std::string &pstrMTSServer, const std::string &pintGameRange,
              const std::string &pstrInkrolling);

    // Verification and game queries. VerifyGame answers True once the game is verified.
    bool VerifyGame(const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                    const std::string &pstrLogID, const std::string &pstrMTSServer, std::int16_t pintGameRange,
                    bool pfGameEdit, const std::string &pstrInkrolling);
    platform::Recordset GetGameInfo(const std::string &pstrGameLocation);
    std::int16_t GetLastBallCalled(const std::string &pstrGameLocation, std::int32_t pintGameNumber,
                                   std::int16_t pintNumberOfBallsCalled);
    bool LastClosedGameVerified(const std::string &pstrGameLocation);
    bool LastClosedGameEdited(const std::string &pstrGameLocation);
    bool CheckGameVerification(const std::string &pstrGameLocation, std::int32_t pintAbsGameNumber);
    void LoadOpenGame(const std::string &pstrGameLocation);
    void InitGame(const std::string &pstrGameLocation);

    // Component services: Activate raises 0x80044E21 "MTS Object Context not set." outside a call.
    void Activate();
    void Deactivate();
    bool CanBePooled() const { return true; }

protected:
    // The state and the steps the ball-draw server builds its own close, draw, edit and clear from:
    // it derives from the engine so that one copy of them serves both.
    void PrivGetParam(const std::string &pstrGameLocation);
    void PrivSetParam(bool fEdit, bool fReset, std::int16_t intBallCount, const std::string &strBallDrawString,
                      std::int16_t intSelected, std::int16_t intMinGameTime, std::int16_t fGameExists,
                      const platform::Variant &intBallFound, std::int32_t intGameNumber, std::int16_t fOpenGame,
                      const std::string &pstrGameLocation, const std::string &strTerminalNum,
                      const std::string &strLogId);
    void storeState(const std::string &location); // PrivSetParam with the object's own fields
    void writeState(const std::vector<platform::Variant> &values, const std::string &location,
                    std::int16_t maxBallsDrawn, std::int16_t gameRange, const char *member);
    platform::Recordset privGetShift(const std::string &pstrGameLocation);
    std::int16_t getMinGameTime(const std::string &pstrGameLocation);
    std::int32_t getNextGameNumber(const std::string &pstrGameLocation);
    std::int32_t GetPreviousGameNumber(std::int32_t absGameNumber);
    bool insertBallDrawString(std::int32_t absGameNumber, std::int32_t terminalNum, const std::string &location,
                              const std::string &start, const std::string &finish, const std::string &draw);
    bool updateGameStatus(const std::string &status, std::int32_t absGameNumber, const std::string &location,
                          const std::string &startTime);
    bool updateT_Stamp_Finish(const std::string &finish, std::int32_t absGameNumber, const std::string &location);
    bool updateBallDrawString(const std::string &draw, std::int32_t absGameNumber, const std::string &location);
    bool insertTransaction(std::int32_t absGameNumber, const std::string &date, const std::string &time,
                           const std::string &code, const std::string &location, const platform::Variant &terminal,
                           std::int16_t shift, const std::string &logId, const std::string &inkrolling,
                           const std::string &server, const std::string &notes);
    std::string GameOpen(const std::string &pstrGameLocation);
    // The database work of the station's steps, each one transaction as the step was, for GameRecords
    // to run where the rows are written; the board messages, waits and debug lines they tell of go to
    // m_stationScript when it is set (see GameRecords.h), else out after the commit. recordDrawnBall
    // answers 1 when the ball was taken out of the draw, 0 when it was put in (or neither), and
    // kGameOpenAlready when the game it would open is open already (nothing written).
    std::int32_t recordDrawnBall(std::int16_t pintIndex, const std::string &pstrGameLocation,
                                 const std::string &pstrLogID, const std::string &pstrTerminalNum,
                                 std::int16_t pintLocation, const std::string &pstrInkrolling,
                                 const std::string &pstrMTSServer, std::int16_t pintBallRemoved);
    void recordClear(const std::string &pstrGameLocation, bool pfFormOpening);
    void recordSetParam(std::int16_t fEdit, std::int16_t fReset, std::int16_t intBallCount,
                        const std::string &strBallDrawString, std::int16_t intSelected, std::int16_t intMinGameTime,
                        std::int16_t fGameExists, const platform::Variant &intBallFound, std::int32_t intGameNumber,
                        std::int16_t fOpenGame, const std::string &pstrGameLocation, const std::string &strTerminalNum,
                        const std::string &strLogId, std::int16_t MaxBallsDrawn, std::int16_t intGameRange);
    std::int32_t recordNextGame(std::int16_t pintTerminalNum, const std::string &pstrGameLocation);
    bool recordInitGame(const std::string &pstrGameLocation); // false: the game was open already
    // Where the station's steps leave what happens at the station once their rows stand; null: they
    // happen after this process's commit.
    std::vector<std::string> *m_stationScript = nullptr;
    // The database work of Edit, one transaction, no board message: what GameRecords serves.
    void recordEdit(const std::string &pstrGameLocation, const std::string &pstrTempLogId,
                    const std::string &pstrTerminalNum, const std::string &pstrMTSServer,
                    const std::string &pintGameRange, const std::string &pstrInkrolling);
    // Runs body, the work of a close, an edit or a ball, inside its transaction: the transaction
    // lines its work hands over (insertTransaction, a logged ball) are printed when body ends
    // without failure and without a vote to abort, just before the transaction commits. A line the
    // log printer refuses then fails the call and undoes its work, so the work stands printed or
    // not at all; a commit that fails after the print leaves a line the end of day names. Lines
    // handed over outside such a body are printed at once.
    platform::Variant printingLines(const std::function<platform::Variant()> &body);
    // printingLines inside platform::runInContext.
    platform::Variant runPrinting(platform::TransactionAttribute attribute,
                                  const std::function<platform::Variant()> &body);
    // Hands a transaction line over to the running printingLines body.
    void printLine(const std::shared_ptr<platform::ComObject> &printer, platform::VariantList args);
    void updateBallDraw(int lastSlot, const std::string &location);
    // The next ball is stored from intBallArray over the game's draw, so the array must hold the
    // stored draw first: unless this object filled or emptied it for the location itself, it is
    // filled from the draw the state just loaded (PrivGetParam) holds. An object made for one call
    // (every caller of the ball-draw server) would otherwise store empty places for the drawn balls.
    void holdStoredDraw(const std::string &location);
    // Whether a close starting now (the state loaded) would close the game the state names once
    // more: its row is closed already, since only the verification moves the state on to the game
    // the close opened. Two games may close within one second; one game never closes twice. During
    // an edit the state names the edited game, closed long ago, and only a close within the
    // second of the last one (the stored close time) is taken for a second close.
    bool closeRecordedAlready(const std::string &location, const std::string &closeTime);
    // Holds the tickets of the game a close is closing (status 'G'); true when the database refused.
    // A location not had within the site's bound raises ComError naming who holds it.
    bool holdOpenTickets(const std::string &location, long &held);
    // The array holds the location's draw as this object has just filled or emptied it.
    void drawHeldFor(const std::string &location) { m_drawHeldFor = location; }
    void execute(const char *member, const std::string &statement, const platform::VariantList &params,
                 long *recordsAffected = nullptr);
    [[noreturn]] void raiseFrom(const char *member, bool abort = true);

    core::ADOUtility m_ado;

    // The working copy of the engine state row.
    bool fEdit = false, fReset = false, fGameExists = false, fOpenGame = false;
    std::int16_t intBallCount = 0, intSelected = 0, intBallFound = 0, intMinGameTime = 0, intAutoStart = 0,
                 intAutoClose = 0, intAutoBoardClear = 0, MaxBallsDrawn = 0, intGameRange = 0, intTerminalNum = 0;
    std::int32_t intGameNumber = 0;
    std::string strBallDrawString, strLogId, StartTime;
    std::vector<int> intBallArray;

    platform::ObjectContext *m_objContext = nullptr;
    long m_lngErrNum = 0;
    std::string m_strErrDesc;

private:
    struct Config;
    void deSelectBall(int slot, const std::string &location);
    void deSelectBallEdit(int slot, const std::string &location);
    void SendLastGameToBoard(const std::string &location, int ballsPerGame, long gameRange);
    bool recordBall(std::int16_t pintIndex, const std::string &location, const std::string &logId,
                    const std::string &terminal, std::int16_t position, const std::string &inkrolling,
                    const std::string &server, std::int16_t removedBall);
    void drawRandomBalls(std::int16_t n, const std::string &location, std::int16_t numberOfBalls,
                         std::int64_t sinceReboot, bool onLoad, const std::string &server);

    // Board messages, sent once the work they tell of has committed.
    void send(const std::string &message);
    // A second's wait (and the screen's events after it, events) once the work has committed.
    void pauseAfter(bool events = false);
    // The station's side of a step its server ran: the step's messages, waits and debug lines, in
    // order, as they would have followed the step's commit here.
    void playScript(const std::vector<std::string> &script);
    // The station's engine rows are written by GameRecords on its server (StationSettings::server).
    std::shared_ptr<platform::ComObject> records() const;
    void storeStateAtServer(const std::string &location); // storeState, through records()
    std::shared_ptr<clsSocket> boardSocket() const; // raises 91 when there is none

    std::shared_ptr<clsSocket> m_socket;
    BallRecorded m_ballRecorded;
    std::optional<std::string> m_drawHeldFor; // the location whose draw intBallArray holds
    std::vector<std::function<void()>> m_pendingLines; // of the running printingLines body
    int m_printingDepth = 0;
};

// Texts of the codes the pay calculation and its undo answer with.
std::string calculationFailureText(long code);
std::string undoFailureText(long code);

} // namespace engine
