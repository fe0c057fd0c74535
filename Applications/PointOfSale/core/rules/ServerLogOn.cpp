#include "ServerLogOn.h"

#include "ApprovedAct.h"
#include "clsExceptions.h"

#include <core/KenoCodes.h>
#include <core/data/ADOUtility.h>
#include <core/rules/SiteClock.h>
#include <core/security/WriterPasswords.h>

#include <clock/Clock.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <component/PeerIdentity.h>
#include <component/TypedCall.h>
#include <vb/Conversions.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <utility>

namespace core {

namespace {

constexpr const char *kProgId = "Keno.StationLogOn";
constexpr long kPermissionDenied = 70;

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
    // Recorded as a configuration log-on, as the console's game configuration is: the readers of the
    // log know its code, and the notes say which log-on it was.
    {9, 400, "Administrator Approval", "LC",
     "Security level for a change of the master station, a station's type or the ball draw source must be 400 or "
     "higher (i.e. it must be an administrator).",
     "Administrator Approval Security", "Administrator Approval"},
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

// The station the account is logged on at, as its row says; 0: none (or no such account).
long loggedOnAt(const std::string &logId, const std::string &gameLocation)
{
    if (!keypadCode(logId))
        return 0;
    ADOUtility ado(Deliverable::drawhall);
    platform::Recordset rows = ado.OpenClientRecordSet(
        "select max(TerminalNum) from keno_writer where LogId = ? and GameLocation = ?",
        {static_cast<long long>(vb::Val(logId)), gameLocation});
    return rows.eof() || rows.field(std::size_t{0}).isNull() ? 0 : vb::CLng(rows.field(std::size_t{0}));
}

// The wrong passwords of each account, kept in the site's database so that every host and every
// restart counts them (keno_logon_failure). Made on a site database made before it.
constexpr const char *kFailureTable =
    "keno_logon_failure (LogId integer primary key, Failures integer not null, LastFailure text)";

std::atomic<bool> g_failureTableSeen{false};

void ensureFailureTable(ADOUtility &ado)
{
    if (g_failureTableSeen)
        return;
    const bool postgres = ado.dialect() == Dialect::PostgreSQL;
    platform::Recordset present = ado.OpenClientRecordSet(
        postgres ? "select case when to_regclass('keno_logon_failure') is null then 0 else 1 end"
                 : "select count(*) from sqlite_master where type = 'table' and name = 'keno_logon_failure'");
    if (vb::CLng(present.field(std::size_t{0})) == 0 &&
        ado.ExecuteSQL(std::string("create table if not exists ") + kFailureTable, {}))
        throw platform::ComError(ado.LastErrorNumber(), kProgId,
                                 "the table of wrong passwords could not be made: " + ado.LastErrorDescription());
    g_failureTableSeen = true;
}

// The wrong passwords typed for the account since its last right one, the last of them stamped at
// heldSince or later (the stamps sort as text); older ones are no longer held against it.
long wrongPasswords(const std::string &logId, const std::string &heldSince)
{
    ADOUtility ado(Deliverable::drawhall);
    ensureFailureTable(ado);
    platform::Recordset rows =
        ado.OpenClientRecordSet("select Failures from keno_logon_failure where LogId = ? and LastFailure >= ?",
                                {static_cast<long long>(vb::Val(logId)), heldSince});
    return rows.eof() ? 0 : vb::CLng(rows.field(std::size_t{0}));
}

// One more wrong password, for an account of the location only: ids guessed at random make no rows.
// Those stamped before heldSince are forgotten, a lockout they made over: it counts from one again.
void countWrongPassword(const std::string &logId, const std::string &gameLocation, const std::string &heldSince)
{
    ADOUtility ado(Deliverable::drawhall);
    ensureFailureTable(ado);
    const long long id = static_cast<long long>(vb::Val(logId));
    if (ado.ExecuteSQL("insert into keno_logon_failure (LogId, Failures, LastFailure) "
                       "select ?, 1, ? where exists (select 1 from keno_writer where LogId = ? and GameLocation = ?) "
                       "on conflict (LogId) do update set Failures = case when keno_logon_failure.LastFailure >= ? "
                       "then keno_logon_failure.Failures + 1 else 1 end, LastFailure = excluded.LastFailure",
                       {id, platform::localDateTimeText(siteNow()), id, gameLocation, heldSince}))
        throw platform::ComError(ado.LastErrorNumber(), kProgId,
                                 "the wrong password could not be counted: " + ado.LastErrorDescription());
}

void forgetWrongPasswordsOf(const std::string &logId)
{
    ADOUtility ado(Deliverable::drawhall);
    ensureFailureTable(ado);
    forgetWrongPasswords(ado, static_cast<long long>(vb::Val(logId)));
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

// What a manager's log-on of the purpose grants at the station; none: nothing (the game's
// verification, which the master's own steps take).
std::optional<ManagerGrant> grantOf(std::int16_t purpose)
{
    if (purpose == kApprovalLogOnPurpose)
        return ManagerGrant::Approval;
    if (purpose == kAdministratorApprovalPurpose)
        return ManagerGrant::AdministratorApproval;
    if (purpose == kConsoleLogOnPurpose)
        return ManagerGrant::Console;
    if (const LogOnPurpose *known = logOnPurpose(purpose); known && known->levelRequired >= kLevelAdministrator)
        return ManagerGrant::AdministratorScreen;
    return std::nullopt;
}

class StationLogOn {
public:
    StationLogOn(std::shared_ptr<LogOnKeeper> keeper, PasswordRules rules) : m_keeper(std::move(keeper)), m_rules(rules)
    {
    }

    platform::Recordset LogOn(const std::string &pstrLogId, const std::string &pstrPassword,
                              const std::string &pstrGameLocation, std::int16_t pintPurpose,
                              const std::string &pstrTerminalNum, const std::string &pstrAct)
    {
        const std::string logId = vb::Trim(pstrLogId);
        // An approval's row names the act the manager was shown; no other log-on approves one.
        const auto grant = grantOf(pintPurpose);
        const bool approval = grant == ManagerGrant::Approval || grant == ManagerGrant::AdministratorApproval;
        const std::string act = approval ? vb::Trim(pstrAct) : std::string();
        const std::string terminal = rowStation(pstrTerminalNum);
        const LogOnPurpose *purpose = logOnPurpose(pintPurpose);
        // The refusal's row, as the log-on form wrote it for every refused log-on.
        const auto refused = [&](const std::string &description) -> std::string {
            if (!purpose)
                return {};
            // A refusal's row is written as one (an LF row, for an id the location has or not, with the
            // same answer) also for a station whose row gives no address.
            std::string address = stationAddress(terminal);
            if (address.empty())
                address = "none";
            return inOneTransaction(
                [&] {
                    return clsExceptions().WriteIn(terminal, logId, description, pstrGameLocation, address, false, "");
                },
                rowWritten);
        };
        try {
            refuseWhileWaiting(logId, "LogOn");
            if (purpose && keypadCode(logId))
                refuseWhileLockedOut(logId, "LogOn");
        } catch (const platform::ComError &) {
            refused(purpose ? purpose->failureDescription : "");
            throw;
        }
        // A purpose the log-on does not know asks for nothing it could grant: its password is not
        // checked, so that no answer tells whether it was right.
        if (!purpose)
            return answer(-1, {});
        // The keypad types digits only: anything else was refused at the station already, and is
        // no guess at a password.
        if (!keypadCode(logId) || !keypadCode(pstrPassword))
            return answer(-1, refused(purpose->failureDescription));
        const platform::Recordset rows = accountsWithPassword(logId, pstrPassword, pstrGameLocation);
        counted(logId, pstrPassword, pstrGameLocation, rows);
        if (rows.RecordCount() != 1) {
            const std::int16_t level = rows.RecordCount() > 1 ? -2 : -1;
            return answer(level, refused(purpose->failureDescription));
        }
        const std::int16_t level = vb::CInt(rows.field("SecurityLevel"));
        if (level < purpose->levelRequired)
            return answer(level, refused(purpose->refusalDescription));

        const auto station = m_keeper ? callingStation() : std::nullopt;
        std::string row;
        try {
            row = inOneTransaction(
                [&] {
                    const std::string description =
                        act.empty() ? std::string(purpose->successDescription)
                                    : std::string(purpose->successDescription) + ": " + act;
                    const std::string code = clsExceptions().WriteIn(terminal, logId, description, pstrGameLocation,
                                                                     "", purpose->purpose == 0, purpose->code);
                    // The session opens with its row: no session without the row that records it, and
                    // a start-up log-on refused (logged on at another station) opens none.
                    if (station && code == "0" && purpose->purpose == 0)
                        m_keeper->writerLoggedOn(*station, logId, level, vb::Trim(pstrGameLocation));
                    // A manager's grant only for a log-on the station grants, whose row was written.
                    else if (station && rowWritten(code) && grant && level >= kLevelGameManager)
                        m_keeper->managerLoggedOn(*station, logId, level, *grant, vb::Trim(pstrGameLocation), act);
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
        if (keypadCode(logId))
            refuseWhileLockedOut(logId, "ChangePassword");
        const platform::Recordset rows = accountsWithPassword(logId, pstrOldPassword, pstrGameLocation);
        counted(logId, pstrOldPassword, pstrGameLocation, rows);
        if (rows.RecordCount() < 1)
            return kPasswordOldRefused;
        if (rows.RecordCount() > 1)
            return kPasswordIdTwice;
        if (pstrNewPassword != pstrConfirmation)
            return kPasswordNotConfirmed;
        if (!keypadCode(pstrNewPassword))
            return kPasswordNotDigits;
        requirePasswordDigits(m_rules, vb::CInt(rows.field("SecurityLevel")), pstrNewPassword,
                              std::string(kProgId) + ".ChangePassword");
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
        // A station logs off only the writer logged on there: a log-off row in the name of a writer
        // logged on elsewhere would say that writer stopped while selling on. A writer logged on
        // nowhere (the day end logged everybody off) has nothing to log off, and no row is written.
        if (const auto station = callingStation()) {
            const long at = loggedOnAt(logId, pstrGameLocation);
            if (at != 0 && at != *station)
                throw platform::ComError(kPermissionDenied, std::string(kProgId) + ".LogOff",
                                         "Permission denied: writer " + logId + " is logged on at station " +
                                             std::to_string(at) + ", not at station " + std::to_string(*station) +
                                             ": a writer is logged off only at the station the writer is logged "
                                             "on at.");
            if (at == 0) {
                if (m_keeper)
                    m_keeper->writerLoggedOff(*station, logId);
                return 0;
            }
        }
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

    std::string ApprovalText(std::int16_t pintAct, const std::string &pstrSerial, const std::string &pstrGameLocation)
    {
        if (pintAct != static_cast<int>(TicketAct::Void) && pintAct != static_cast<int>(TicketAct::BigWin))
            return {};
        ADOUtility ado(Deliverable::drawhall);
        return storedTicketAct(ado, static_cast<TicketAct>(pintAct), vb::Trim(pstrSerial), vb::Trim(pstrGameLocation))
            .value_or(std::string());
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

    // The stamp from which wrong passwords are still held against an account: the lockout's time ago
    // on the site's clock.
    std::string heldSince() const
    {
        return platform::localDateTimeText(siteNow() - std::chrono::minutes(m_rules.lockoutMinutes));
    }

    // An account locked out after the site's number of wrong passwords is refused, right password or
    // not, for the lockout's time after the last of them or until a manager changes it.
    void refuseWhileLockedOut(const std::string &logId, const char *member)
    {
        if (m_rules.lockoutFailures <= 0)
            return;
        if (const long failures = wrongPasswords(logId, heldSince()); failures >= m_rules.lockoutFailures) {
            if (m_keeper)
                m_keeper->lockedOut(logId);
            throw platform::ComError(kLogOnLockedOut, std::string(kProgId) + "." + member,
                                     "Id " + logId + " is locked out after " + std::to_string(failures) +
                                         " wrong passwords: it is unlocked " + std::to_string(m_rules.lockoutMinutes) +
                                         " minutes after the last of them, or by a manager changing the account.");
        }
    }

    // A wrong password counts against the account and makes the id wait; a right one forgets the
    // wrong ones before it. The right password of an account that is not active is refused, but
    // counts as no wrong one: its owner typed it.
    void counted(const std::string &logId, const std::string &password, const std::string &gameLocation,
                 const platform::Recordset &rows)
    {
        const bool matched = rows.RecordCount() == 1;
        if (!matched && rows.RecordCount() == 0 && keypadCode(logId) &&
            inactiveAccountWithPassword(logId, password, gameLocation))
            return;
        if (m_keeper)
            m_keeper->checked(logId, matched);
        if (m_rules.lockoutFailures <= 0 || !keypadCode(logId))
            return;
        if (matched) {
            if (wrongPasswords(logId, {}) > 0)
                forgetWrongPasswordsOf(logId);
        } else {
            const std::string since = heldSince();
            countWrongPassword(logId, gameLocation, since);
            if (m_keeper && wrongPasswords(logId, since) >= m_rules.lockoutFailures)
                m_keeper->lockedOut(logId);
        }
    }

    std::shared_ptr<LogOnKeeper> m_keeper;
    PasswordRules m_rules;
};

std::shared_ptr<platform::ComObject> logOnObject(const std::string &serverName)
{
    // A server named by this machine's own name is served in this process, which keeps no
    // sessions. A process that serves the class already (a host, with its keeper) keeps its own.
    return platform::CreateObjectServedHere(kProgId, serverName, [] { registerStationLogOn(); });
}

} // namespace

void forgetWrongPasswords(ADOUtility &ado, long long logId)
{
    ensureFailureTable(ado);
    if (ado.ExecuteSQL("delete from keno_logon_failure where LogId = ?", {logId}))
        throw platform::ComError(ado.LastErrorNumber(), kProgId,
                                 "the account's wrong passwords could not be forgotten: " + ado.LastErrorDescription());
}

const LogOnPurpose *logOnPurpose(int purpose)
{
    for (const LogOnPurpose &p : kPurposes)
        if (p.purpose == purpose)
            return &p;
    return nullptr;
}

void requirePasswordDigits(const PasswordRules &rules, int level, const std::string &password,
                           const std::string &source)
{
    const int digits = level >= kLevelGameManager ? rules.managerDigits : rules.writerDigits;
    if (static_cast<int>(vb::Trim(password).size()) < digits)
        throw platform::ComError(kPasswordTooShort, source,
                                 "The new password must have at least " + std::to_string(digits) +
                                     " digits for an account of level " + std::to_string(level) +
                                     ": nothing was changed.");
}

void registerStationLogOn(std::shared_ptr<LogOnKeeper> keeper, PasswordRules rules)
{
    platform::registerClass<StationLogOn>(kProgId, platform::TransactionAttribute::NotSupported,
                                          [keeper, rules] { return std::make_shared<StationLogOn>(keeper, rules); })
        .member("LogOn", &StationLogOn::LogOn, platform::optionalArguments(1))
        .member("ApprovalText", &StationLogOn::ApprovalText)
        .member("ChangePassword", &StationLogOn::ChangePassword)
        .member("LogOff", &StationLogOn::LogOff)
        .member("DayEndLogOff", &StationLogOn::DayEndLogOff)
        .member("ManagerLogOff", &StationLogOn::ManagerLogOff);
}

LogOnAnswer logOnAtServer(const std::string &serverName, const std::string &logId, const std::string &password,
                          const std::string &gameLocation, std::int16_t purpose, const std::string &terminalNum,
                          const std::string &act)
{
    platform::Recordset rows = logOnObject(serverName)
                                   ->call("LogOn", {logId, password, gameLocation, static_cast<int>(purpose),
                                                    terminalNum, act})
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

std::string approvalTextAtServer(const std::string &serverName, int act, const std::string &serial,
                                 const std::string &gameLocation)
{
    return logOnObject(serverName)->call("ApprovalText", {act, serial, gameLocation}).text();
}

void managerLogOffAtServer(const std::string &serverName)
{
    logOnObject(serverName)->call("ManagerLogOff", {});
}

} // namespace core
