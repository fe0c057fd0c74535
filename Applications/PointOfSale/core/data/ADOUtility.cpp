#include <core/data/ADOUtility.h>

#include <core/data/Connection.h>
#include <core/data/ConnectionPool.h>
#include <core/data/DatabaseConnection.h>

#include <component/ObjectContext.h>

#include <syslog.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace core {

namespace {

bool isServerStyle(Deliverable d)
{
    return d == Deliverable::Winreckon || d == Deliverable::Quillmark || d == Deliverable::Inkroll;
}

// The archive transfer program keeps the database's own reason: its lines are read by the archive
// server's administrator, for whom a writer station's advice (reboot, power the ball blower down)
// is no help.
bool showsNetworkText(Deliverable d)
{
    return d == Deliverable::drawhall || d == Deliverable::Purgewell || d == Deliverable::Drumlink;
}

// Whether the failure is that the site database could not be opened at all (its data-source file,
// or the connection itself), rather than a statement refused on an open connection.
bool isUnopenedDatabase(const platform::ComError &error)
{
    return error.source() == kDataSourceErrorSource || error.source() == kConnectionOpenErrorSource ||
           error.source() == kConnectionVerifyErrorSource;
}

// A program that cannot open its database says why on its standard error and in the system log
// too, where the technician looks when a station ends or a server refuses every call. The same
// reason is written once a minute at most: a host answering many calls would bury the log in it.
std::mutex loggedFaultsGuard;
std::map<std::string, std::chrono::steady_clock::time_point> loggedFaults;

void logUnopenedDatabase(const platform::ComError &error)
{
    auto &guard = loggedFaultsGuard;
    auto &lastWritten = loggedFaults;
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard lock(guard);
        const auto found = lastWritten.find(error.description());
        if (found != lastWritten.end() && now - found->second < std::chrono::minutes(1))
            return;
        if (lastWritten.size() > 64)
            lastWritten.clear();
        lastWritten[error.description()] = now;
    }
    const std::string line = "The site database could not be opened: " + error.description();
    std::cerr << line << '\n';
    syslog(LOG_ERR, "%s", line.c_str());
}

bool isIdentifier(const std::string &name)
{
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_')
            return false;
    return true;
}

// The connection a component call's statements share while its transaction runs. The transaction
// begins with the first statement that needs it and ends when the component layer commits or
// rolls back the call.
class TransactionConnection : public platform::TransactionResource {
public:
    TransactionConnection(const DataSource &source, bool statementSavepoints)
        : m_connection(ConnectionPool::acquire(statementSavepoints || source.dialect == Dialect::SQLite
                                                   ? source
                                                   : withoutSavepoints(source)))
        , m_connectionSavepoints(statementSavepoints && source.dialect == Dialect::PostgreSQL)
    {
        try {
            if (m_connection->dialect() == Dialect::SQLite)
                // Autocommit stays on and the transaction is a statement of its own: SQLite's
                // deferred transactions take the write lock only at the first write,
                // and two stations that both read first then wait on each other until the busy
                // timeout runs out ("database is locked"). IMMEDIATE takes it at the start.
                m_connection->execute("BEGIN IMMEDIATE");
            else
                m_connection->setAutocommit(false);
        } catch (...) {
            ConnectionPool::release(std::move(m_connection));
            throw;
        }
    }

    ~TransactionConnection() override { rollback(); }

    // Runs work on the transaction's connection. A statement refused for a caller without
    // savepoints dooms the transaction on either engine (on PostgreSQL the server has aborted it
    // already): it ends in a rollback. A caller that counts on going on gets a savepoint of its own
    // where its connection makes none.
    template <typename Work> auto run(bool statementSavepoints, Work &&work)
    {
        if (!statementSavepoints) {
            try {
                auto result = work(*m_connection);
                // Statements sent together may hold one the server refused that the caller has not
                // looked at yet.
                if (m_connection->transactionRefused())
                    m_refused = true;
                return result;
            } catch (const platform::ComError &) {
                m_refused = true;
                throw;
            }
        }
        if (m_connection->dialect() == Dialect::SQLite || m_connectionSavepoints)
            return work(*m_connection);
        m_connection->execute("SAVEPOINT keno_statement");
        try {
            auto result = work(*m_connection);
            m_connection->execute("RELEASE SAVEPOINT keno_statement");
            return result;
        } catch (const platform::ComError &) {
            try {
                m_connection->execute("ROLLBACK TO SAVEPOINT keno_statement");
                m_connection->execute("RELEASE SAVEPOINT keno_statement");
            } catch (const platform::ComError &) {
                m_refused = true;
            }
            throw;
        }
    }

    // Whether the server is known to have ended the transaction's session, found without a round
    // trip (see ADOUtility::transactionEnded).
    bool endedByServer() const { return m_connection && m_connection->closedByServer(); }

