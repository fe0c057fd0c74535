/*
 * Runs the set-up's SQL in a single transaction and cuts schema scripts into the statements to run
 * in it. Each call passes the same connection, so later statements see the uncommitted work of
 * earlier ones. The destructor rolls back unless commit() has succeeded.
 */
#include "SiteDatabase.h"

#include "SetupError.h"

#include <core/data/DatabaseConnection.h>
#include <process/InstalledFile.h>

#include <component/Recordset.h>

#include <cstddef>
#include <exception>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace kenosetup {

SiteDatabase::SiteDatabase(const fs::path &dsnFile) : m_ado(core::Deliverable::drawhall)
{
    m_ado.DSN("FILEDSN=" + dsnFile.string());
    m_connection.Open(m_ado.DSN());
    // Has to come before the first statement, which would otherwise be kept at once and be out of
    // the rollback's reach.
    m_connection.database().setAutocommit(false);
}

SiteDatabase::~SiteDatabase()
{
    if (!m_committed && m_connection.isOpen()) {
        // An exception leaving a destructor would end the program, so a failed rollback is
        // swallowed.
        try {
            m_connection.database().endTransaction(false);
        } catch (const std::exception &) {
            // The connection closes next, which takes the transaction back all the same.
        }
    }
}

void SiteDatabase::exec(const std::string &statement, const platform::VariantList &params)
{
    // A true result means failure; the database's text is then read from m_ado.
    if (m_ado.ExecuteSQL(statement, params, &m_connection))
        throw SetupError(m_ado.LastErrorDescription() + "\nin: " + statement);
}

std::int64_t SiteDatabase::insert(const std::string &statement, const platform::VariantList &params,
                                  const std::string &keyColumn)
{
    const auto key = m_ado.InsertReturningKey(statement, params, keyColumn, &m_connection);
    if (!key)
        throw SetupError(m_ado.LastErrorDescription() + "\nin: " + statement);
    return *key;
}

platform::Recordset SiteDatabase::query(const std::string &statement, const platform::VariantList &params)
{
    return m_ado.OpenClientRecordSet(statement, params, &m_connection);
}

std::vector<std::string> SiteDatabase::existingTables()
{
    std::vector<std::string> names;
    for (platform::Recordset rows = m_ado.OpenClientRecordSet(
             "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()",
             &m_connection);
         !rows.eof(); rows.MoveNext())
        names.push_back(rows.field(std::size_t{0}).text());
    return names;
}

void SiteDatabase::commit()
{
    m_connection.database().endTransaction(true);
    // Set only after the transaction has ended, so if that throws, the destructor still tries the
    // rollback.
    m_committed = true;
}

std::vector<std::string> schemaStatements(const fs::path &script)
{
    std::ifstream file(script);
    if (!file)
        throw SetupError("cannot read the schema " + script.string());
    std::stringstream whole;
    whole << file.rdbuf();
    const std::string text = whole.str();
    std::vector<std::string> statements;
    std::size_t start = 0;
    while (start < text.size()) {
        // Only ";" directly followed by a newline splits, even inside a comment or a quoted body.
        // A last statement with no newline after it runs to the end of the text and keeps its ";".
        std::size_t end = text.find(";\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string chunk = text.substr(start, end - start);
        std::istringstream lines(chunk);
        bool hasCode = false;
        for (std::string line; std::getline(lines, line);) {
            const auto first = line.find_first_not_of(" \t\r");
            if (first != std::string::npos && line.compare(first, 2, "--") != 0)
                hasCode = true;
        }
        if (hasCode)
            statements.push_back(chunk);
        // Skips the two characters of the separator; after the last chunk this passes the end of
        // the text and stops the loop.
        start = end + 2;
    }
    return statements;
}

fs::path installedSchema(const char *engine, const char *sourceTreeScript)
{
    return platform::installedFile(fs::path(KENO_INSTALLED_DATA) / "database" / engine / "schema.sql",
                                   sourceTreeScript);
}

} // namespace kenosetup
