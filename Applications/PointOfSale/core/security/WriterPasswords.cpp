#include "WriterPasswords.h"

#include <core/data/ADOUtility.h>
#include <core/KenoCodes.h>
#include "PasswordHash.h"
#include <core/data/StrictNumber.h>

#include <component/ComError.h>

#include <exception>
#include <utility>
#include <vector>

namespace core {

namespace {

platform::Variant boundLogId(const std::string &logId)
{
    const auto id = wholeNumber(logId);
    return id ? platform::Variant(*id) : platform::Variant();
}

// The forms catch ComError only: a hash that cannot be made (too little memory for the configured
// cost) must reach them as one, not end the program.
template <typename Work> auto raisingComError(const char *member, Work &&work)
{
    try {
        return work();
    } catch (const platform::ComError &) {
        throw;
    } catch (const std::exception &error) {
        throw platform::ComError(5, std::string("WriterPasswords.") + member, error.what());
    }
}

} // namespace

namespace {

// The accounts of the location with that log id, active or not as asked, whose hash matches password.
platform::Recordset accountsMatching(const std::string &logId, const std::string &password,
                                     const std::string &gameLocation, bool active, const char *member)
{
    return raisingComError(member, [&] {
        // The hash is salted, so the password cannot be part of the WHERE clause: read the
        // candidates by log id and keep those whose hash verifies.
        ADOUtility ado(Deliverable::drawhall);
        platform::Recordset candidates = ado.OpenClientRecordSet(
            active ? "select * from keno_writer where LogId = ? and Active = ? and GameLocation = ?"
                   : "select * from keno_writer where LogId = ? and Active <> ? and GameLocation = ?",
            {boundLogId(logId), std::string(kActive), gameLocation});
        const int passwordColumn = candidates.columnIndex("password");
        std::vector<std::vector<platform::Variant>> matching;
        for (const auto &row : candidates.rows()) {
            const platform::Variant &stored = row.at(static_cast<std::size_t>(passwordColumn));
            if (stored.type() == platform::Variant::Type::Text && verifyPassword(stored.text(), password))
                matching.push_back(row);
        }
        return platform::Recordset(candidates.columns(), std::move(matching));
    });
}

} // namespace

platform::Recordset accountsWithPassword(const std::string &logId, const std::string &password,
                                         const std::string &gameLocation)
{
    return accountsMatching(logId, password, gameLocation, true, "accountsWithPassword");
}

bool inactiveAccountWithPassword(const std::string &logId, const std::string &password,
                                 const std::string &gameLocation)
{
    return accountsMatching(logId, password, gameLocation, false, "inactiveAccountWithPassword").RecordCount() > 0;
}

bool storeAccountPassword(const std::string &logId, const std::string &password, const std::string &gameLocation)
{
    return raisingComError("storeAccountPassword", [&] {
        ADOUtility ado(Deliverable::drawhall);
        return !ado.ExecuteSQL("update keno_writer set password = ? where LogId = ? and GameLocation = ?",
                               {hashPassword(password), boundLogId(logId), gameLocation});
    });
}

} // namespace core
