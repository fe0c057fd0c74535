#pragma once

#include <core/data/DataSource.h>

#include <component/ComError.h>
#include <component/Recordset.h>
#include <component/Variant.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace core {

// A statement with the values bound to its `?` placeholders.
struct BoundStatement {
    std::string text;
    platform::VariantList params;
};

// What one statement of several sent together came to: its rows, or the error that refused it.
struct QueryOutcome {
    platform::Recordset rows;
    std::optional<platform::ComError> error;
    std::string state; // the SQLSTATE of the refusal, where the engine gave one
};

// One physical connection to a resolved data source: SQLite through the sqlite3 library
// (SqliteConnection), PostgreSQL through libpq (PgConnection). Statements take `?`
// placeholders and a list of values bound to them. Each statement text is prepared once on the
// connection and kept (the most recently used ones, up to kMaxPreparedStatements) until the
// connection closes: a sale runs the same dozen statements every time, and compiling them anew
// each time cost more than running them. A text holding "*" (select *) is prepared for each use.
// Every failure is thrown as ComError with the number the old data layer gave it (an error in the
// command text, or E_FAIL for an unreachable or lost source) and the engine's own description.
class DatabaseConnection {
public:
    static constexpr std::size_t kMaxPreparedStatements = 64;

    // Opens a connection of the kind the source's engine needs. Raises ComError E_FAIL when the
    // source cannot be reached.
    static std::unique_ptr<DatabaseConnection> open(const DataSource &source);

    virtual ~DatabaseConnection() = default;
    DatabaseConnection(const DatabaseConnection &) = delete;
    DatabaseConnection &operator=(const DatabaseConnection &) = delete;

    Dialect dialect() const { return m_dialect; }
    const std::string &key() const { return m_key; }

    // True once the link to the database has been lost: the connection must not be used again.
    bool broken() const { return m_broken; }

    // Runs a statement that returns no rows; the result is the number of rows it changed.
    virtual long execute(const std::string &statement, const platform::VariantList &params = {}) = 0;
    // Runs a statement and reads all of its rows.
    virtual platform::Recordset query(const std::string &statement, const platform::VariantList &params = {}) = 0;

    // Whether queryAll sends its statements to the server together, in one round trip: a
    // PostgreSQL connection inside a transaction that takes no savepoint around each statement.
    virtual bool pipelines() const { return false; }
    // Runs the reads in their order and reads all of their rows; an outcome for each. One the
    // database refuses has its error, and those after it are not run and carry the same error (a
    // refused statement fails a transaction without savepoints on PostgreSQL). Here each runs in
    // turn; a connection that pipelines sends them all at once.
    virtual std::vector<QueryOutcome> queryAll(const std::vector<BoundStatement> &reads);
    // Whether the server has refused a statement of the open transaction, which it will now only
    // roll back; found without a round trip.
    virtual bool transactionRefused() const { return false; }
    // Runs the writes in their order, then commits the open transaction when none was refused; an
    // outcome for each, as queryAll gives them. A refused write leaves the transaction to be rolled
    // back. A COMMIT the database refuses, or a link lost on the way, is raised. A connection that
    // pipelines sends the writes and the COMMIT together, in one round trip.
    virtual std::vector<QueryOutcome> commitWith(const std::vector<BoundStatement> &writes);

    // With autocommit off, the statements that follow form one transaction until endTransaction;
    // it begins at the first statement after the last one ended. Turning autocommit back on
    // commits what the transaction did, as ODBC does.
    void setAutocommit(bool on);
    // Commits or rolls back the open transaction; nothing when autocommit is on or none is open.
    void endTransaction(bool commit);

    // Whether the database still answers; a pooled connection that sat idle is checked first.
    bool alive();
    // Whether the server is known to have closed the link already (it went down or restarted),
    // found without a round trip: a pooled connection is checked so before every loan.
    virtual bool closedByServer() { return false; }

    // How another connection finds out, once this one's link was lost, whether the transaction it
    // was committing has ended on the server: the probe answers true once it has (committed or
    // rolled back for good), false while it may still commit, and raises when the server cannot be
    // asked. Empty where a transaction ends with its link (SQLite's is local).
    virtual std::function<bool()> transactionEndedProbe() const { return {}; }

    // Which database the connection reaches, as a text that differs for any other the same data
    // source could reach: another server or file, a standby promoted (a new timeline), a database
    // recovered to an earlier moment or created again. Read once, at its first use, outside any
    // transaction of the connection's; raises ComError as a statement would.
    const std::string &databaseIdentity();

