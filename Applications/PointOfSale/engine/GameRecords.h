#pragma once

#include <engine/clsMain.h>

#include <component/CreateObject.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

inline constexpr const char *kGameRecordsProgId = "Keno.GameRecords";

// The rows of a game a station asks for: the master station's draw (the game it opens, its balls and
// their log rows, the draw string, the engine state and the clear), the stamp that stops and starts
// the open game's sale, its edit, with its log rows and the calculation it takes back, and the game
// manager console's reset of the location's draws. On a site with a server the component host serves
// them, and believes the station and the manager a call names only where the station's certificate
// and the manager's log-on there say so, so the station's own database account needs no right to
// change a game's row, its draw, status or log rows, nor a ticket's value or status; on a site without
// one the station makes the class in its own process. Members keep the engine's names and argument
// lists, and each is one transaction as the station's own step was. Board messages, waits and boxes
// stay with the engine at the station: a step that tells the boards answers, as its script, what the
// engine at the station sends and waits for once the member has answered (engine_p.h).
class GameRecords : private clsMain {
public:
    GameRecords() = default;

    // The edit's database work (clsMain::Edit): the EG row with its EV marking, the undo of the game's
    // calculation and its RP row, the state naming the edited game. Errors as clsMain.Edit raises them.
    void Edit(const std::string &pstrGameLocation, const std::string &pstrTempLogId,
              const std::string &pstrTerminalNum, const std::string &pstrMTSServer, const std::string &pintGameRange,
              const std::string &pstrInkrolling);

    // The console's Initialize Ball Draw: every draw row of the location (its blanks trimmed) replaced
    // by game 1 of terminal 1 at the location as given, started on the site's date, closed ("C"). Both
    // statements or neither. The station and the manager are the console's, for the server to check.
    // Errors as the query class raises them (source "QueryInternal.ExecGenericSQL").
    void InitializeBallDraw(const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                            const std::string &pstrLogId);

    // A ball of the draw (clsMain::DrawBall's rows): the game the state names opened first where the
    // state has none yet, the ball put in or taken out of the stored draw, a positioned ball's NR or
    // EB row, the state. The script's first entry is the result: R1 taken out, R0 put in (or
    // neither), R-1 the game to open was open already (nothing written). Errors as clsMain.DrawBall.
    std::string DrawBall(std::int16_t pintIndex, const std::string &pstrGameLocation, const std::string &pstrLogID,
                         const std::string &pstrTerminalNum, std::int16_t pintLocation,
                         const std::string &pstrInkrolling, const std::string &pstrMTSServer,
                         std::int16_t pintBallRemoved);
    // The state's clear (clsMain::Clear): its script. Errors as clsMain.Clear.
    std::string Clear(const std::string &pstrGameLocation, bool pfFormOpening);
    // The engine state as the console sets it (clsMain::SetParam), naming only the game the location's
    // draw is at and none verified: else error 70, "Permission denied: ...", and nothing written.
    // Other errors as clsMain.SetParam.
    void SetParam(std::int16_t fEdit, std::int16_t fReset, std::int16_t intBallCount,
                  const std::string &strBallDrawString, std::int16_t intSelected, std::int16_t intMinGameTime,
                  std::int16_t fGameExists, const platform::Variant &intBallFound, std::int32_t intGameNumber,
                  std::int16_t fOpenGame, const std::string &pstrGameLocation, const std::string &strTerminalNum,
                  const std::string &strLogId, std::int16_t MaxBallsDrawn, std::int16_t intGameRange);
    // The location's next game opened (clsMain::pubInsertBallDrawString): its number, or -999.
    std::int32_t pubInsertBallDrawString(std::int16_t pintTerminalNum, const std::string &pstrGameLocation);
    // The game the state names opened and the state naming it (clsMain::InitGame); false when it was
    // open already.
    bool InitGame(const std::string &pstrGameLocation);
    // A blower draw starting afresh: the draw of the game the state names emptied and the state's count
    // and draw with it, the rest of the state as it stands but the station, writer, balls per game and
    // range given. Both or neither: False, nothing changed, when the draw could not be emptied.
    bool ClearBlowerDraw(const std::string &pstrGameLocation, const std::string &strTerminalNum,
                         const std::string &strLogId, std::int16_t MaxBallsDrawn, std::int16_t intGameRange);
    // The open game's finish stamped (its sale stopped), after the location's game lock taken as a
    // close takes it; and taken away again. Errors as the database raises them.
    void StopSellingOpenGame(const std::string &pstrGameLocation, const std::string &pstrStamp);
    void SellOpenGameAgain(const std::string &pstrGameLocation);
    // The open game's clock started at the console for pintSeconds: it sells again (as
    // SellOpenGameAgain) and its sale ends pintSeconds from now on the site's clock, when the ticket
    // server refuses it whatever the console shows. Errors as the database raises them.
    void StartGameClock(const std::string &pstrGameLocation, std::int32_t pintSeconds);

private:
    // Refuses a state naming a game the draw is not at, or a verified one.
    void requireGameOfTheDraw(const std::string &location, std::int32_t game, long gameRange);
    // Runs step with the script kept for the station, and answers it.
    std::string scripted(const std::function<void()> &step);
};

void registerGameRecords();

// The class on the station's server: an empty name, or this machine's, makes it in this process.
std::shared_ptr<platform::ComObject> gameRecordsAt(const std::string &server);
// The class on the server StationSettings::server names, where the station's engine rows are written.
std::shared_ptr<platform::ComObject> stationGameRecords();

} // namespace engine
