/*
 * Checks log-ons against the accounts in keno_writer and lets the account screen read, add, change
 * and remove them. The two log-on members hand over to the core password functions, while the
 * others run their own parameterised statements through an ADOUtility. A change runs in a fixed
 * order: convert and check the typed numbers, run the statement, write the audit row, then print
 * it for a new or edited account. The class has no fields, so calls share nothing but the
 * database. Work runs inside withSource, which gives errors the member's name.
 */
#include "clsWriterModifications.h"

#include "StoreSupport_p.h"

#include <core/data/ADOUtility.h>
#include <core/rules/AuditRow.h>
#include <core/rules/ServerLogOn.h>
#include <core/security/PasswordHash.h>
#include <core/security/WriterPasswords.h>

#include <component/ComError.h>
#include <vb/Conversions.h>

#include <optional>
#include <stdexcept>

namespace administration {

namespace {

// The account screen never reaches an administrator: accounts of this level and above come into
// the table by other means and stay out of its reach.
constexpr long long kAdministratorLevel = 400;

// Runs the body of a member under detail::trapped with the class and member names, and returns
// what the body returns. number and description are there for trapped's parameters and are not
// read here: a failure reaches the caller as a raised error, while refusals travel back as
// ordinary return values.
template <typename Work> auto withSource(const char *member, Work &&work)
{
    long number = 0;
    std::string description;
    return detail::trapped("clsWriterModifications", member, number, description, std::forward<Work>(work));
}

// A level the screen may give: a whole number below the administrators'.
bool assignableLevel(const std::optional<long long> &level)
{
    // The optional is tested before it is read, so text that gave no number is refused as well.
    // 399 passes, 400 does not.
    return level && *level < kAdministratorLevel;
}

} // namespace

platform::Recordset clsWriterModifications::validate_writer(const std::string &pstrLogId,
                                                            const std::string &pstrPassword,
                                                            const std::string &pstrGameLocation)
{
    return withSource("validate_writer",
                      [&] { return core::accountsWithPassword(pstrLogId, pstrPassword, pstrGameLocation); });
}

std::int16_t clsWriterModifications::update_password(const std::string &pstrLogId, const std::string &pstrPassword,
                                                     const std::string &pstrGameLocation)
{
    // The explicit return type makes withSource hand back 16 bits; without it the two literals
    // would deduce int.
    return withSource("update_password", [&]() -> std::int16_t {
        return core::storeAccountPassword(pstrLogId, pstrPassword, pstrGameLocation) ? 0 : -1;
    });
}

platform::Recordset clsWriterModifications::find_writer(const std::string &pstrLogId)
{
    return withSource("find_writer", [&] {
        // The result is a Recordset, which has no room for a code such as -1, so a bad log id
        // raises error 13 here, before any statement runs.
        const auto logId = detail::wholeNumber(pstrLogId);
        if (!logId)
            throw platform::ComError(13, "clsWriterModifications", "Type mismatch: the log id must be a whole number.");
        core::ADOUtility ado(core::Deliverable::drawhall);
        // Every column but the password's hash, which no screen shows and a station's own database role
        // may not read.
        return ado.OpenClientRecordSet("select LogId, FirstName, MiddleInit, LastName, UserName, SecurityLevel, "
                                       "Active, GameLocation, TerminalNum from keno_writer where LogId = ?",
                                       {*logId});
    });
}

std::int32_t clsWriterModifications::create_Writer(const std::string &pstrPassword, const std::string &pstrFirstName,
                                                   const std::string &pstrMiddleInit, const std::string &pstrLastName,
                                                   const std::string &pstrSecurityLevel,
                                                   const std::string &pstrUserName, const std::string &pstrInkrolling,
                                                   const std::string &pstrGameLocation,
                                                   const std::string &pstrTerminalNum,
                                                   const std::string &pstrOperatorLogId,
                                                   const std::string &pstrActive, const std::string &pstrMTSServer)
{
    return withSource("create_Writer", [&]() -> std::int32_t {
        // Made first, so that a failure to get the printer raises while keno_writer is still
        // unchanged. Moved below the insert, the same failure would leave an account behind and
        // report an error.
        const auto printer = detail::logPrinter(pstrMTSServer);
        const auto level = detail::wholeNumber(pstrSecurityLevel);
        if (!assignableLevel(level))
            return -1;
        // The hash goes in with the row: the account can log on from the moment it exists.
        core::ADOUtility ado(core::Deliverable::drawhall);
        // The values are matched to the question marks by position, so the column list and the
        // value list must change together. The last argument names the column whose generated
        // value comes back as the new log id.
        const auto logId = ado.InsertReturningKey(
            "insert into keno_writer (password, FirstName, MiddleInit, LastName, SecurityLevel, username, "
            "GameLocation, Active) values (?, ?, ?, ?, ?, ?, ?, ?)",
            {core::hashPassword(pstrPassword), pstrFirstName, pstrMiddleInit, pstrLastName, *level, pstrUserName,
             pstrGameLocation, pstrActive},
            "LogId");
        if (!logId)
            return -1;
        core::AuditRow row{"NW", pstrTerminalNum, pstrOperatorLogId, pstrGameLocation, pstrUserName, "", ""};
        // Nothing takes the insert back when this fails: the account stays. A caller that gets -2
        // must not simply call again, because that would run the insert a second time.
        if (!core::writeAuditRow(ado, row))
            return -2;
        core::printAuditRow(*printer, row, pstrInkrolling);
        return static_cast<std::int32_t>(*logId);
    });
}

std::int32_t clsWriterModifications::Update_writer(const std::string &pstrLogId, const std::string &pstrPassword,
                                                   const std::string &pstrFirstName, const std::string &pstrMiddleInit,
                                                   const std::string &pstrLastName,
                                                   const std::string &pstrSecurityLevel,
                                                   const std::string &pstrUserName, const std::string &pstrInkrolling,
                                                   const std::string &pstrGameLocation,
                                                   const std::string &pstrTerminalNum,
                                                   const std::string &pstrOperatorLogId,
                                                   const std::string &pstrActive, const std::string &pstrMTSServer)
{
    return withSource("Update_writer", [&]() -> std::int32_t {
        const auto printer = detail::logPrinter(pstrMTSServer);
        const auto logId = detail::wholeNumber(pstrLogId);
        const auto level = detail::wholeNumber(pstrSecurityLevel);
        // This tests the level being given; the level already stored is tested by the where clause
        // below. Both are needed: the first stops a writer being raised to 400, the second stops
        // an account already at 400 from being edited.
        if (!logId || !assignableLevel(level))
            return -1;
        // The text and the values grow side by side and must stay in step. With a password there
        // are ten question marks, the hash first; with an empty one there are nine, and the
        // password column is not mentioned at all.
        std::string statement = "update keno_writer set ";
        platform::VariantList values;
        if (!pstrPassword.empty()) {
            statement += "password = ?, ";
            values.emplace_back(core::hashPassword(pstrPassword));
        }
        statement += "FirstName = ?, MiddleInit = ?, LastName = ?, SecurityLevel = ?, Active = ?, UserName = ? "
                     "where LogId = ? and GameLocation = ? and SecurityLevel < ?";
        // SecurityLevel appears twice with different meanings: *level is the new value to store,
        // kAdministratorLevel the bound the stored value must be below. The loop variable is a
        // copy because the list's elements are const and could not be moved from.
        for (platform::Variant value : platform::VariantList{pstrFirstName, pstrMiddleInit, pstrLastName, *level,
                                                             pstrActive, pstrUserName, *logId, pstrGameLocation,
                                                             kAdministratorLevel})
            values.push_back(std::move(value));
        core::ADOUtility ado(core::Deliverable::drawhall);
        // ExecuteSQL returns true on failure and fills changed. It stands first in the condition
        // so that the count is read only after the statement has run.
        long changed = 0;
        // No row changed: no such account here, or one the screen may not touch. Either way the
        // edit was not saved and must not be reported as saved.
        if (ado.ExecuteSQL(statement, values, nullptr, changed) || changed == 0)
            return -1;
        core::AuditRow row{"UW", pstrTerminalNum, pstrOperatorLogId, pstrGameLocation, pstrUserName, "", ""};
        if (!core::writeAuditRow(ado, row))
            return -2;
        // The manager who changed the account unlocks it: its wrong passwords are forgotten.
        core::forgetWrongPasswords(ado, *logId);
        core::printAuditRow(*printer, row, pstrInkrolling);
        return static_cast<std::int32_t>(*logId);
    });
}

std::int16_t clsWriterModifications::delete_writer(const std::string &pstrLogId, const std::string &pstrGameLocation,
                                                   const std::string &pstrTerminalNum,
                                                   const std::string &pstrOperatorLogId)
{
    return withSource("delete_writer", [&]() -> std::int16_t {
        const auto logId = detail::wholeNumber(pstrLogId);
        if (!logId)
            return -1;
        core::ADOUtility ado(core::Deliverable::drawhall);
        // The count separates three cases: a row removed, a row present but kept by the where
        // clause, and no row at all. Only when it is 0 does the second query run to tell the last
        // two apart.
        long removed = 0;
        if (ado.ExecuteSQL("delete from keno_writer where LogId = ? and GameLocation = ? and SecurityLevel < ?",
                           {*logId, pstrGameLocation, kAdministratorLevel}, nullptr, removed))
            return -1;
        // An account that is there but was not removed is out of reach (an administrator, another
        // location); one that is not there at all was removed already.
        if (removed == 0 &&
            ado.OpenClientRecordSet("select LogId from keno_writer where LogId = ?", {*logId}).RecordCount() > 0)
            return -1;
        // Holds the log id as typed where the NW and UW rows hold the user name, which is not
        // among this member's arguments. Deleting id 12 twice writes two DW rows, and both calls
        // return 0 if those writes succeed.
        core::AuditRow row{"DW", pstrTerminalNum, pstrOperatorLogId, pstrGameLocation, pstrLogId, "", ""};
        return core::writeAuditRow(ado, row) ? 0 : -2;
    });
}

} // namespace administration
