#pragma once

#include <component/ComError.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace core {

class ADOUtility;

// What a component host keeps of the people it checked, station by station: a writer's session
// from the log-on to the log-off, and a manager's grant for the call (or the console) the manager
// typed the password for, each with the account's security level at its log-on. The server takes
// writers and managers from here, never from a call's arguments alone.
// Where a site's component host keeps them, in the site folder.
inline constexpr const char *kPeopleSessionsFile = "tls/people-sessions";

// What a manager's log-on grants at a station: the console (and the screens it opens) until the
// station closes it, opened by the console's own log-on alone; an administrator's screen (the pay
// tables, the configuration, the draw's edit, the blower) until the same, passing only what an
// administrator alone may do; or one call within the grant's life, a manager's approval of a
// ticket's act, or an administrator's approval of a change of which station is the master, a
// station's kind or the draw's source, each passing only the act it was typed for.
enum class ManagerGrant { Console, AdministratorScreen, Approval, AdministratorApproval };

class LogOnKeeper {
public:
    virtual ~LogOnKeeper() = default;
    // Seconds the id must wait before its password is checked again (0: none): wrong passwords are
    // counted for the site, not the station, so that guessing from several stations gains nothing.
    virtual std::int64_t waitSecondsBeforeCheck(const std::string &logId) = 0;
    virtual void checked(const std::string &logId, bool matched) = 0;
    // location: the game location the log-on was checked for, which every later call of the
    // session must name.
    virtual void writerLoggedOn(long station, const std::string &logId, int level, const std::string &location) = 0;
    virtual void writerLoggedOff(long station, const std::string &logId) = 0;
    // grant: the console's, held until the station closes it, or one call's, which stands beside
    // the console's; act: what an approval's grant was typed for (ApprovedAct.h), the one call it
    // passes (empty: it passes none).
    virtual void managerLoggedOn(long station, const std::string &managerId, int level, ManagerGrant grant,
                                 const std::string &location, const std::string &act) = 0;
    virtual void managerLoggedOff(long station) = 0;
    // The account was locked out after wrong passwords: whatever it holds, wherever, ends.
    virtual void lockedOut(const std::string &logId) { (void)logId; }
    // The day at the location is over: every writer's session there ends, and every manager's
    // grant but the one of the station that ends the day, which its last steps still need.
    virtual void dayEnded(long station, const std::string &location) = 0;
    // A wrong password that no row of the log records (the Admin Shell's), for the host's log: what
    // was refused and from where.
    virtual void refused(const std::string &what) { (void)what; }
    // The Admin Shell opened at the station with the site's password, and closed there. A keeper
    // that keeps no sessions opens none.
    virtual void adminShellOpened(long station) { (void)station; }
    virtual void adminShellClosed(long station) { (void)station; }
    // Whether the station's Admin Shell is open and within the site's limits; an open one is used
    // by the step asking.
    virtual bool adminShellOpen(long station)
    {
        (void)station;
        return false;
    }
};

// What each purpose of a log-on requires, the audit row it writes and the texts the log-on form
// shows. Level 0: any active account of the location.
struct LogOnPurpose {
    int purpose;
    int levelRequired;
    const char *successDescription;
    const char *code;
    const char *refusalMessage;     // shown when the level is too low
    const char *refusalDescription; // the refused row's notes then
    const char *failureDescription; // the refused row's notes for a wrong id or password
};
// The purpose's row, or null for a purpose outside 0 to 9 (which writes no row).
const LogOnPurpose *logOnPurpose(int purpose);

// What a log-on answers: the account's security level (-1 no active account of the location with
// that password, -2 the id twice), and what writing its audit row answered, in the codes of
// clsExceptions.WriteIn: "0", a negative code, or the station the writer is logged on at.
struct LogOnAnswer {
    std::int16_t level = -1;
    std::string row;
};

// The log-on purpose of a manager's approval: the manager approves one ticket's act.
inline constexpr std::int16_t kApprovalLogOnPurpose = 3;
// The console's own log-on (Game Manager): the only one that opens the console, whose manager acts
// until it closes.
inline constexpr std::int16_t kConsoleLogOnPurpose = 5;
// The log-on of an administrator's approval of one change of which station is the master, a
// station's kind or the draw's source, typed at the moment of the change: its grant passes that one
// change.
inline constexpr std::int16_t kAdministratorApprovalPurpose = 9;
// Raised by the log-on while an id waits after wrong passwords.
inline constexpr long kLogOnTooSoon = platform::vbObjectError + 10003;
// Raised by ChangePassword for a new password shorter than the site allows the account's level;
// the message gives the least number of digits.
inline constexpr long kPasswordTooShort = platform::vbObjectError + 10004;
// Raised by the log-on and the password change for an account locked out after wrong passwords.
inline constexpr long kLogOnLockedOut = platform::vbObjectError + 10005;

