#include "DailyWagersServer.h"

#include "clsExceptions.h"

#include <component/ComponentRegistry.h>
#include <component/TypedCall.h>

namespace core {

namespace {

class DailyWagers {
public:
    // The station and the writer are the host's to check; the roll-up itself is the location's.
    std::string BuildKeno_RolledUp_DailyWagers(const std::string &pstrGameLocation, const std::string &,
                                               const std::string &)
    {
        return clsExceptions().BuildKeno_RolledUp_DailyWagers(pstrGameLocation);
    }
};

} // namespace

void registerDailyWagers()
{
    // NotSupported: the roll-up begins and ends its own transaction, as it does at a station, so
    // that a code rolls its deletes back and still reaches the caller as the answer.
    platform::registerClass<DailyWagers>(kDailyWagersProgId, platform::TransactionAttribute::NotSupported)
        .member("BuildKeno_RolledUp_DailyWagers", &DailyWagers::BuildKeno_RolledUp_DailyWagers);
}

std::string rollUpDailyWagersAtServer(const std::string &serverName, const std::string &gameLocation,
                                      const std::string &terminalNum, const std::string &logId)
{
    const auto rollUp = platform::CreateObjectServedHere(kDailyWagersProgId, serverName, registerDailyWagers);
    return platform::callMember(*rollUp, "BuildKeno_RolledUp_DailyWagers",
                                &DailyWagers::BuildKeno_RolledUp_DailyWagers, gameLocation, terminalNum, logId);
}

} // namespace core
