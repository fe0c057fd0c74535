#include "ServerLogOn.h"

#include "clsExceptions.h"

#include <core/KenoCodes.h>
#include <core/data/ADOUtility.h>
#include <core/security/WriterPasswords.h>

#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <component/PeerIdentity.h>
#include <component/TypedCall.h>
#include <vb/Conversions.h>

#include <exception>
#include <utility>

namespace core {

namespace {

constexpr const char *kProgId = "Keno.StationLogOn";

constexpr const char *kAdministratorOnly =
    "Security level for pay table changes, game config, or ball blower controls must be 400 or higher (i.e. it "
    "must be an administrator).";

constexpr LogOnPurpose kPurposes[] = {
    {0, 0, "Start Application", "LI", "", "", "Start Application"},
    {1, 400, "Edit Ball Draw", "LE",
     "Security level for an edit ball draw must be 400 or higher (i.e. it must be an administrator).",
     "Edit Ball Draw", "Edit Ball Draw "},
    {2, 0, "Game Verification", "LV", "", "", "Game Verification"},
    {3, 0, "Authorize Big Win", "LW", "", "", "Authorize Big Win"},
    {4, 400, "Automated Ball Blower", "LB",
     "Security level for a for a ball blower restart must be 400 or higher (i.e. it must be an administrator).",
     "Auto Ball Blower Security", "Auto Ball Blower"},
    {5, 300, "Game Manager", "LG",
     "Security level for a for opening the gaming manager screen must be 300 or higher (i.e. it must be an "
     "administrator or a gaming manager).",
     "Game Manager Security", "Game Manager"},
    {6, 400, "Pay Tables", "LT", kAdministratorOnly, "Pay Tables Security", "Pay Tables"},
    {7, 400, "Game Config", "LC", kAdministratorOnly, "Game Config Security", "Game Config"},
    {8, 400, "Automated Ball Blower", "LB", kAdministratorOnly, "Auto Ball Blower Security", "Auto Ball Blower"},
};

// The station a log-on is kept for: the one whose certificate the caller showed. A caller in this
// process, or another server of the site, opens nothing.
std::optional<long> callingStation()
{
    const platform::PeerIdentity *peer = platform::currentPeer();
    if (!peer || peer->siteServer)
        return std::nullopt;
    return peer->station;
}

// The station the rows name: the caller's certificate's, never a number it claims; a station
// serving itself (in this process) names its own.
std::string rowStation(const std::string &named)
{
    if (const auto station = callingStation())
        return std::to_string(*station);
    return vb::Trim(named);
}

// The log-on takes only the keypad's digits (blanks around them allowed): any other password would
// lock its account out.
bool keypadCode(const std::string &text)
{
    const std::string trimmed = vb::Trim(text);
    return !trimmed.empty() && trimmed.find_first_not_of("0123456789") == std::string::npos;
}

// Whether a WriteIn code says its row was written: "0", or the station the account is logged on at.
bool rowWritten(const std::string &code)
{
    return code == "0" || vb::Val(code) > 0;
}

// The address a refused log-on's row names: the station's own, as its row holds it (a station
// number is the site's, whatever the location).
std::string stationAddress(const std::string &terminal)
{
    ADOUtility ado(Deliverable::drawhall);
    platform::Recordset row = ado.OpenClientRecordSet(
        "select IPAddress from keno_terminal_config where TerminalNum = ?",
        {vb::Trim(terminal).empty() ? platform::Variant()
                                    : platform::Variant(static_cast<long long>(vb::Val(terminal)))});
    if (row.eof() || row.field(std::size_t{0}).isNull())
        return {};
    return vb::Trim(vb::CStr(row.field(std::size_t{0})));
}

// Runs the rows' work in one transaction, kept only when keep(its answer) says so.
template <typename Work, typename Keep> auto inOneTransaction(Work &&work, Keep &&keep)
{
    using Answer = decltype(work());
    Answer answer{};
    platform::runInContext(platform::TransactionAttribute::Required, [&] {
        answer = work();
        if (!keep(answer))
            platform::ObjectContext::current()->SetAbort();
        return platform::Variant();
    });
    return answer;
}

class StationLogOn {
public:
    explicit StationLogOn(std::shared_ptr<LogOnKeeper> keeper) : m_keeper(std::move(keeper)) {}

