#include <engine/GameRecords.h>

#include <component/ComponentRegistry.h>
#include <component/TypedCall.h>
#include <core/data/Query.h>
#include <core/rules/SiteClock.h>
#include <vb/Conversions.h>

namespace engine {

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

void registerGameRecords()
{
    // Required: made in the station's own process, a member joins the transaction its caller runs, if any.
    platform::registerClass<GameRecords>(kGameRecordsProgId, platform::TransactionAttribute::Required)
        .member("Edit", &GameRecords::Edit)
        .member("InitializeBallDraw", &GameRecords::InitializeBallDraw);
}

std::shared_ptr<platform::ComObject> gameRecordsAt(const std::string &server)
{
    return platform::CreateObjectServedHere(kGameRecordsProgId, server, registerGameRecords);
}

} // namespace engine
