#pragma once

#include <component/ComError.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace core {

// What a component host keeps of the people it checked, station by station: a writer's session
// from the log-on to the log-off, and a manager's grant for the call (or the console) the manager
// typed the password for, each with the account's security level at its log-on. The server takes
// writers and managers from here, never from a call's arguments alone.
class LogOnKeeper {
public:
    virtual ~LogOnKeeper() = default;
    // Seconds the id must wait before its password is checked again (0: none): wrong passwords are
    // counted for the site, not the station, so that guessing from several stations gains nothing.
    virtual std::int64_t waitSecondsBeforeCheck(const std::string &logId) = 0;
    virtual void checked(const std::string &logId, bool matched) = 0;
    virtual void writerLoggedOn(long station, const std::string &logId, int level) = 0;
    virtual void writerLoggedOff(long station, const std::string &logId) = 0;
    // untilClosed: the console's grant (and the screens it opens), held until the station closes
    // it; else one call's, which stands beside the console's.
    virtual void managerLoggedOn(long station, const std::string &managerId, int level, bool untilClosed) = 0;
    virtual void managerLoggedOff(long station) = 0;
};

// The log-on purpose of a big win's approval: the manager approves one ticket. Every other
// manager's log-on opens the console or a screen of it, whose manager acts until it closes.
inline constexpr std::int16_t kApprovalLogOnPurpose = 3;
// Raised by the log-on while an id waits after wrong passwords.
inline constexpr long kLogOnTooSoon = platform::vbObjectError + 10003;

// The answers of ChangePassword.
inline constexpr std::int16_t kPasswordChanged = 0;
inline constexpr std::int16_t kPasswordOldRefused = -1;   // no active account of the location with that old password
inline constexpr std::int16_t kPasswordIdTwice = -2;      // the id twice at the location
inline constexpr std::int16_t kPasswordNotConfirmed = -3; // the new password and its confirmation differ
inline constexpr std::int16_t kPasswordNotStored = -4;    // the statement failed: the old password stands
inline constexpr std::int16_t kPasswordNotDigits = -5;    // not a code of the keypad's digits

// Serves "Keno.StationLogOn": LogOn(log id, password, location, purpose) checks the password against
// the account's hash and answers its security level ("-1" no active account of the location with
// that password, "-2" the id twice), opening the writer's session (purpose 0) or a manager's grant
// (any other purpose) for the calling station with the keeper given; ChangePassword(log id, old,
// new, confirmation, location) checks the old password as the log-on does and stores the new one's
// hash (the host lets a station change only its logged-on writer's); LogOff(log id, location) ends
// the station's writer session and manager grant; ManagerLogOff() its manager grant. Without a
// keeper (a station serving itself) it only checks.
void registerStationLogOn(std::shared_ptr<LogOnKeeper> keeper = nullptr);

// The station's side, against the server it names (empty: this process): the level, or the code
// above as a negative number. Failures raise the server's ComError.
std::int16_t logOnAtServer(const std::string &serverName, const std::string &logId, const std::string &password,
                           const std::string &gameLocation, std::int16_t purpose);
std::int16_t changePasswordAtServer(const std::string &serverName, const std::string &logId,
                                   const std::string &oldPassword, const std::string &newPassword,
                                   const std::string &confirmation, const std::string &gameLocation);
void logOffAtServer(const std::string &serverName, const std::string &logId, const std::string &gameLocation);
void managerLogOffAtServer(const std::string &serverName);

} // namespace core