    platform::Recordset LogOn(const std::string &pstrLogId, const std::string &pstrPassword,
                              const std::string &pstrGameLocation, std::int16_t pintPurpose,
                              const std::string &pstrTerminalNum)
    {
        const std::string logId = vb::Trim(pstrLogId);
        const std::string terminal = rowStation(pstrTerminalNum);
        const LogOnPurpose *purpose = logOnPurpose(pintPurpose);
        // The refusal's row, as the log-on form wrote it for every refused log-on.
        const auto refused = [&](const std::string &description) -> std::string {
            if (!purpose)
                return {};
            const std::string address = stationAddress(terminal);
            return inOneTransaction(
                [&] {
                    return clsExceptions().WriteIn(terminal, logId, description, pstrGameLocation, address, false, "");
                },
                rowWritten);
        };
        try {
            refuseWhileWaiting(logId, "LogOn");
        } catch (const platform::ComError &) {
            refused(purpose ? purpose->failureDescription : "");
            throw;
        }
        // The keypad types digits only: anything else was refused at the station already, and is
        // no guess at a password.
        if (!keypadCode(logId) || !keypadCode(pstrPassword))
            return answer(-1, refused(purpose ? purpose->failureDescription : ""));
        const platform::Recordset rows = accountsWithPassword(logId, pstrPassword, pstrGameLocation);
        if (m_keeper)
            m_keeper->checked(logId, rows.RecordCount() == 1);
        if (rows.RecordCount() != 1) {
            const std::int16_t level = rows.RecordCount() > 1 ? -2 : -1;
            return answer(level, refused(purpose ? purpose->failureDescription : ""));
        }
        const std::int16_t level = vb::CInt(rows.field("SecurityLevel"));
        if (!purpose)
            return answer(level, "0");
        if (level < purpose->levelRequired)
            return answer(level, refused(purpose->refusalDescription));

        const auto station = m_keeper ? callingStation() : std::nullopt;
        std::string row;
        try {
            row = inOneTransaction(
                [&] {
                    const std::string code = clsExceptions().WriteIn(terminal, logId, purpose->successDescription,
                                                                     pstrGameLocation, "", purpose->purpose == 0,
                                                                     purpose->code);
                    // The session opens with its row: no session without the row that records it, and
                    // a start-up log-on refused (logged on at another station) opens none.
                    if (station && code == "0" && purpose->purpose == 0)
                        m_keeper->writerLoggedOn(*station, logId, level, vb::Trim(pstrGameLocation));
                    // A manager's grant only for a log-on the station grants, whose row was written.
                    else if (station && rowWritten(code) && purpose->purpose != 0 && level >= kLevelGameManager)
                        m_keeper->managerLoggedOn(*station, logId, level, pintPurpose != kApprovalLogOnPurpose,
                                                  vb::Trim(pstrGameLocation));
                    return code;
                },
                rowWritten);
        } catch (const std::exception &) {
            // The rows did not stand: neither does what was opened with them.
            if (station && purpose->purpose == 0)
                m_keeper->writerLoggedOff(*station, logId);
            else if (station)
                m_keeper->managerLoggedOff(*station);
            throw;
        }
        return answer(level, row);
    }

    // The password is checked and stored here, so that a station never reads nor writes a hash; the
    // change and its row stand or fall together.
    std::int16_t ChangePassword(const std::string &pstrLogId, const std::string &pstrOldPassword,
                                const std::string &pstrNewPassword, const std::string &pstrConfirmation,
                                const std::string &pstrGameLocation, const std::string &pstrTerminalNum)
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
        const std::string terminal = rowStation(pstrTerminalNum);
        return inOneTransaction(
            [&] {
                if (!storeAccountPassword(logId, pstrNewPassword, pstrGameLocation))
                    return kPasswordNotStored;
                const std::string code = clsExceptions().PasswordChange(terminal, logId, pstrGameLocation);
                return code == "0"    ? kPasswordChanged
                       : code == "-2" ? kPasswordShiftTwice
                       : code == "-3" ? kPasswordNoShift
                                      : kPasswordRowNotWritten;
            },
            [](std::int16_t code) { return code == kPasswordChanged; });
    }

