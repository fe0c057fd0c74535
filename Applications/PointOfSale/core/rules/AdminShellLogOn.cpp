#include "AdminShellLogOn.h"

#include <core/data/ADOUtility.h>
#include <core/security/PasswordHash.h>

#include <component/ComponentRegistry.h>
#include <component/PeerIdentity.h>
#include <component/TypedCall.h>
#include <vb/Conversions.h>

#include <cstddef>
#include <utility>

namespace core {

namespace {

constexpr const char *kProgId = "Keno.AdminShell";
// The name the keeper counts the Admin Shell's wrong passwords under, as the station's own log-on
// form counts them.
constexpr const char *kAttemptsName = "Admin Shell";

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
        return right ? kShellPasswordRight : kShellPasswordWrong;
    }

private:
    std::shared_ptr<LogOnKeeper> m_keeper;
};

} // namespace

void registerAdminShellLogOn(std::shared_ptr<LogOnKeeper> keeper)
{
    platform::registerClass<AdminShell>(kProgId, platform::TransactionAttribute::NotSupported,
                                        [keeper] { return std::make_shared<AdminShell>(keeper); })
        .member("LogOn", &AdminShell::LogOn);
}

std::int16_t adminShellLogOnAtServer(const std::string &serverName, const std::string &password)
{
    // A process that serves the class already (a host, with its keeper) keeps its own.
    const auto shell = platform::CreateObjectServedHere(kProgId, serverName, [] { registerAdminShellLogOn(); });
    return static_cast<std::int16_t>(shell->call("LogOn", {password}).integer());
}

} // namespace core
