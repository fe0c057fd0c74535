#pragma once

#include <core/data/DatabaseConnection.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct pg_cancel;
struct pg_conn;
struct pg_result;

namespace core {

// The server a PostgreSQL source connects to: its host (name or address) and port; nothing for a
// source that names none (a local socket) or that libpq cannot read.
std::optional<std::pair<std::string, int>> databaseServerOf(const DataSource &source);

// Why the site's root certificate (PEM) does not let in the database server host:port, from the
// certificate the server presented (PEM), with what mends it: a certificate another authority
// made, or one whose dates this machine's clock (now) falls outside. Nothing when it is none of
// those (or the certificate cannot be read), so that libpq's own reason stands.
std::optional<std::string> databaseCertificateCase(const std::string &presentedPem, const std::string &rootPem,
                                                   const std::string &rootFile, const std::string &host, int port,
                                                   std::chrono::system_clock::time_point now);

// A connection to a site's PostgreSQL server through libpq. It gives what the PostgreSQL ODBC
// driver gave the data layer before (parameters sent as text for the server to type, values and
// their kinds, a refused statement rolled back alone inside a transaction unless the source turns
// that off). The driver's own work was three quarters of the host's instructions a sale.
class PgConnection final : public DatabaseConnection {
public:
    explicit PgConnection(const DataSource &source);
    ~PgConnection() override;

    long execute(const std::string &statement, const platform::VariantList &params = {}) override;
    platform::Recordset query(const std::string &statement, const platform::VariantList &params = {}) override;
    bool pipelines() const override;
    std::vector<QueryOutcome> queryAll(const std::vector<BoundStatement> &reads) override;
    std::vector<QueryOutcome> commitWith(const std::vector<BoundStatement> &writes) override;
    bool transactionRefused() const override;
    std::size_t preparedCount() const override { return m_prepared.size(); }
    bool closedByServer() override;
    std::function<bool()> transactionEndedProbe() const override;

protected:
    bool inTransaction() const override;
    void finishTransaction(bool commit) override;
    void interruptNow() override;
    std::string readDatabaseIdentity() override;

private:
    struct Statement;
    struct Result;
    struct Command;
    Result run(const std::string &statement, const platform::VariantList &params);
    Result runOnce(const std::string &statement, const platform::VariantList &params);
    Statement &prepare(const std::string &statement);
    Result direct(const char *statement);
    void beginIfNeeded();
    void beginNow();
    Result runAlone(const Command &command);
    std::vector<Result> runPipelined(const std::vector<Command> &commands);
    std::vector<QueryOutcome> sendTogether(const std::vector<BoundStatement> &statements, bool thenCommit);
    platform::ComError errorOf(const pg_result *result);
    [[noreturn]] void fail(const pg_result *result);

    DataSource m_source;
    // The server's process for this connection, named by its number and its start (a number alone
    // may be given to a later process): what another connection asks about once the link is lost.
    int m_backendPid = 0;
    std::string m_backendStart;
    pg_conn *m_conn = nullptr;
    pg_cancel *m_cancel = nullptr; // asks the server to cut the running statement short, from any thread
    bool m_statementSavepoints;
    // A transaction's BEGIN waits to go with its first statement, in one round trip.
    bool m_beginPending = false;
    std::size_t m_nextName = 0;
    PreparedStatements<Statement> m_prepared;
};

} // namespace core