    // Holds a write for the commit (see ADOUtility::HoldForCommit); false where the connection
    // sends nothing together, or a caller counts on going on after a refusal.
    bool hold(bool statementSavepoints, BoundStatement write,
              std::function<platform::ComError(const QueryOutcome &)> refused)
    {
        if (statementSavepoints || m_refused || !m_connection->pipelines())
            return false;
        m_held.push_back({std::move(write), std::move(refused)});
        return true;
    }

    void commit() override
    {
        if (!m_connection)
            return;
        std::vector<HeldWrite> held = std::exchange(m_held, {});
        std::vector<QueryOutcome> outcomes;
        try {
            if (held.empty() || m_refused) {
                end(!m_refused);
            } else {
                std::vector<BoundStatement> writes;
                for (const HeldWrite &write : held)
                    writes.push_back(write.statement);
                outcomes = m_connection->commitWith(writes);
            }
        } catch (const platform::ComError &error) {
            // A link lost at the commit leaves its outcome with the server: the commit may have
            // been carried out before the answer was lost (with the writes held for it).
            const bool outcomeUnknown = !m_refused && m_connection->broken();
            std::function<bool()> ended = outcomeUnknown ? m_connection->transactionEndedProbe() : nullptr;
            rollback();
            if (outcomeUnknown)
                throw platform::CommitOutcomeUnknown(error.number(), "ADOUtility.Commit", error.description(),
                                                     std::move(ended));
            throw platform::ComError(error.number(), "ADOUtility.Commit", error.description());
        }
        // A held write the server refused stopped the COMMIT behind it: the transaction is rolled
        // back, and the call hears the write's refusal, not a refused commit.
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            if (outcomes[i].error) {
                rollback();
                throw held[i].refused(outcomes[i]);
            }
        }
        if (!held.empty())
            m_connection->setAutocommit(true);
        ConnectionPool::release(std::move(m_connection));
    }

    void rollback() noexcept override
    {
        m_held.clear();
        if (!m_connection)
            return;
        try {
            end(false);
            ConnectionPool::release(std::move(m_connection));
        } catch (...) {
            // A connection whose rollback failed is in an unknown state: close it rather than
            // lend it out again (closing it ends the transaction on the server).
            m_connection.reset();
        }
    }

private:
    static DataSource withoutSavepoints(const DataSource &source)
    {
        DataSource unguarded = source;
        unguarded.connectionString = source.connectionStringWithoutSavepoints;
        unguarded.statementSavepoints = false;
        unguarded.key = unguarded.connectionString;
        return unguarded;
    }

    void end(bool commit)
    {
        if (m_connection->dialect() == Dialect::SQLite) {
            m_connection->execute(commit ? "COMMIT" : "ROLLBACK");
        } else {
            m_connection->endTransaction(commit);
            m_connection->setAutocommit(true);
        }
    }

    struct HeldWrite {
        BoundStatement statement;
        std::function<platform::ComError(const QueryOutcome &)> refused;
    };

    std::unique_ptr<DatabaseConnection> m_connection;
    bool m_connectionSavepoints; // the PostgreSQL connection rolls a refused statement back alone
    bool m_refused = false; // a statement was refused with no savepoint to go back to
    std::vector<HeldWrite> m_held; // to go with the COMMIT
};

// The name under which a call's transaction holds its connection to a source.
std::string transactionKey(const DataSource &source)
{
    return "core.database:" + source.key;
}

// The name under which a call's transaction finds that connection again by the connection string
// its statements named, so the data-source file is read once a call, not once a statement: the
// call's statements belong to the transaction its first one began, whatever becomes of the file.
std::string namedSourceKey(const std::string &connectionString)
{
    return "core.source:" + connectionString;
}

// A second name for a transaction's connection; the connection itself commits and rolls back.
class SourceName : public platform::TransactionResource {
public:
    explicit SourceName(TransactionConnection &connection) : m_connection(connection) {}
    TransactionConnection &connection() const { return m_connection; }
    void commit() override {}
    void rollback() noexcept override {}

private:
    TransactionConnection &m_connection;
};

// Hands a lent connection back when the call ends, however it ends.
struct Loan {
    std::unique_ptr<DatabaseConnection> connection;
    ~Loan() { ConnectionPool::release(std::move(connection)); }
};

} // namespace

ADOUtility::ADOUtility(Deliverable deliverable)
    : m_deliverable(deliverable)
    , m_dsn(deliverable == Deliverable::Quillmark ? "FILEDSN=keno.DSN" : "FILEDSN=KENO.DSN")
{
}

