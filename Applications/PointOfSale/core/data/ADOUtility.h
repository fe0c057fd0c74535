#pragma once

#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>

#include <component/ComError.h>
#include <component/Recordset.h>
#include <component/Variant.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace core {

class Connection;
class ReadAhead;
class WriteAhead;

// The programs and servers that carry a copy of the data-access class. They differ only in what a
// failure does (see ADOUtility) and in two details: Quillmark's default source is spelled
// "FILEDSN=keno.DSN", and Vaultkeeper's long archive queries run without a time limit.
enum class Deliverable {
    drawhall, Purgewell, Drumlink,             // station style, network text on E_FAIL
    Vaultkeeper,                               // station style, the database's own reason on E_FAIL
    BALL_BOARD, Tapedeck,                      // station style, the provider's own text
    Winreckon, Quillmark, Inkroll,             // server style: failures are raised
    Pulsewatch,                                // failures shown through the message callback
};

// The one way a program or server reaches the site database: statements that return no rows, and
// SELECT results read in full into disconnected recordsets.
//
// Every statement with values takes them as a list bound to `?` placeholders, never pasted into the
// text. A call given no connection (or a closed one) uses a connection of its own for that call
// alone; inside a component call that runs in a transaction it uses the transaction's connection.
//
// Failures: ExecuteSQL answers True for every database failure. In station style nothing more
// happens; server style (Winreckon, Quillmark, Inkroll) raises every failure except an error in
// the command text (-2147217900) as ComError(number, "ADOUtility.ExecuteSQL", description);
// Pulsewatch shows the description through the message callback. OpenClientRecordSet raises
// ComError(number, "ADOUtility.OpenClientRecordSet", description), where drawhall, Purgewell and
// Drumlink replace the description of E_FAIL (the database cannot be reached) by
// kNetworkDownText (followed by the cause when the database could not be opened: the data-source
// file is missing or broken, or the connection was refused), except for a server reached but not
// let in (it offers no TLS, or its certificate could not be verified: another authority's, ended,
// not yet begun by this machine's clock), whose cause alone is the description, with what mends it;
// Pulsewatch shows the description instead and returns an empty
// recordset. A database that could not be opened is also written to stderr and the system log.
class ADOUtility {
public:
    static constexpr const char *kNetworkDownText =
        "Appears the network is down.  You should check your connection and reboot your computer."
        "  If the Automated Ball Blower is in use, the blower must be powered down.";

    explicit ADOUtility(Deliverable deliverable = Deliverable::drawhall);

    const std::string &DSN() const { return m_dsn; }
    void DSN(const std::string &connectionString) { m_dsn = connectionString; }

    // True when the statement failed (see above); recordsAffected gets the rows it changed.
    bool ExecuteSQL(const std::string &statement, Connection *connection, long &recordsAffected);
    bool ExecuteSQL(const std::string &statement, const platform::VariantList &params,
                    Connection *connection, long &recordsAffected);
    bool ExecuteSQL(const std::string &statement, const platform::VariantList &params = {},
                    Connection *connection = nullptr);

    platform::Recordset OpenClientRecordSet(const std::string &statement, Connection *connection = nullptr);
    platform::Recordset OpenClientRecordSet(const std::string &statement, const platform::VariantList &params,
                                            Connection *connection = nullptr);

    // Runs an INSERT and reads the key the database generated for the new row in keyColumn, on
    // the same connection (another station's insert cannot come in between). Failures as
    // ExecuteSQL: no value where ExecuteSQL would answer True.
    std::optional<std::int64_t> InsertReturningKey(const std::string &insertStatement,
                                                   const platform::VariantList &params,
                                                   const std::string &keyColumn,
                                                   Connection *connection = nullptr);

    // Inside a component call's transaction a refused statement leaves the rest of the transaction
    // usable: the next statements run and the call may still commit. On PostgreSQL that costs a
    // savepoint before every statement, a round trip each. A caller whose calls never go on after a
    // refused statement of their own (they vote to abort, or return at once and the refused
    // statement was their first write) turns the savepoints off for the transactions it begins.
    // On either engine a transaction it began is then rolled back, not committed, once one of its
    // statements was refused; a caller that counts on going on and joins such a transaction still
    // gets a savepoint around each of its own statements.
    void setStatementSavepoints(bool on) { m_statementSavepoints = on; }
    bool statementSavepoints() const { return m_statementSavepoints; }