// What the site sets for passwords: the fewest digits a new one may have, a manager's (a game
// manager's level and above) and a writer's; after how many wrong ones in a row, from any station
// and across restarts, an account is locked out (0: never); and for how many minutes after the last
// of them, on the site's clock, unless a manager changes the account sooner. Wrong passwords older
// than that are forgotten: the next one counts from one again.
struct PasswordRules {
    int managerDigits = 6;
    int writerDigits = 4;
    int lockoutFailures = 5;
    int lockoutMinutes = 30;
};

// Raises kPasswordTooShort, from source ("ProgId.Member"), for a new password (blanks around it
// ignored) with fewer digits than the rules give an account of that level.
void requirePasswordDigits(const PasswordRules &rules, int level, const std::string &password,
                           const std::string &source);

// A manager changed the account on its screen: its wrong passwords are forgotten, and a lockout
// ends. On the connection's transaction.
void forgetWrongPasswords(ADOUtility &ado, long long logId);

// The answers of ChangePassword.
inline constexpr std::int16_t kPasswordChanged = 0;
inline constexpr std::int16_t kPasswordOldRefused = -1;   // no active account of the location with that old password
inline constexpr std::int16_t kPasswordIdTwice = -2;      // the id twice at the location
inline constexpr std::int16_t kPasswordNotConfirmed = -3; // the new password and its confirmation differ
inline constexpr std::int16_t kPasswordNotStored = -4;    // the statement failed: the old password stands
inline constexpr std::int16_t kPasswordNotDigits = -5;    // not a code of the keypad's digits
// The PC row could not be written, so the old password stands: its insert failed, the location has
// several shift rows, or none.
inline constexpr std::int16_t kPasswordRowNotWritten = -6;
inline constexpr std::int16_t kPasswordShiftTwice = -7;
inline constexpr std::int16_t kPasswordNoShift = -8;

// Serves "Keno.StationLogOn", the log-on rows and sessions of the stations. Every row carries the
// station whose certificate the caller showed (a caller in this process names its own).
// LogOn(log id, password, location, purpose, station[, act]) checks the password against the account's hash,
// writes the purpose's audit row (the log-on, or a refusal) as clsExceptions.WriteIn does, takes the
// station for a start-up log-on, and opens the writer's session (purpose 0) or a manager's grant
// (any other purpose of the manager's level) for the calling station with the keeper given, all
// only when the row was written; an approval's log-on names the act the approval box showed
// (ApprovedAct.h), which its row records and its grant alone passes; it answers a recordset of one row, SecurityLevel and Result
// (LogOnAnswer). ChangePassword(log id, old, new, confirmation, location, station) checks the old
// password as the log-on does and stores the new one's hash with its PC row (the host lets a
// station change only its logged-on writer's); a new password shorter than rules give the account's
// level raises kPasswordTooShort, nothing stored. LogOff(log id, location, station) writes the LO row,
// frees the writer's station and ends the station's writer session and manager grant, answering
// clsExceptions.WriteLogout's code; DayEndLogOff(log id, location, station) does the same for every
// writer logged on at the location, the day end's log-out; ManagerLogOff() ends the station's
// manager grant. ApprovalText(act, serial, location) answers what the approval box shows for a
// ticket's act (TicketAct), as the database holds the ticket; empty: no such ticket. Without a keeper
// (a station serving itself) it keeps no sessions.
void registerStationLogOn(std::shared_ptr<LogOnKeeper> keeper = nullptr, PasswordRules rules = {});

// The station's side, against the server it names (empty: this process). Failures raise the
// server's ComError.
// act: what an approval's log-on is typed for (empty for any other log-on).
LogOnAnswer logOnAtServer(const std::string &serverName, const std::string &logId, const std::string &password,
                          const std::string &gameLocation, std::int16_t purpose, const std::string &terminalNum,
                          const std::string &act = {});
// What the approval box shows for the ticket's act; empty: no such ticket.
std::string approvalTextAtServer(const std::string &serverName, int act, const std::string &serial,
                                 const std::string &gameLocation);
std::int16_t changePasswordAtServer(const std::string &serverName, const std::string &logId,
                                   const std::string &oldPassword, const std::string &newPassword,
                                   const std::string &confirmation, const std::string &gameLocation,
                                   const std::string &terminalNum);
// The log-out's code as clsExceptions.WriteLogout answers it: "0", "-1" to "-4".
std::string logOffAtServer(const std::string &serverName, const std::string &logId, const std::string &gameLocation,
                           const std::string &terminalNum);
std::string dayEndLogOffAtServer(const std::string &serverName, const std::string &logId,
                                 const std::string &gameLocation, const std::string &terminalNum);
void managerLogOffAtServer(const std::string &serverName);

} // namespace core