    std::chrono::steady_clock::time_point lastUsed() const { return m_lastUsed; }
    void markUsed() { m_lastUsed = std::chrono::steady_clock::now(); }

    // How many prepared statements the connection keeps now.
    virtual std::size_t preparedCount() const = 0;

    // Refuses a text value that holds a NUL byte (ComError, an error in the command text, naming
    // the value's place): libpq sends texts as C strings, so PostgreSQL would keep only what comes
    // before the NUL while SQLite keeps the whole text. Either engine refuses it the same way, so
    // a text is stored as its caller gave it or not at all.
    static void refuseTextsWithNul(const platform::VariantList &params, const char *source);

    // Ends the database work of every connection this process holds, for a program that is ending
    // (kenohost on SIGTERM): the statement each one runs is cut short, and every later statement but
    // a rollback is refused, so each call under way rolls back and ends. Until resumeAllWork.
    static void stopAllWork();
    static void resumeAllWork();
    static bool allWorkStopped();
    // What a statement refused by stopAllWork raises.
    static constexpr const char *kWorkStoppedText = "The program is ending: its database work was stopped and rolled back.";

protected:
    explicit DatabaseConnection(const DataSource &source);

    // A connection is listed, once its handle is open, until just before the handle closes, so that
    // stopAllWork reaches it; interruptNow runs under the list's lock, from any thread.
    void enlist();
    void delist();
    virtual void interruptNow() {}
    // Whether stopAllWork refuses the statement: all but a rollback.
    static bool refusedAfterStop(const std::string &statement);

    bool autocommit() const { return m_autocommit; }
    virtual bool inTransaction() const = 0;
    // Runs COMMIT or ROLLBACK on the open transaction.
    virtual void finishTransaction(bool commit) = 0;
    // Reads what databaseIdentity answers.
    virtual std::string readDatabaseIdentity() = 0;

    Dialect m_dialect;
    std::string m_key;
    bool m_broken = false;

private:
    bool m_autocommit = true;
    std::chrono::steady_clock::time_point m_lastUsed;
    std::optional<std::string> m_identity;
};

// The prepared statements a connection keeps, by text, the most recently used first; the least
// recently used one goes when a new text would pass kMaxPreparedStatements.
template <typename Statement> class PreparedStatements {
public:
    // The kept statement for a text, now the most recently used; nullptr when none is kept.
    Statement *find(const std::string &text)
    {
        const auto found = m_byText.find(text);
        if (found == m_byText.end())
            return nullptr;
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        return found->second->statement.get();
    }

    Statement &keep(const std::string &text, std::unique_ptr<Statement> statement)
    {
        if (m_entries.size() >= DatabaseConnection::kMaxPreparedStatements) {
            m_byText.erase(m_entries.back().text);
            m_entries.pop_back();
        }
        m_entries.push_front(Entry{text, std::move(statement)});
        m_byText.emplace(text, m_entries.begin());
        return *m_entries.front().statement;
    }

    void clear()
    {
        m_byText.clear();
        m_entries.clear();
    }

    std::size_t size() const { return m_entries.size(); }

    // A statement whose columns follow the table (select *) is not kept: PostgreSQL refuses to run a
    // kept plan whose columns changed. Tables and columns named in a kept statement are looked up
    // again by both engines when the schema changes.
    static bool keepable(const std::string &text) { return text.find('*') == std::string::npos; }

private:
    struct Entry {
        std::string text;
        std::unique_ptr<Statement> statement;
    };
    std::list<Entry> m_entries;
    std::unordered_map<std::string, typename std::list<Entry>::iterator> m_byText;
};

// What a column's values are read as.
enum class ColumnKind { Integer, Real, Text };

// A value the engine gave as text, read as its column's kind. Numbers are read here, not by an
// engine or driver, which would format and parse them in the process locale: a station running in
// a locale with a decimal comma would read 1.50 as 1. A value that does not read as its kind stays
// text; an integer column's value that is not a whole number reads as a real.
platform::Variant columnValue(std::string &&text, ColumnKind kind);

// A statement's first word in capitals ("INSERT", "SAVEPOINT"), which says what kind it is.
std::string firstKeyword(const std::string &statement);

// The number an SQLSTATE (and, for SQLite, the engine's result code) maps to.
long errorNumberFor(const std::string &sqlState, long nativeError, Dialect dialect);

} // namespace core