    // For a write whose only answer is whether it was refused, the last of a call's transaction:
    // inside a component call's transaction on PostgreSQL for a caller without statement
    // savepoints, the write is held and goes to the server with the transaction's COMMIT, in one
    // round trip, and true is answered. The server refusing it stops the COMMIT: the transaction
    // is rolled back and the commit raises the error `refused` makes of the write's outcome (its
    // error and SQLSTATE) instead of a refused commit's; a link lost on the way is a commit whose
    // outcome is unknown. Elsewhere nothing is held and false is answered, the caller then writing
    // as it always did; false also when the transaction's connection could not be opened (the
    // failure as ExecuteSQL reports it, LastErrorNumber saying so).
    bool HoldForCommit(BoundStatement write, std::function<platform::ComError(const QueryOutcome &)> refused);

    // Whether the database server is known to have ended the session of the running component
    // call's transaction on this source (a session bound ran out while the process was held up,
    // the server went down), found without a round trip: nothing of the transaction will commit.
    // False outside a transaction, and before its first statement.
    bool transactionEnded() const;

    // The engine behind DSN, for the few statements the two engines write differently. Raises
    // ComError E_FAIL when the data source cannot be found.
    Dialect dialect() const;

    // Where Pulsewatch shows a failure (its message box); without one the text goes to stderr.
    void setMessageCallback(std::function<void(const std::string &)> callback)
    {
        m_messageCallback = std::move(callback);
    }

    // The last failure met, 0 and "" after a successful call.
    long LastErrorNumber() const { return m_lastErrorNumber; }
    const std::string &LastErrorDescription() const { return m_lastErrorDescription; }

private:
    friend class ReadAhead;
    friend class WriteAhead;
    template <typename Work> auto withConnection(Connection *connection, Work &&work);
    platform::Recordset reportQueryFailure(const platform::ComError &error);
    bool reportExecuteFailure(const platform::ComError &error, const char *source);
    void showMessage(const std::string &text) const;

    Deliverable m_deliverable;
    std::string m_dsn;
    bool m_statementSavepoints = true;
    std::function<void(const std::string &)> m_messageCallback;
    long m_lastErrorNumber = 0;
    std::string m_lastErrorDescription;
};

// Reads whose statements and values are all known before the first of them runs, taken in their
// order. Inside a component call's transaction on PostgreSQL, for a caller without statement
// savepoints, the first take sends them all to the server in one round trip (behind the
// transaction's BEGIN when it goes with them); elsewhere each runs when it is taken. Either way a
// take answers, and raises, as OpenClientRecordSet would for its statement: the rows as the
// statement found them, or the error that refused it. Sent together, those after a read the server
// refused are not run and raise its error, and the transaction it failed ends in a rollback even
// when that read is never taken.
class ReadAhead {
public:
    ReadAhead(ADOUtility &ado, std::vector<BoundStatement> reads);

    // The rows of the next read.
    platform::Recordset next();

private:
    ADOUtility &m_ado;
    std::vector<BoundStatement> m_reads;
    std::vector<QueryOutcome> m_outcomes; // once all were sent at the first take
    std::size_t m_next = 0;
};

// Writes whose statements and values are all known before the first of them runs, taken in their
// order, as ReadAhead takes reads: inside a component call's transaction on PostgreSQL, for a
// caller without statement savepoints, the first take sends them all in one round trip; elsewhere
// each runs when it is taken. Either way a take answers, and raises, as ExecuteSQL would for its
// statement; sent together, those after a write the server refused are not run and answer as it
// does, so a caller that stops at the first failure finds what it found one by one.
class WriteAhead {
public:
    WriteAhead(ADOUtility &ado, std::vector<BoundStatement> writes);

    // As ExecuteSQL for the next write: true when it failed.
    bool next();

private:
    ADOUtility &m_ado;
    std::vector<BoundStatement> m_writes;
    std::vector<QueryOutcome> m_outcomes; // once all were sent at the first take
    std::size_t m_next = 0;
};

// The same reason for a database that could not be opened is logged once a minute at most; a
// test that looks for the line forgets what was logged before it.
void forgetLoggedDatabaseFaultsForTests();

} // namespace core
