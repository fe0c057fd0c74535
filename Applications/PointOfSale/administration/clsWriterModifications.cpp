#include "clsWriterModifications.h"

#include <core/ADOUtility.h>
#include <core/KenoCodes.h>
#include <core/PasswordHash.h>

#include <component/ComError.h>
#include <vb/Conversions.h>

#include <charconv>
#include <optional>
#include <stdexcept>
#include <vector>

namespace administration {

namespace {

// A log id is the account's whole number; anything else names no account.
std::optional<std::int64_t> logIdOf(const std::string &text)
{
    const std::string trimmed = vb::Trim(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size())
        return std::nullopt;
    return value;
}

template <typename Work> auto withSource(const char *member, Work &&work)
{
    try {
        return work();
    } catch (const platform::ComError &error) {
        throw platform::ComError(error.number(), std::string("clsWriterModifications.") + member,
                                 error.description());
    } catch (const std::exception &error) {
        // A hash that cannot be made (memory) is an error of this member like any other.
        throw platform::ComError(5, std::string("clsWriterModifications.") + member, error.what());
    }
}

} // namespace

platform::Recordset clsWriterModifications::validate_writer(const std::string &pstrLogId,
                                                            const std::string &pstrPassword,
                                                            const std::string &pstrGameLocation)
{
    return withSource("validate_writer", [&] {
        // The hash is salted, so the password cannot be part of the WHERE clause: read the
        // candidates by log id and keep those whose hash verifies.
        const auto logId = logIdOf(pstrLogId);
        core::ADOUtility ado(core::Deliverable::drawhall);
        platform::Recordset candidates = ado.OpenClientRecordSet(
            "select * from keno_writer where LogId = ? and Active = ? and GameLocation = ?",
            {logId ? platform::Variant(static_cast<long long>(*logId)) : platform::Variant(),
             std::string(core::kActive), pstrGameLocation});
        const int passwordColumn = candidates.columnIndex("password");
        std::vector<std::vector<platform::Variant>> matching;
        for (const auto &row : candidates.rows()) {
            const platform::Variant &stored = row.at(static_cast<std::size_t>(passwordColumn));
            if (stored.type() == platform::Variant::Type::Text && core::verifyPassword(stored.text(), pstrPassword))
                matching.push_back(row);
        }
        return platform::Recordset(candidates.columns(), std::move(matching));
    });
}

std::int16_t clsWriterModifications::update_password(const std::string &pstrLogId, const std::string &pstrPassword,
                                                     const std::string &pstrGameLocation)
{
    return withSource("update_password", [&]() -> std::int16_t {
        const auto logId = logIdOf(pstrLogId);
        core::ADOUtility ado(core::Deliverable::drawhall);
        const bool failed = ado.ExecuteSQL("update keno_writer set password = ? where LogId = ? and GameLocation = ?",
                                           {core::hashPassword(pstrPassword),
                                            logId ? platform::Variant(static_cast<long long>(*logId))
                                                  : platform::Variant(),
                                            pstrGameLocation});
        return failed ? -1 : 0;
    });
}

} // namespace administration
