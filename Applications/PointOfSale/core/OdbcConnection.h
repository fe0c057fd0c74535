#pragma once

#include <core/DataSource.h>

#include <component/Recordset.h>
#include <component/Variant.h>

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace core {

// One physical ODBC connection to a resolved data source. Statements take `?` placeholders and a
// list of values bound to them. Each statement text is prepared once on the connection and kept
// (the most recently used ones, up to kMaxPreparedStatements) until the connection closes: a sale
// runs the same dozen statements every time, and compiling them anew each time cost more than
// running them. A text holding "*" (select *) is prepared for each use. Every failure is thrown as ComError with the number the old data
// layer gave it (an error in the command text, or E_FAIL for an unreachable or lost source) and
// the driver's own description; the caller sets the source.
class OdbcConnection {
public:
    static constexpr std::size_t kMaxPreparedStatements = 64;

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

    // How many prepared statements the connection keeps now.
    std::size_t preparedCount() const { return m_prepared.size(); }

private:
    class Statement;
    struct Prepared {
        std::string text;
        std::unique_ptr<Statement> statement;
    };
    Statement &prepared(const std::string &statement);
    template <typename Work> auto withStatement(const std::string &statement, Work &&work);
    [[noreturn]] void fail(short handleType, void *handle);

    void *m_dbc = nullptr;
    Dialect m_dialect;
    std::string m_key;
    bool m_broken = false;
    std::chrono::steady_clock::time_point m_lastUsed;
    // Most recently used first; the map finds a text's entry in the list.
    std::list<Prepared> m_prepared;
    std::unordered_map<std::string, std::list<Prepared>::iterator> m_preparedByText;
};

// The number a driver's SQLSTATE (and, for SQLite, its native result code) maps to.
long errorNumberFor(const std::string &sqlState, long nativeError, Dialect dialect);

} // namespace core
