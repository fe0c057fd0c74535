#pragma once

#include <core/DataSource.h>

#include <component/Recordset.h>
#include <component/Variant.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace core {

// One physical ODBC connection to a resolved data source. Statements take `?` placeholders and a
// list of values bound to them. Every failure is thrown as ComError with the number the old data
// layer gave it (an error in the command text, or E_FAIL for an unreachable or lost source) and
// the driver's own description; the caller sets the source.
class OdbcConnection {
public:
    explicit OdbcConnection(const DataSource &source);
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection &) = delete;
    OdbcConnection &operator=(const OdbcConnection &) = delete;

    Dialect dialect() const { return m_dialect; }
    const std::string &key() const { return m_key; }

    // True once the link to the database has been lost: the connection must not be used again.
    bool broken() const { return m_broken; }

    // Runs a statement that returns no rows; the result is the number of rows it changed.
    long execute(const std::string &statement, const platform::VariantList &params = {});
    // Runs a statement and reads all of its rows.
    platform::Recordset query(const std::string &statement, const platform::VariantList &params = {});

    void setAutocommit(bool on);
    void endTransaction(bool commit);

    // Whether the database still answers; a pooled connection that sat idle is checked first.
    bool alive();

    std::chrono::steady_clock::time_point lastUsed() const { return m_lastUsed; }
    void markUsed() { m_lastUsed = std::chrono::steady_clock::now(); }

private:
    class Statement;
    [[noreturn]] void fail(short handleType, void *handle);

    void *m_dbc = nullptr;
    Dialect m_dialect;
    std::string m_key;
    bool m_broken = false;
    std::chrono::steady_clock::time_point m_lastUsed;
};

// The number a driver's SQLSTATE (and, for SQLite, its native result code) maps to.
long errorNumberFor(const std::string &sqlState, long nativeError, Dialect dialect);

} // namespace core
