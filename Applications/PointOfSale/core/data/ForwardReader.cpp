#include "ForwardReader.h"

#include <core/data/ADOUtility.h>
#include <core/data/SqliteConnection.h>

#include <component/ComError.h>
#include <component/Recordset.h>

#include <sqlite3.h>

namespace core {

namespace {

constexpr const char *kReaderSource = "ADOUtility.OpenClientRecordSet";

} // namespace

ForwardReader::ForwardReader(ADOUtility &ado) : m_ado(ado), m_source(resolveDataSource(ado.DSN()))
{
}

ForwardReader::~ForwardReader()
{
    close();
}

void ForwardReader::close()
{
    for (auto &[text, statement] : m_prepared)
        sqlite3_finalize(statement);
    m_prepared.clear();
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

void ForwardReader::fail(int code) const
{
    // Errors in the text keep the number ADOUtility gives them; a file that cannot be opened or
    // read is a source that cannot be reached.
    const long number = code == SQLITE_ERROR || code == SQLITE_MISMATCH || code == SQLITE_RANGE ? kErrorInCommandText
                                                                                                 : kErrorFail;
    throw platform::ComError(number, kReaderSource, m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
}

sqlite3_stmt *ForwardReader::prepared(const std::string &statement)
{
    if (!m_db) {
        const int opened = sqlite3_open_v2(m_source.databaseFile.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        if (opened != SQLITE_OK) {
            const platform::ComError error(kErrorFail, kReaderSource,
                                           "The database file cannot be read: " + std::string(sqlite3_errstr(opened)));
            close();
            throw error;
        }
        sqlite3_busy_timeout(m_db, static_cast<int>(m_source.busyTimeoutMs));
        // A reader goes through many pages once, in the order of an index rather than of the file:
        // mapped, they are read from the system's cache without a copy and a call for each.
        sqlite3_exec(m_db, "pragma mmap_size = 1073741824", nullptr, nullptr, nullptr);
    }
    if (const auto found = m_prepared.find(statement); found != m_prepared.end())
        return found->second;
    sqlite3_stmt *compiled = nullptr;
    if (const int rc = sqlite3_prepare_v2(m_db, statement.c_str(), -1, &compiled, nullptr); rc != SQLITE_OK)
        fail(rc);
    m_prepared.emplace(statement, compiled);
    return compiled;
}

void ForwardReader::read(const std::string &statement, const platform::VariantList &params,
                         const std::function<void(platform::VariantList &row)> &onRow)
{
    if (m_source.dialect != Dialect::SQLite) {
        const platform::Recordset rs = m_ado.OpenClientRecordSet(statement, params);
        for (const auto &stored : rs.rows()) {
            platform::VariantList row = stored;
            onRow(row);
        }
        return;
    }
    sqlite3_stmt *query = prepared(statement);
    // Reset whatever happens: a statement left stepping would keep the read lock.
    struct Reset {
        sqlite3_stmt *statement;
        ~Reset()
        {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    } reset{query};
    DatabaseConnection::refuseTextsWithNul(params, kReaderSource);
    for (std::size_t i = 0; i < params.size(); ++i)
        if (const int rc = bindSqliteValue(query, static_cast<int>(i) + 1, params[i]); rc != SQLITE_OK)
            fail(rc);
    const int columns = sqlite3_column_count(query);
    platform::VariantList row;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(query)) == SQLITE_ROW) {
        row.resize(static_cast<std::size_t>(columns)); // the last row's list may have been taken
        for (int c = 0; c < columns; ++c) {
            platform::Variant &field = row[static_cast<std::size_t>(c)];
            switch (sqlite3_column_type(query, c)) {
            case SQLITE_INTEGER: field = static_cast<long long>(sqlite3_column_int64(query, c)); break;
            case SQLITE_FLOAT: field = sqlite3_column_double(query, c); break;
            case SQLITE_NULL: field = platform::Variant(); break;
            default:
                field = std::string(reinterpret_cast<const char *>(sqlite3_column_text(query, c)),
                                    static_cast<std::size_t>(sqlite3_column_bytes(query, c)));
                break;
            }
        }
        onRow(row);
    }
    if (rc != SQLITE_DONE)
        fail(rc);
}

} // namespace core
