/*
 * Runs SQL over one ODBC connection handle. Apart from transaction control, execute and query go
 * through withStatement, which reuses a prepared statement found by its text or makes one for a
 * single use.
 */
#pragma once

#include <core/DatabaseConnection.h>

namespace core {

// A connection through the ODBC driver manager: the PostgreSQL driver serves a multi-machine site.
class OdbcConnection final : public DatabaseConnection {
public:
    explicit OdbcConnection(const DataSource &source);
    ~OdbcConnection() override;

    long execute(const std::string &statement, const platform::VariantList &params = {}) override;
    platform::Recordset query(const std::string &statement, const platform::VariantList &params = {}) override;
    void setAutocommit(bool on) override;
    void endTransaction(bool commit) override;
    std::size_t preparedCount() const override { return m_prepared.size(); }

private:
    class Statement;
    template <typename Work> auto withStatement(const std::string &statement, Work &&work);
    // Reads the diagnostics from the handle, so free a failed statement only after this has
    // thrown.
    [[noreturn]] void fail(short handleType, void *handle);

    void *m_dbc = nullptr;
    PreparedStatements<Statement> m_prepared;
};

} // namespace core