    std::int16_t LogOff(const std::string &pstrLogId, const std::string &pstrGameLocation,
                        const std::string &pstrTerminalNum)
    {
        const std::string logId = vb::Trim(pstrLogId);
        const std::string code = inOneTransaction(
            [&] { return clsExceptions().WriteLogout(rowStation(pstrTerminalNum), logId, pstrGameLocation); },
            [](const std::string &result) { return result == "0"; });
        // The session ends with its row; a station whose log-out could not be written stays as it
        // was, as its writer does.
        if (const auto station = callingStation(); station && m_keeper && code == "0")
            m_keeper->writerLoggedOff(*station, logId);
        return static_cast<std::int16_t>(vb::Val(code));
    }

    std::int16_t DayEndLogOff(const std::string &pstrLogId, const std::string &pstrGameLocation,
                              const std::string &pstrTerminalNum)
    {
        const std::string code = inOneTransaction(
            [&] {
                return clsExceptions().WriteDayEndLogout(rowStation(pstrTerminalNum), vb::Trim(pstrLogId),
                                                         pstrGameLocation);
            },
            [](const std::string &result) { return result == "0"; });
        // Called by another server of the site (no station's certificate), every grant there ends.
        if (m_keeper && code == "0")
            m_keeper->dayEnded(callingStation().value_or(0), vb::Trim(pstrGameLocation));
        return static_cast<std::int16_t>(vb::Val(code));
    }

    std::int16_t ManagerLogOff()
    {
        if (const auto station = callingStation(); station && m_keeper)
            m_keeper->managerLoggedOff(*station);
        return 0;
    }

private:
    static platform::Recordset answer(std::int16_t level, const std::string &row)
    {
        return platform::Recordset({"SecurityLevel", "Result"}, {{static_cast<long long>(level), row}});
    }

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
    // A server named by this machine's own name is served in this process, which keeps no
    // sessions. A process that serves the class already (a host, with its keeper) keeps its own.
    return platform::CreateObjectServedHere(kProgId, serverName, [] { registerStationLogOn(); });
}

} // namespace

const LogOnPurpose *logOnPurpose(int purpose)
{
    for (const LogOnPurpose &p : kPurposes)
        if (p.purpose == purpose)
            return &p;
    return nullptr;
}

void registerStationLogOn(std::shared_ptr<LogOnKeeper> keeper)
{
    platform::registerClass<StationLogOn>(kProgId, platform::TransactionAttribute::NotSupported,
                                          [keeper] { return std::make_shared<StationLogOn>(keeper); })
        .member("LogOn", &StationLogOn::LogOn)
        .member("ChangePassword", &StationLogOn::ChangePassword)
        .member("LogOff", &StationLogOn::LogOff)
        .member("DayEndLogOff", &StationLogOn::DayEndLogOff)
        .member("ManagerLogOff", &StationLogOn::ManagerLogOff);
}

LogOnAnswer logOnAtServer(const std::string &serverName, const std::string &logId, const std::string &password,
                          const std::string &gameLocation, std::int16_t purpose, const std::string &terminalNum)
{
    platform::Recordset rows = logOnObject(serverName)
                                   ->call("LogOn", {logId, password, gameLocation, static_cast<int>(purpose),
                                                    terminalNum})
                                   .recordset();
    LogOnAnswer answer;
    answer.level = static_cast<std::int16_t>(vb::CInt(rows.field("SecurityLevel")));
    answer.row = vb::CStr(rows.field("Result"));
    return answer;
}

std::int16_t changePasswordAtServer(const std::string &serverName, const std::string &logId,
                                   const std::string &oldPassword, const std::string &newPassword,
                                   const std::string &confirmation, const std::string &gameLocation,
                                   const std::string &terminalNum)
{
    return static_cast<std::int16_t>(
        logOnObject(serverName)
            ->call("ChangePassword", {logId, oldPassword, newPassword, confirmation, gameLocation, terminalNum})
            .integer());
}

std::string logOffAtServer(const std::string &serverName, const std::string &logId, const std::string &gameLocation,
                           const std::string &terminalNum)
{
    return std::to_string(logOnObject(serverName)->call("LogOff", {logId, gameLocation, terminalNum}).integer());
}

std::string dayEndLogOffAtServer(const std::string &serverName, const std::string &logId,
                                 const std::string &gameLocation, const std::string &terminalNum)
{
    return std::to_string(
        logOnObject(serverName)->call("DayEndLogOff", {logId, gameLocation, terminalNum}).integer());
}

void managerLogOffAtServer(const std::string &serverName)
{
    logOnObject(serverName)->call("ManagerLogOff", {});
}

} // namespace core
