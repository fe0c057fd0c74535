#pragma once

#include <filesystem>
#include <string>

namespace core {

// The two database engines a site runs on. The few statements that differ between them ask this.
enum class Dialect { SQLite, PostgreSQL };

// What a connection string names once its data-source file has been read: the string of its keys,
// the engine behind it, and a key that is the same for every spelling of the
// same source (connections are pooled and transactions shared per key).
struct DataSource {
    std::string connectionString; // may hold a password: never log or show it
    Dialect dialect = Dialect::SQLite;
    std::string key;
    std::string displayName; // safe to show: the file or source name, no keys
    // PostgreSQL: the connection string with per-statement savepoints off (its connections then
    // leave a refused statement's transaction aborted), a source pooled apart. Empty for SQLite.
    std::string connectionStringWithoutSavepoints;
    // SQLite: the database file and the busy timeout in milliseconds. Empty and 0 for PostgreSQL.
    std::string databaseFile;
    long busyTimeoutMs = 0;
    // PostgreSQL: the server's connection keywords as libpq takes them (may hold a password), and
    // whether a statement the server refuses inside a transaction goes back alone (the PostgreSQL
    // ODBC driver's default, which its Protocol keyword turns off) rather than ending the transaction.
    std::string serverConnectionInfo;
    bool statementSavepoints = true;
    // PostgreSQL: how long a session may stand in a transaction without a word before the server
    // ends it (IdleInTransactionSeconds), so how long a host that died mid-call can hold what its
    // call held.
    long idleInTransactionSeconds = 0;
};

inline constexpr long kDefaultIdleInTransactionSeconds = 60;

// The root certificate a PostgreSQL data source verifies its server by when it names none
// (SSLrootcert): the site's certificate authority, in the site folder.
inline constexpr const char *kSiteRootCertificate = "site-ca.pem";

// The folder of data-source files: $KENO_DSN_DIR, else the site folder's dsn/.
std::filesystem::path dataSourceFolder();

// Resolves "FILEDSN=KENO.DSN" (any case, with or without ".dsn", or an absolute path) by reading the
// file's [ODBC] keys, and passes any other connection string through. Raises ComError E_FAIL with
// the source kDataSourceErrorSource when the file is missing, unreadable or names no driver, as the
// driver manager did for a missing source; the description names the file or folder.
DataSource resolveDataSource(const std::string &connectionString);

inline constexpr const char *kDataSourceErrorSource = "DataSource";

// A PostgreSQL account's name as a statement takes it (ALTER TABLE ... OWNER TO name), for the
// statements a log proposes to the site's technician: plain when the server would read it as
// written, else quoted.
std::string accountInStatement(const std::string &name);

// The source of the error raised when a connection to the site database could not be opened: its
// description is the database's own reason (and what to check), which the station shows whole.
inline constexpr const char *kConnectionOpenErrorSource = "DataSource.Open";
// The same when the server was reached but not let in: it offers no TLS, or it could not be
// verified against the site's root certificate. The network is not at fault.
inline constexpr const char *kConnectionVerifyErrorSource = "DataSource.Verify";

// The E_FAIL number the old data layer gave for a source that could not be reached.
inline constexpr long kErrorFail = -2147467259L;               // &H80004005
// The number of an error in the command text (syntax, constraint, bad value).
inline constexpr long kErrorInCommandText = -2147217900L;

} // namespace core