namespace {

// The connection the transaction of the component call running on this thread holds to the source
// dsn names, enlisted at its first statement; null outside a transaction.
TransactionConnection *transactionConnection(const std::string &dsn, bool statementSavepoints)
{
    platform::ObjectContext *context = platform::ObjectContext::current();
    if (!context || !context->IsInTransaction())
        return nullptr;
    if (const auto *named = dynamic_cast<SourceName *>(context->resource(namedSourceKey(dsn))))
        return &named->connection();
    const DataSource source = resolveDataSource(dsn);
    const std::string key = transactionKey(source);
    auto *shared = dynamic_cast<TransactionConnection *>(context->resource(key));
    if (!shared) {
        auto created = std::make_unique<TransactionConnection>(source, statementSavepoints);
        shared = created.get();
        context->addResource(key, std::move(created));
    }
    context->addResource(namedSourceKey(dsn), std::make_unique<SourceName>(*shared));
    return shared;
}

} // namespace

template <typename Work> auto ADOUtility::withConnection(Connection *connection, Work &&work)
{
    if (connection && connection->isOpen())
        return work(connection->database());
    if (TransactionConnection *shared = transactionConnection(m_dsn, m_statementSavepoints))
        return shared->run(m_statementSavepoints, work);
    Loan loan{ConnectionPool::acquire(resolveDataSource(m_dsn))};
    return work(*loan.connection);
}

bool ADOUtility::transactionEnded() const
{
    platform::ObjectContext *context = platform::ObjectContext::current();
    if (!context || !context->IsInTransaction())
        return false;
    const auto *named = dynamic_cast<SourceName *>(context->resource(namedSourceKey(m_dsn)));
    return named && named->connection().endedByServer();
}

bool ADOUtility::HoldForCommit(BoundStatement write, std::function<platform::ComError(const QueryOutcome &)> refused)
{
    m_lastErrorNumber = 0;
    m_lastErrorDescription.clear();
    try {
        TransactionConnection *shared = transactionConnection(m_dsn, m_statementSavepoints);
        return shared && shared->hold(m_statementSavepoints, std::move(write), std::move(refused));
    } catch (const platform::ComError &error) {
        reportExecuteFailure(error, "ADOUtility.ExecuteSQL");
        return false;
    }
}

bool ADOUtility::ExecuteSQL(const std::string &statement, Connection *connection, long &recordsAffected)
{
    return ExecuteSQL(statement, {}, connection, recordsAffected);
}

bool ADOUtility::ExecuteSQL(const std::string &statement, const platform::VariantList &params,
                            Connection *connection)
{
    long recordsAffected = 0;
    return ExecuteSQL(statement, params, connection, recordsAffected);
}

bool ADOUtility::ExecuteSQL(const std::string &statement, const platform::VariantList &params,
                            Connection *connection, long &recordsAffected)
{
    m_lastErrorNumber = 0;
    m_lastErrorDescription.clear();
    recordsAffected = 0;
    try {
        recordsAffected = withConnection(connection, [&](DatabaseConnection &c) { return c.execute(statement, params); });
        return false;
    } catch (const platform::ComError &error) {
        return reportExecuteFailure(error, "ADOUtility.ExecuteSQL");
    }
}

bool ADOUtility::reportExecuteFailure(const platform::ComError &error, const char *source)
{
    m_lastErrorNumber = error.number();
    m_lastErrorDescription = error.description();
    if (isUnopenedDatabase(error))
        logUnopenedDatabase(error);
    // Every failure answers True: the old class answered False (success) for everything but an
    // error in the command text, so a lost connection or a locked database looked like a write.
    if (isServerStyle(m_deliverable) && error.number() != kErrorInCommandText)
        throw platform::ComError(error.number(), source, error.description());
    if (m_deliverable == Deliverable::Pulsewatch)
        showMessage(error.description());
    return true;
}

platform::Recordset ADOUtility::OpenClientRecordSet(const std::string &statement, Connection *connection)
{
    return OpenClientRecordSet(statement, {}, connection);
}

platform::Recordset ADOUtility::OpenClientRecordSet(const std::string &statement,
                                                    const platform::VariantList &params,
                                                    Connection *connection)
{
    m_lastErrorNumber = 0;
    m_lastErrorDescription.clear();
    try {
        return withConnection(connection, [&](DatabaseConnection &c) { return c.query(statement, params); });
    } catch (const platform::ComError &error) {
        return reportQueryFailure(error);
    }
}

