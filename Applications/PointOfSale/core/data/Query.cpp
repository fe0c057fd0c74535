/*
 * Checks a statement's text before handing it to m_ado, which does the database work. Blank text
 * is refused first, then the leading keyword decides: reads must begin with SELECT, and other
 * statements must not. Both paths rethrow a ComError under the method's own source name, so
 * callers still see the original number and description.
 */
#include <core/data/Query.h>

#include <component/ComError.h>

#include <algorithm>
#include <cctype>

namespace core {

namespace {

constexpr const char *kNullSqlText = "Null SQL string passed to Query Class.";

std::string trimmed(const std::string &text)
{
    // For "  a b \n" first is 2 and the last kept position 4, so 4 - 2 + 1 = 3 characters remain:
    // "a b".
    const auto first = text.find_first_not_of(" \t\r\n");
    // Blank text must leave here, since substr would throw on npos.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Only the first six characters count, as written: a text with anything before its keyword is no
// select to this guard.
bool startsWithSelect(const std::string &text)
{
    // A text shorter than six characters gives a shorter head, which simply fails the comparison.
    std::string head = text.substr(0, 6);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return head == "SELECT";
}

} // namespace

platform::Recordset Query::QryGenericSQL(const std::string &statement, Connection *connection)
{
    return QryGenericSQL(statement, {}, connection);
}

platform::Recordset Query::QryGenericSQL(const std::string &statement, const platform::VariantList &params,
                                         Connection *connection)
{
    try {
        if (trimmed(statement).empty())
            throw platform::ComError(kNullSql, "Query", kNullSqlText);
        if (!startsWithSelect(statement))
            throw platform::ComError(kInvalidSql, "Query", "Invalid SQL passed to Query Class.");
        return m_ado.OpenClientRecordSet(statement, params, connection);
    } catch (const platform::ComError &error) {
        throw platform::ComError(error.number(), "QueryInternal.QryGenericSQL", error.description());
    }
}

bool Query::ExecGenericSQL(const std::string &statement, const platform::VariantList &params)
{
    try {
        if (trimmed(statement).empty())
            throw platform::ComError(kNullSql, "Query", kNullSqlText);
        if (startsWithSelect(statement))
            throw platform::ComError(kInvalidSql, "Query", "Invalid Select Statement.");
        // ExecuteSQL returns true on failure; the row count it fills in is dropped.
        long recordsAffected = 0;
        // The database's refusal is raised, not answered with True as though the statement ran.
        if (m_ado.ExecuteSQL(statement, params, nullptr, recordsAffected))
            throw platform::ComError(m_ado.LastErrorNumber(), "Query", m_ado.LastErrorDescription());
        return true;
    } catch (const platform::ComError &error) {
        throw platform::ComError(error.number(), "QueryInternal.ExecGenericSQL", error.description());
    }
}

} // namespace core
