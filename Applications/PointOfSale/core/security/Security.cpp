/*
 * Answers what a keno_writer user may do and slows repeated password tries. A log-on checks the
 * password against the stored hashes and hands back the user's level, enciphered under the user
 * name in capitals; later checks decipher that token with the same name and look the level up in a
 * list of permitted ones. Refusals travel as ComError exceptions, which the public members catch
 * and raise again under their own name. The count of failures per log id is kept apart from this,
 * and its callers must report each outcome to it.
 */
#include "Security.h"

#include <core/data/ADOUtility.h>
#include "CryptAll.h"
#include <core/KenoHome.h>
#include "PasswordHash.h"
#include <core/modINIRdWr.h>

#include <clock/Clock.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <sstream>

namespace core {

namespace {


std::string descriptionOf(long number)
{
    switch (number) {
    case Security::kNoUserId: return "A User ID must be specified.";
    case Security::kUnknownUser: return "User does not exist. or Incorrect Password";
    case Security::kInsufficientRights: return "User has insufficient rights.";
    default: return {};
    }
}

[[noreturn]] void raise(long number, const char *member)
{
    throw platform::ComError(number, std::string("Security.") + member, descriptionOf(number));
}

// A null level becomes an empty text, which equals no level: the user is then neither
// administrator nor office user, and a log-on ends in kInsufficientRights. Trimming lets a padded
// "500 " count as "500".
std::string levelText(const platform::Variant &level)
{
    return level.isNull() ? std::string() : vb::Trim(vb::CStr(level));
}

} // namespace

std::string Security::masterToken()
{
    return ReadIniValue(iniFile().string(), "Security", "MasterToken", kDefaultMasterToken);
}

// Number and description stay as they were and only the source changes, so a database error also
// reaches the caller under the public member's name.
void Security::raiseStored(const char *member, const platform::ComError &error)
{
    m_lngErrNum = error.number();
    m_strErrDesc = error.description();
    throw platform::ComError(m_lngErrNum, std::string("Security.") + member, m_strErrDesc);
}

// The member name is passed in so that the error names the public method that asked. When several
// rows carry the name, the first one decides.
std::string Security::levelOf(const char *member, const std::string &user)
{
    if (user.empty())
        raise(kNoUserId, member);
    ADOUtility ado(Deliverable::drawhall);
    platform::Recordset rows =
        ado.OpenClientRecordSet("SELECT SecurityLevel FROM keno_writer WHERE UserName = ?", {vb::UCase(user)});
    if (rows.bof() || rows.eof())
        raise(kUnknownUser, member);
    return levelText(rows.field("SecurityLevel"));
}

bool Security::IsAdminUser(const std::string &user)
{
    try {
        return levelOf("IsAdminUser", user) == "500";
    } catch (const platform::ComError &error) {
        raiseStored("IsAdminUser", error);
    }
}

bool Security::IsOfficeUser(const std::string &user)
{
    try {
        const std::string level = levelOf("IsOfficeUser", user);
        return level == "100" || level == "300" || level == "200";
    } catch (const platform::ComError &error) {
        raiseStored("IsOfficeUser", error);
    }
}

std::string Security::SysLogOn(const std::string &user, const std::string &password)
{
    try {
        if (user.empty())
            raise(kNoUserId, "SysLogOn");
        ADOUtility ado(Deliverable::drawhall);
        platform::Recordset rows = ado.OpenClientRecordSet(
            "SELECT SecurityLevel, password FROM keno_writer WHERE UserName = ?", {vb::UCase(user)});
        std::string level;
        bool found = false;
        // A user name may have several rows; the first whose hash verifies gives the level. A
        // stored value that is not text, such as null, is passed over.
        for (; !rows.eof(); rows.MoveNext()) {
            const platform::Variant &stored = rows.field("password");
            if (stored.type() == platform::Variant::Type::Text && verifyPassword(stored.text(), password)) {
                level = levelText(rows.field("SecurityLevel"));
                found = true;
                break;
            }
        }
        // An unknown name and a wrong password end in the same error, so the answer does not tell
        // which it was.
        if (!found)
            raise(kUnknownUser, "SysLogOn");
        if (level != "100" && level != "200" && level != "300" && level != "400" && level != "500")
            raise(kInsufficientRights, "SysLogOn");
        // The key must be formed exactly as in VerifyUserInList, from the name in capitals, or the
        // token would not decipher back to the level.
        return CryptAll().Encrypt(level, vb::UCase(user));
    } catch (const platform::ComError &error) {
        raiseStored("SysLogOn", error);
    }
}

void Security::SysLogOff(const std::string &user, const std::string &token)
{
    try {
        // With 0 the master token is not added to the permitted list.
        VerifyWriterAccess(user, token, 0);
    } catch (const platform::ComError &error) {
        raiseStored("SysLogOff", error);
    }
}

// A refusal comes as an exception and never as false, so a caller has to catch it.
bool Security::VerifyWriterAccess(const std::string &user, const std::string &token, std::int16_t allowMaster)
{
    try {
        VerifyUserInList(user, token, "100", allowMaster);
        return true;
    } catch (const platform::ComError &error) {
        throw platform::ComError(error.number(), "Security.VerifyWriterAccess", error.description());
    }
}

void Security::VerifyUserInList(const std::string &user, const std::string &token, const std::string &list,
                                std::int16_t allowMaster)
{
    try {
        const std::string master = masterToken();
        // The master token is compared as it stands, since it was never enciphered. Any other
        // token is deciphered under the user's name, so one issued to another name generally
        // yields a text that is no level.
        const std::string value = token == master ? master : CryptAll().Decrypt(token, vb::UCase(user));
        std::string permitted = list;
        if (allowMaster)
            permitted += "," + master;
        // Whole levels only: "10" is not level "100".
        std::istringstream entries(permitted);
        bool listed = false;
        // An empty value matches nothing, not even an empty entry between two commas.
        for (std::string entry; std::getline(entries, entry, ',');)
            listed = listed || (!value.empty() && vb::Trim(entry) == value);
        if (!listed)
            raise(kInsufficientRights, "VerifyUserInList");
    } catch (const platform::ComError &error) {
        throw platform::ComError(error.number(), "Security.VerifyUserInList", error.description());
    }
}

std::int64_t PasswordAttempts::delayMsAfter(int failures)
{
    constexpr std::int64_t kFirstMs = 1000;
    constexpr std::int64_t kMostMs = 30000;
    if (failures <= 0)
        return 0;
    // One failure gives 1000 ms, two 2000, five 16000; six would give 32000 and are held to 30000.
    // The shift stops at 5, so a large count cannot overflow it.
    return std::min(kMostMs, kFirstMs << std::min(failures - 1, 5));
}

// Waits without changing the count. The id is trimmed here as in failed and succeeded, so "12" and
// " 12 " share one count.
void PasswordAttempts::beforeCheck(const std::string &logId)
{
    const auto found = m_failures.find(vb::Trim(logId));
    if (found != m_failures.end())
        platform::sleepMs(delayMsAfter(found->second));
}

void PasswordAttempts::failed(const std::string &logId) { ++m_failures[vb::Trim(logId)]; }

void PasswordAttempts::succeeded(const std::string &logId) { m_failures.erase(vb::Trim(logId)); }

PasswordAttempts &PasswordAttempts::station()
{
    static PasswordAttempts attempts;
    return attempts;
}

} // namespace core
