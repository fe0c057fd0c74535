#pragma once

#include <component/ComError.h>

#include <cstdint>
#include <map>
#include <string>

namespace core {

// Rights of a keno_writer user by user name: administrator or office user, a log-on that answers
// the user's level as an enciphered token, and the check of such a token against permitted levels.
// Errors raise ComError with the source "Security.<member>".
class Security {
public:
    static constexpr long kNoUserId = platform::vbObjectError + 15081;
    static constexpr long kUnknownUser = platform::vbObjectError + 10001;
    static constexpr long kInsufficientRights = platform::vbObjectError + 10002;

    // The token that stands for itself and passes wherever the caller allows it: BallBoard.ini,
    // section "Security", key "MasterToken"; three digits that are no security level.
    static std::string masterToken();
    static constexpr const char *kDefaultMasterToken = "731";

    bool IsAdminUser(const std::string &user);  // level 500
    bool IsOfficeUser(const std::string &user); // levels 100, 200, 300
    // Raises kInsufficientRights unless the token is level 100 (or allowed master token).
    void SysLogOff(const std::string &user, const std::string &token);
    // The token of the user whose stored hash matches the password.
    std::string SysLogOn(const std::string &user, const std::string &password);
    // True when the token is level 100, or the master token and allowMaster is not 0.
    bool VerifyWriterAccess(const std::string &user, const std::string &token, std::int16_t allowMaster);

private:
    // list: levels separated by ","; each is compared whole.
    void VerifyUserInList(const std::string &user, const std::string &token, const std::string &list,
                          std::int16_t allowMaster);
    std::string levelOf(const char *member, const std::string &user);
    [[noreturn]] void raiseStored(const char *member, const platform::ComError &error);

    long m_lngErrNum = 0;
    std::string m_strErrDesc;
};

// Slows down guessing: after wrong passwords for a log id at this station each further check of
// that id waits longer (1 s, doubling, at most 30 s) until a right one. The wait goes through the
// platform clock, so a program's screen keeps running and tests do not sleep.
class PasswordAttempts {
public:
    static std::int64_t delayMsAfter(int failures);

    void beforeCheck(const std::string &logId);
    void failed(const std::string &logId);
    void succeeded(const std::string &logId);

    // The attempts of this station (every log-on and password form shares them).
    static PasswordAttempts &station();

private:
    std::map<std::string, int> m_failures;
};

} // namespace core
