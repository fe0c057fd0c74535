#include "AdminShellLogOn.h"

#include <core/data/ADOUtility.h>
#include <core/security/PasswordHash.h>

#include <component/ComponentRegistry.h>
#include <component/PeerIdentity.h>
#include <component/TypedCall.h>
#include <vb/Conversions.h>

#include <cstddef>
#include <optional>
#include <utility>

namespace core {

namespace {

constexpr const char *kProgId = "Keno.AdminShell";
// The name the keeper counts the Admin Shell's wrong passwords under, as the station's own log-on
// form counts them.
constexpr const char *kAttemptsName = "Admin Shell";
constexpr long kPermissionDenied = 70;

// The station whose certificate the caller showed; none for a caller in this process or another
// server of the site, which opens no Admin Shell.
std::optional<long> callingStation()
{
    const platform::PeerIdentity *peer = platform::currentPeer();
    if (!peer || peer->siteServer)
        return std::nullopt;
    return peer->station;
}

class AdminShell {
public:
    explicit AdminShell(std::shared_ptr<LogOnKeeper> keeper) : m_keeper(std::move(keeper)) {}

    std::int16_t LogOn(const std::string &pstrPassword)
    {
        if (m_keeper) {
            if (const std::int64_t wait = m_keeper->waitSecondsBeforeCheck(kAttemptsName); wait > 0)
                throw platform::ComError(kLogOnTooSoon, std::string(kProgId) + ".LogOn",
                                         "Too many wrong Admin Shell passwords: try again in " + std::to_string(wait) +
                                             (wait == 1 ? " second." : " seconds."));
        }
        platform::Recordset rows =
            ADOUtility(Deliverable::drawhall).OpenClientRecordSet("SELECT Value FROM KENO_CTRL WHERE Name = 'PASSWORD'");
        if (rows.RecordCount() == 0)
            return kShellPasswordMissing;
        rows.MoveFirst();
        // The stored value is a hash of the password, blanks around it left out; a row holding
        // anything else matches nothing. The typed password is taken as typed.
        const platform::Variant &stored = rows.field(std::size_t{0});
        const bool right =
            stored.type() == platform::Variant::Type::Text && verifyPassword(vb::Trim(stored.text()), pstrPassword);
        if (m_keeper) {
            m_keeper->checked(kAttemptsName, right);
            // Its guesses are on record: the waits after each bound how many lines they make.
            if (!right) {
                const platform::PeerIdentity *peer = platform::currentPeer();
                m_keeper->refused("a wrong Admin Shell password from " +
                                  (peer && peer->station ? "station " + std::to_string(*peer->station) + " at "
                                                         : std::string()) +
                                  (peer ? peer->address : std::string("this process")));
            }
        }
        if (right && m_keeper)
            if (const auto station = callingStation())
                m_keeper->adminShellOpened(*station);
        return right ? kShellPasswordRight : kShellPasswordWrong;
    }

    std::int16_t Session()
    {
        // A station serving itself keeps no session: its Admin Shell is as open as its log-on left it.
        if (!m_keeper || !platform::currentPeer())
            return 0;
        const auto station = callingStation();
        if (!station || !m_keeper->adminShellOpen(*station))
            throw platform::ComError(kPermissionDenied, std::string(kProgId) + ".Session",
                                     "Permission denied: the Admin Shell of " +
                                         (station ? "station " + std::to_string(*station) : std::string("this caller")) +
                                         " is not logged on at the server (it was quit, or idle or open longer than "
                                         "the site allows): log on to the Admin Shell again.");
        return 0;
    }

    std::int16_t LogOff()
    {
        if (m_keeper)
            if (const auto station = callingStation())
                m_keeper->adminShellClosed(*station);
        return 0;
    }

private:
    std::shared_ptr<LogOnKeeper> m_keeper;
};

} // namespace

void registerAdminShellLogOn(std::shared_ptr<LogOnKeeper> keeper)
{
    platform::registerClass<AdminShell>(kProgId, platform::TransactionAttribute::NotSupported,
                                        [keeper] { return std::make_shared<AdminShell>(keeper); })
        .member("LogOn", &AdminShell::LogOn)
        .member("Session", &AdminShell::Session)
        .member("LogOff", &AdminShell::LogOff);
}

std::int16_t adminShellLogOnAtServer(const std::string &serverName, const std::string &password)
{
    // A process that serves the class already (a host, with its keeper) keeps its own.
    const auto shell = platform::CreateObjectServedHere(kProgId, serverName, [] { registerAdminShellLogOn(); });
    return static_cast<std::int16_t>(shell->call("LogOn", {password}).integer());
}

void adminShellSessionAtServer(const std::string &serverName)
{
    platform::CreateObjectServedHere(kProgId, serverName, [] { registerAdminShellLogOn(); })->call("Session", {});
}

void adminShellLogOffAtServer(const std::string &serverName)
{
    platform::CreateObjectServedHere(kProgId, serverName, [] { registerAdminShellLogOn(); })->call("LogOff", {});
}

} // namespace core
