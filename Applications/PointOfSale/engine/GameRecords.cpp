#include <engine/GameRecords.h>

#include <engine/EngineSettings.h>
#include <engine/engine_p.h>

#include <component/ComponentRegistry.h>
#include <component/TypedCall.h>
#include <core/data/ADOUtility.h>
#include <core/data/Query.h>
#include <core/rules/GameLock.h>
#include <core/rules/SaleEnd.h>
#include <core/rules/SiteClock.h>
#include <component/ObjectContext.h>
#include <engine/GameRules.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <vector>

namespace engine {

namespace {

constexpr long kPermissionDenied = 70;

} // namespace

void GameRecords::Edit(const std::string &pstrGameLocation, const std::string &pstrTempLogId,
                       const std::string &pstrTerminalNum, const std::string &pstrMTSServer,
                       const std::string &pintGameRange, const std::string &pstrInkrolling)
{
    recordEdit(pstrGameLocation, pstrTempLogId, pstrTerminalNum, pstrMTSServer, pintGameRange, pstrInkrolling);
}

void GameRecords::InitializeBallDraw(const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                                     const std::string &pstrLogId)
{
    // Both in the call's transaction: a failed insert takes the delete back with it, so the location's
    // draws are either reset or as they stood, never deleted with nothing in their place.
    const std::string today = core::siteNowText("%Y-%m-%d");
    core::Query query;
    query.ExecGenericSQL("DELETE FROM keno_ball_draw WHERE GameLocation = ?", {vb::Trim(pstrGameLocation)});
    query.ExecGenericSQL("INSERT INTO keno_ball_draw (GameNumber, TerminalNum, GameLocation, t_stamp_start, "
                         "GameStatus) VALUES (1, 1, ?, ?, 'C')",
                         {pstrGameLocation, today});
}

std::string GameRecords::scripted(const std::function<void()> &step)
{
    std::vector<std::string> script;
    m_stationScript = &script;
    const std::shared_ptr<void> done(nullptr, [this](void *) { m_stationScript = nullptr; });
    step();
    // A step that voted to abort tells the boards nothing: its work is taken back.
    if (const platform::ObjectContext *context = platform::ObjectContext::current();
        context && context->vote() == platform::ObjectContext::Vote::Abort)
        script.clear();
    return detail::joinScript(script);
}

std::string GameRecords::DrawBall(std::int16_t pintIndex, const std::string &pstrGameLocation,
                                  const std::string &pstrLogID, const std::string &pstrTerminalNum,
                                  std::int16_t pintLocation, const std::string &pstrInkrolling,
                                  const std::string &pstrMTSServer, std::int16_t pintBallRemoved)
{
    std::int32_t result = 0;
    const std::string script = scripted([&] {
        result = recordDrawnBall(pintIndex, pstrGameLocation, pstrLogID, pstrTerminalNum, pintLocation,
                                 pstrInkrolling, pstrMTSServer, pintBallRemoved);
    });
    return "R" + std::to_string(result) + (script.empty() ? "" : "\n" + script);
}

std::string GameRecords::Clear(const std::string &pstrGameLocation, bool pfFormOpening)
{
    return scripted([&] { recordClear(pstrGameLocation, pfFormOpening); });
}

// The state names the game whose draw the master's next steps write (its balls, a blower's fresh
// draw, the game opened), so it may name only the game the location's draw is at: the newest game,
// the one before it (a game's balls are drawn after its close, while the next one may be on sale
// already) or the next one to open; and none that is verified, whose draw only the administrator's
// edit at the master opens again (the edit takes the verification back). Below 1 names no game yet.
void GameRecords::requireGameOfTheDraw(const std::string &location, std::int32_t game, long gameRange)
{
    if (game < 1)
        return;
    const char *source = "Keno.GameRecords.SetParam";
    auto newest = m_ado.OpenClientRecordSet(
        "SELECT absGameNumber FROM keno_ball_draw WHERE GameLocation = ? ORDER BY absGameNumber DESC LIMIT 2",
        {location});
    std::vector<long> games;
    for (; !newest.eof(); newest.MoveNext())
        games.push_back(vb::CLng(newest.field("absGameNumber")));
    const long toOpen = games.empty() ? 1 : nextGameNumber(games.front(), gameRange);
    if (game != toOpen && std::find(games.begin(), games.end(), game) == games.end())
        throw platform::ComError(kPermissionDenied, source,
                                 "Permission denied: the draw at location " + location + " is at game "
                                     + (games.empty() ? std::string("1") : std::to_string(games.front()))
                                     + "; its state names that game, the one before it or the next to open, not game "
                                     + std::to_string(game) + ".");
    const auto verified = m_ado.OpenClientRecordSet(
        "SELECT COUNT(*) AS N FROM keno_trans_log WHERE GameLocation = ? AND trans_type = 'VG' AND absGameNumber = ?",
        {location, static_cast<long>(game)});
    if (vb::CLng(verified.field("N")) > 0)
        throw platform::ComError(kPermissionDenied, source,
                                 "Permission denied: game " + std::to_string(game) + " of location " + location
                                     + " is verified; only an administrator's edit at the master station opens its "
                                       "draw again.");
}

void GameRecords::SetParam(std::int16_t fEdit, std::int16_t fReset, std::int16_t intBallCount,
                           const std::string &strBallDrawString, std::int16_t intSelected,
                           std::int16_t intMinGameTime, std::int16_t fGameExists,
                           const platform::Variant &intBallFound, std::int32_t intGameNumber, std::int16_t fOpenGame,
                           const std::string &pstrGameLocation, const std::string &strTerminalNum,
                           const std::string &strLogId, std::int16_t MaxBallsDrawn, std::int16_t intGameRange)
{
    // The range the state holds once written: the one given with the draw's size, else its own.
    PrivGetParam(pstrGameLocation);
    requireGameOfTheDraw(pstrGameLocation, intGameNumber, MaxBallsDrawn > 0 ? intGameRange : this->intGameRange);
    recordSetParam(fEdit, fReset, intBallCount, strBallDrawString, intSelected, intMinGameTime, fGameExists,
                   intBallFound, intGameNumber, fOpenGame, pstrGameLocation, strTerminalNum, strLogId, MaxBallsDrawn,
                   intGameRange);
}

std::int32_t GameRecords::pubInsertBallDrawString(std::int16_t pintTerminalNum, const std::string &pstrGameLocation)
{
    return recordNextGame(pintTerminalNum, pstrGameLocation);
}

bool GameRecords::InitGame(const std::string &pstrGameLocation)
{
    return recordInitGame(pstrGameLocation);
}

bool GameRecords::ClearBlowerDraw(const std::string &pstrGameLocation, const std::string &strTerminalNum,
                                  const std::string &strLogId, std::int16_t MaxBallsDrawn, std::int16_t intGameRange)
{
    // The draw and the state's count go together: a state left counting the balls of an emptied draw
    // would have the blower's draw go on from the old count.
    const auto row = m_ado.OpenClientRecordSet("SELECT * FROM KENO_BDRAWPARAM2 WHERE gamelocation = ?",
                                               {pstrGameLocation});
    core::Query query;
    if (!query.ExecGenericSQL("UPDATE keno_ball_draw SET BallDrawString = '' WHERE GameLocation = ? AND absGameNumber = ?",
                              {pstrGameLocation, static_cast<long long>(vb::CLng(row.field("intGameNumber")))})) {
        detail::abortTransaction();
        return false;
    }
    recordSetParam(vb::CInt(row.field("fEdit")), vb::CInt(row.field("fReset")), 0, "", vb::CInt(row.field("intSelected")),
                   vb::CInt(row.field("intMinGameTime")), vb::CInt(row.field("fGameExists")), row.field("intBallFound"),
                   vb::CLng(row.field("intGameNumber")), vb::CInt(row.field("fOpenGame")), pstrGameLocation,
                   strTerminalNum, strLogId, MaxBallsDrawn, intGameRange);
    return true;
}

void GameRecords::StopSellingOpenGame(const std::string &pstrGameLocation, const std::string &pstrStamp)
{
    core::ADOUtility ado;
    // As a close does: within the site's bound, then naming who holds the location.
    core::holdForBoundary(ado, pstrGameLocation);
    if (ado.ExecuteSQL("UPDATE keno_ball_draw SET t_stamp_finish = ?, t_stamp_finish_offset = ? WHERE GameLocation = ? "
                       "AND GameStatus = 'O'",
                       {pstrStamp, core::stampOffset(pstrStamp), pstrGameLocation}))
        throw platform::ComError(ado.LastErrorNumber(), "frmBallDraw", ado.LastErrorDescription());
}

void GameRecords::SellOpenGameAgain(const std::string &pstrGameLocation)
{
    core::ADOUtility ado;
    if (ado.ExecuteSQL("UPDATE keno_ball_draw SET t_stamp_finish = '', t_stamp_finish_offset = NULL WHERE "
                       "GameLocation = ? AND GameStatus = 'O' AND t_stamp_finish <> ''",
                       {pstrGameLocation}))
        throw platform::ComError(ado.LastErrorNumber(), "frmBallDraw", ado.LastErrorDescription());
}

void GameRecords::StartGameClock(const std::string &pstrGameLocation, std::int32_t pintSeconds)
{
    core::ADOUtility ado;
    core::ensureSaleEndColumn(ado);
    if (ado.ExecuteSQL("UPDATE keno_ball_draw SET t_stamp_finish = '', t_stamp_finish_offset = NULL, "
                       "t_stamp_sale_end = ? WHERE GameLocation = ? AND GameStatus = 'O'",
                       {core::startSaleClock(pintSeconds), pstrGameLocation}))
        throw platform::ComError(ado.LastErrorNumber(), "frmBallDraw", ado.LastErrorDescription());
}

void registerGameRecords()
{
    // Required: made in the station's own process, a member joins the transaction its caller runs, if any.
    platform::registerClass<GameRecords>(kGameRecordsProgId, platform::TransactionAttribute::Required)
        .member("Edit", &GameRecords::Edit)
        .member("InitializeBallDraw", &GameRecords::InitializeBallDraw)
        .member("DrawBall", &GameRecords::DrawBall)
        .member("Clear", &GameRecords::Clear)
        .member("SetParam", &GameRecords::SetParam)
        .member("pubInsertBallDrawString", &GameRecords::pubInsertBallDrawString)
        .member("InitGame", &GameRecords::InitGame)
        .member("ClearBlowerDraw", &GameRecords::ClearBlowerDraw)
        .member("StopSellingOpenGame", &GameRecords::StopSellingOpenGame)
        .member("SellOpenGameAgain", &GameRecords::SellOpenGameAgain)
        .member("StartGameClock", &GameRecords::StartGameClock);
}

std::shared_ptr<platform::ComObject> gameRecordsAt(const std::string &server)
{
    return platform::CreateObjectServedHere(kGameRecordsProgId, server, registerGameRecords);
}

std::shared_ptr<platform::ComObject> stationGameRecords()
{
    const auto &server = stationSettings().server;
    return gameRecordsAt(server ? server() : std::string());
}

} // namespace engine