platform::Recordset ADOUtility::reportQueryFailure(const platform::ComError &error)
{
    m_lastErrorNumber = error.number();
    m_lastErrorDescription = error.description();
    if (isUnopenedDatabase(error))
        logUnopenedDatabase(error);
    if (m_deliverable == Deliverable::Pulsewatch) {
        showMessage(error.description());
        return platform::Recordset();
    }
    const bool networkDown = error.number() == kErrorFail && showsNetworkText(m_deliverable);
    if (!networkDown)
        throw platform::ComError(error.number(), "ADOUtility.OpenClientRecordSet", error.description());
    // A server reached but not let in (no TLS, a certificate or an authority at fault) is told by
    // its cause alone: the network is up, and a reboot mends nothing.
    if (error.source() == kConnectionVerifyErrorSource)
        throw platform::ComError(error.number(), "ADOUtility.OpenClientRecordSet", error.description());
    // A database that could not be opened otherwise (a missing or broken data-source file, a server
    // that refuses the connection) keeps the operator's text with its cause after it, so that nobody
    // reboots a station whose file is what needs mending.
    throw platform::ComError(error.number(), "ADOUtility.OpenClientRecordSet",
                             isUnopenedDatabase(error) ? std::string(kNetworkDownText) + "  " + error.description()
                                                       : std::string(kNetworkDownText));
}

std::optional<std::int64_t> ADOUtility::InsertReturningKey(const std::string &insertStatement,
                                                           const platform::VariantList &params,
                                                           const std::string &keyColumn,
                                                           Connection *connection)
{
    m_lastErrorNumber = 0;
    m_lastErrorDescription.clear();
    try {
        if (!isIdentifier(keyColumn))
            throw platform::ComError(kErrorInCommandText, "ADOUtility", "Invalid key column name.");
        return withConnection(connection, [&](DatabaseConnection &c) -> std::optional<std::int64_t> {
            platform::Recordset key;
            if (c.dialect() == Dialect::PostgreSQL) {
                key = c.query(insertStatement + " RETURNING " + keyColumn, params);
            } else {
                // The key is read back on the insert's own connection.
                c.execute(insertStatement, params);
                key = c.query("select last_insert_rowid()");
            }
            if (key.RecordCount() != 1 || key.field(std::size_t{0}).type() != platform::Variant::Type::Integer)
                throw platform::ComError(kErrorFail, "ADOUtility", "The insert gave no generated key.");
            return key.field(std::size_t{0}).integer();
        });
    } catch (const platform::ComError &error) {
        reportExecuteFailure(error, "ADOUtility.InsertReturningKey");
        return std::nullopt;
    }
}

ReadAhead::ReadAhead(ADOUtility &ado, std::vector<BoundStatement> reads) : m_ado(ado), m_reads(std::move(reads)) {}

platform::Recordset ReadAhead::next()
{
    if (m_next >= m_reads.size())
        throw std::logic_error("ReadAhead: every read was taken");
    const std::size_t index = m_next++;
    m_ado.m_lastErrorNumber = 0;
    m_ado.m_lastErrorDescription.clear();
    try {
        return m_ado.withConnection(nullptr, [&](DatabaseConnection &c) -> platform::Recordset {
            if (index == 0 && !m_ado.m_statementSavepoints && c.pipelines())
                m_outcomes = c.queryAll(m_reads);
            if (m_outcomes.empty())
                return c.query(m_reads[index].text, m_reads[index].params);
            QueryOutcome &outcome = m_outcomes[index];
            if (outcome.error)
                throw *outcome.error;
            return std::move(outcome.rows);
        });
    } catch (const platform::ComError &error) {
        return m_ado.reportQueryFailure(error);
    }
}

WriteAhead::WriteAhead(ADOUtility &ado, std::vector<BoundStatement> writes)
    : m_ado(ado), m_writes(std::move(writes))
{
}

bool WriteAhead::next()
{
    if (m_next >= m_writes.size())
        throw std::logic_error("WriteAhead: every write was taken");
    const std::size_t index = m_next++;
    m_ado.m_lastErrorNumber = 0;
    m_ado.m_lastErrorDescription.clear();
    try {
        m_ado.withConnection(nullptr, [&](DatabaseConnection &c) {
            if (index == 0 && !m_ado.m_statementSavepoints && c.pipelines())
                m_outcomes = c.queryAll(m_writes);
            if (m_outcomes.empty())
                return c.execute(m_writes[index].text, m_writes[index].params);
            if (const auto &error = m_outcomes[index].error)
                throw *error;
            return 0L;
        });
        return false;
    } catch (const platform::ComError &error) {
        return m_ado.reportExecuteFailure(error, "ADOUtility.ExecuteSQL");
    }
}

Dialect ADOUtility::dialect() const
{
    return resolveDataSource(m_dsn).dialect;
}

void forgetLoggedDatabaseFaultsForTests()
{
    const std::lock_guard lock(loggedFaultsGuard);
    loggedFaults.clear();
}

void ADOUtility::showMessage(const std::string &text) const
{
    if (m_messageCallback)
        m_messageCallback(text);
    else
        std::cerr << text << '\n';
}

} // namespace core
