#include <engine/GameRecords.h>

#include <component/ComponentRegistry.h>
#include <component/TypedCall.h>

namespace engine {

void GameRecords::Edit(const std::string &pstrGameLocation, const std::string &pstrTempLogId,
                       const std::string &pstrTerminalNum, const std::string &pstrMTSServer,
                       const std::string &pintGameRange, const std::string &pstrInkrolling)
{
    recordEdit(pstrGameLocation, pstrTempLogId, pstrTerminalNum, pstrMTSServer, pintGameRange, pstrInkrolling);
}

void registerGameRecords()
{
    // Required: made in the station's own process, a member joins the transaction its caller runs, if any.
    platform::registerClass<GameRecords>(kGameRecordsProgId, platform::TransactionAttribute::Required)
        .member("Edit", &GameRecords::Edit);
}

std::shared_ptr<platform::ComObject> gameRecordsAt(const std::string &server)
{
    return platform::CreateObjectServedHere(kGameRecordsProgId, server, registerGameRecords);
}

} // namespace engine
