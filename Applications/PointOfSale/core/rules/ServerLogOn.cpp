#include "ServerLogOn.h"

#include <core/KenoCodes.h>
#include <core/security/WriterPasswords.h>

#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>
#include <component/PeerIdentity.h>
#include <vb/Conversions.h>

#include <utility>

namespace core {

namespace {

constexpr const char *kProgId = "Keno.StationLogOn";

// The station a log-on is kept for: the one whose certificate the caller showed. A caller in this
// process, or another server of the site, opens nothing.
std::optional<long> callingStation()
{
    const platform::PeerIdentity *peer = platform::currentPeer();
    if (!peer || peer->siteServer)
        return std::nullopt;
    return peer->station;
}

// The log-on takes only the keypad's digits (blanks around them allowed): any other password would
// lock its account out.
bool keypadCode(const std::string &text)
{
    const std::string trimmed = vb::Trim(text);
    return !trimmed.empty() && trimmed.find_first_not_of("0123456789") == std::string::npos;
}

class StationLogOn {
public:
    explicit StationLogOn(std::shared_ptr<LogOnKeeper> keeper) : m_keeper(std::move(keeper)) {}

    std::int16_t LogOn(const std::string &pstrLogId, const std::string &pstrPassword,
                       const std::string &pstrGameLocation, std::int16_t pintPurpose)
    {
        const std::string logId = vb::Trim(pstrLogId);
        refuseWhileWaiting(logId, "LogOn");
        const platform::Recordset rows = accountsWithPassword(logId, pstrPassword, pstrGameLocation);
        if (m_keeper)
            m_keeper->checked(logId, rows.RecordCount() == 1);
        if (rows.RecordCount() > 1)
            return -2;
        if (rows.RecordCount() != 1)
            return -1;
        const std::int16_t level = vb::CInt(rows.field("SecurityLevel"));
        if (const auto station = callingStation(); station && m_keeper) {
            // Below a manager's level a log-on for a manager's purpose is refused by the station and
            // must not take the place of the grant of a manager who is still at the console.
            if (pintPurpose == 0)
                m_keeper->writerLoggedOn(*station, logId, level);
            else if (level >= kLevelGameManager)
                m_keeper->managerLoggedOn(*station, logId, level, pintPurpose != kApprovalLogOnPurpose);
        }
        return level;
    }

    // The password is checked and stored here, so that a station never reads nor writes a hash.
    std::int16_t ChangePassword(const std::string &pstrLogId, const std::string &pstrOldPassword,
                                const std::string &pstrNewPassword, const std::string &pstrConfirmation,
                                const std::string &pstrGameLocation)
    {
        const std::string logId = vb::Trim(pstrLogId);
        refuseWhileWaiting(logId, "ChangePassword");
        const platform::Recordset rows = accountsWithPassword(logId, pstrOldPassword, pstrGameLocation);
        if (m_keeper)
            m_keeper->checked(logId, rows.RecordCount() == 1);
        if (rows.RecordCount() < 1)
            return kPasswordOldRefused;
        if (rows.RecordCount() > 1)
            return kPasswordIdTwice;
        if (pstrNewPassword != pstrConfirmation)
            return kPasswordNotConfirmed;
        if (!keypadCode(pstrNewPassword))
            return kPasswordNotDigits;
        return storeAccountPassword(logId, pstrNewPassword, pstrGameLocation) ? kPasswordChanged : kPasswordNotStored;
    }

    std::int16_t LogOff(const std::string &pstrLogId, const std::string & /*pstrGameLocation*/)
    {
        if (const auto station = callingStation(); station && m_keeper)
            m_keeper->writerLoggedOff(*station, vb::Trim(pstrLogId));
        return 0;
    }

    std::int16_t ManagerLogOff()
    {
        if (const auto station = callingStation(); station && m_keeper)
            m_keeper->managerLoggedOff(*station);
        return 0;
    }

private:
    // Wrong passwords make the id wait, whichever member checked them and whichever station asks.
    void refuseWhileWaiting(const std::string &logId, const char *member)
    {
        if (!m_keeper)
            return;
        if (const std::int64_t wait = m_keeper->waitSecondsBeforeCheck(logId); wait > 0)
            throw platform::ComError(kLogOnTooSoon, std::string(kProgId) + "." + member,
                                     "Too many wrong passwords for id " + logId + ": try again in " +
                                         std::to_string(wait) + (wait == 1 ? " second." : " seconds."));
    }

    std::shared_ptr<LogOnKeeper> m_keeper;
};

std::shared_ptr<platform::ComObject> logOnObject(const std::string &serverName)
{
    // A server named by this machine's own name is served in this process, which checks only. A
    // process that serves the class already (a host, with its keeper) keeps its own.
    bool registered = true;
    try {
        platform::findClass(kProgId);
    } catch (const platform::ComError &) {
        registered = false;
    }
    if (!registered)
        registerStationLogOn();
    return platform::CreateObject(kProgId, serverName);
}

} // namespace

void registerStationLogOn(std::shared_ptr<LogOnKeeper> keeper)
{
    platform::registerClass<StationLogOn>(kProgId, platform::TransactionAttribute::NotSupported,
                                          [keeper] { return std::make_shared<StationLogOn>(keeper); })
        .member("LogOn", &StationLogOn::LogOn)
        .member("ChangePassword", &StationLogOn::ChangePassword)
        .member("LogOff", &StationLogOn::LogOff)
        .member("ManagerLogOff", &StationLogOn::ManagerLogOff);
}

std::int16_t logOnAtServer(const std::string &serverName, const std::string &logId, const std::string &password,
                           const std::string &gameLocation, std::int16_t purpose)
{
    return static_cast<std::int16_t>(
        logOnObject(serverName)->call("LogOn", {logId, password, gameLocation, static_cast<int>(purpose)}).integer());
}

std::int16_t changePasswordAtServer(const std::string &serverName, const std::string &logId,
                                   const std::string &oldPassword, const std::string &newPassword,
                                   const std::string &confirmation, const std::string &gameLocation)
{
    return static_cast<std::int16_t>(
        logOnObject(serverName)
            ->call("ChangePassword", {logId, oldPassword, newPassword, confirmation, gameLocation})
            .integer());
}

void logOffAtServer(const std::string &serverName, const std::string &logId, const std::string &gameLocation)
{
    logOnObject(serverName)->call("LogOff", {logId, gameLocation});
}

void managerLogOffAtServer(const std::string &serverName)
{
    logOnObject(serverName)->call("ManagerLogOff", {});
}

} // namespace core
