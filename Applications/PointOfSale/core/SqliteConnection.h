#pragma once

#include <core/DatabaseConnection.h>

struct sqlite3;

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
    void setAutocommit(bool on) override;
    void endTransaction(bool commit) override;
    std::size_t preparedCount() const override { return m_prepared.size(); }

private:
    class Statement;
    template <typename Work> auto withStatement(const std::string &statement, Work &&work);
    [[noreturn]] void fail(int code, const std::string &message) const;
    [[noreturn]] void fail(int code) const;
    void beginIfNeeded();

    sqlite3 *m_db = nullptr;
    bool m_autocommit = true;
    PreparedStatements<Statement> m_prepared;
};

} // namespace core
