#pragma once

#include <core/data/DatabaseConnection.h>

struct sqlite3;
struct sqlite3_stmt;

namespace core {

// A connection to the site's SQLite file through the sqlite3 library. It gives what the SQLite
// ODBC driver gave the data layer before (values and their kinds, column names, errors and their
// numbers, the driver's settings), but keeps every statement compiled: the driver compiled each
// INSERT, BEGIN and COMMIT again at every run, a third of a sale's work.
class SqliteConnection final : public DatabaseConnection {
public:
    explicit SqliteConnection(const DataSource &source);
    ~SqliteConnection() override;

    long execute(const std::string &statement, const platform::VariantList &params = {}) override;
    platform::Recordset query(const std::string &statement, const platform::VariantList &params = {}) override;
    std::size_t preparedCount() const override { return m_prepared.size(); }

protected:
    bool inTransaction() const override;
    void finishTransaction(bool commit) override;
    void interruptNow() override;
    std::string readDatabaseIdentity() override;

private:
    class Statement;
    template <typename Work> auto withStatement(const std::string &statement, Work &&work);
    [[noreturn]] void fail(int code, const std::string &message) const;
    [[noreturn]] void fail(int code) const;
    void beginIfNeeded();

    sqlite3 *m_db = nullptr;
    std::string m_file;
    PreparedStatements<Statement> m_prepared;
};

// Binds a value to a statement's placeholder (numbered from 1) as the data layer stores it: a flag
// as 1 or 0. The sqlite3 result code; SQLITE_MISMATCH for a recordset, which binds as nothing.
int bindSqliteValue(sqlite3_stmt *statement, int index, const platform::Variant &value);

} // namespace core
