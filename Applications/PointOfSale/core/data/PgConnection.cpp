#include <core/data/PgConnection.h>

#include <core/data/ConnectionPool.h>

#include <component/ComError.h>
#include <component/SiteCertificates.h>

#include <libpq-fe.h>

#include <poll.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace core {

namespace {

constexpr const char *kPgSource = "PostgreSQL";
// The point a statement of a transaction goes back to when the server refuses it.
constexpr const char *kMarkStatement = "SAVEPOINT keno_each_statement";
constexpr const char *kReleaseStatement = "RELEASE SAVEPOINT keno_each_statement";
constexpr const char *kUndoStatement = "ROLLBACK TO SAVEPOINT keno_each_statement";

// The standard types a value reads by, as the ODBC driver reported them: PostgreSQL's own
// type numbers, which never change.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

ColumnKind kindOfPgType(Oid type)
{
    switch (type) {
    case kInt2: case kInt4: case kInt8: case kOid:
        return ColumnKind::Integer;
    case kNumeric: case kFloat4: case kFloat8:
        return ColumnKind::Real;
    default:
        return ColumnKind::Text;
    }
}

// The statement with each `?` placeholder numbered as the server takes them ($1, $2, ...); a `?`
// in a quoted text or name or in a comment is left as it is.
std::string numberedPlaceholders(const std::string &text, int &count)
{
    std::string numbered;
    numbered.reserve(text.size() + 16);
    count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = text.find(c, i + 1);
            const std::size_t last = end == std::string::npos ? text.size() - 1 : end;
            numbered.append(text, i, last - i + 1);
            i = last;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            const std::size_t end = text.find('\n', i);
            const std::size_t last = end == std::string::npos ? text.size() - 1 : end;
            numbered.append(text, i, last - i + 1);
            i = last;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const std::size_t end = text.find("*/", i + 2);
            const std::size_t last = end == std::string::npos ? text.size() - 1 : end + 1;
            numbered.append(text, i, last - i + 1);
            i = last;
        } else if (c == '?') {
            numbered += '$';
            numbered += std::to_string(++count);
        } else {
            numbered += c;
        }
    }
    return numbered;
}

// The values as the text the server reads them from, as the driver sent them: the server gives
// each its type from where it stands in the statement.
struct TextValues {
    std::vector<std::string> texts;
    std::vector<const char *> values;

    explicit TextValues(const platform::VariantList &params)
    {
        DatabaseConnection::refuseTextsWithNul(params, kPgSource);
        texts.resize(params.size());
        values.resize(params.size(), nullptr);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const auto &value = params[i];
            switch (value.type()) {
            case platform::Variant::Type::Null:
                continue;
            case platform::Variant::Type::Boolean:
                // The schema keeps flags as numbers: True is stored as 1.
                texts[i] = value.boolean() ? "1" : "0";
                break;
            case platform::Variant::Type::Integer:
                texts[i] = std::to_string(value.integer());
                break;
            case platform::Variant::Type::Double: {
                // Written here, never in the process locale, which may use a decimal comma.
                char buffer[64];
                const auto written = std::to_chars(buffer, buffer + sizeof buffer, value.real());
                texts[i].assign(buffer, written.ptr);
                break;
            }
            case platform::Variant::Type::Text:
                texts[i] = value.text();
                break;
            case platform::Variant::Type::Recordset:
                throw platform::ComError(kErrorInCommandText, kPgSource,
                                         "A recordset cannot be bound as a statement parameter.");
            }
            values[i] = texts[i].c_str();
        }
    }
};

// A message of libpq's without the line ends it carries.
std::string withoutTrailingSpace(std::string message)
{
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back())))
        message.pop_back();
    return message;
}

// SAVEPOINT, RELEASE, ROLLBACK and the like end or mark the transaction themselves: they run as
// they stand, never prepared and never inside a statement's own savepoint.
bool isPgTransactionControl(const std::string &statement)
{
    const std::string word = firstKeyword(statement);
    return word == "SAVEPOINT" || word == "RELEASE" || word == "ROLLBACK" || word == "BEGIN" || word == "COMMIT"
        || word == "START" || word == "END" || word == "ABORT";
}

} // namespace

struct PgConnection::Result {
    PGresult *result = nullptr;
    explicit Result(PGresult *r) : result(r) {}
    Result(Result &&other) noexcept : result(std::exchange(other.result, nullptr)) {}
    Result &operator=(Result &&other) noexcept
    {
        if (this != &other) {
            PQclear(result);
            result = std::exchange(other.result, nullptr);
        }
        return *this;
    }
    ~Result() { PQclear(result); }
};

// A statement prepared on the server under a name of the connection's own.
struct PgConnection::Statement {
    PgConnection &connection;
    std::string name;
    int parameters = 0;

    ~Statement()
    {
        // A statement dropped from the kept ones goes on the server too; in a transaction the
        // server already refused, it stays there until the connection closes.
        if (connection.m_conn && PQtransactionStatus(connection.m_conn) != PQTRANS_INERROR)
            PQclear(PQexec(connection.m_conn, ("DEALLOCATE " + name).c_str()));
    }
};

namespace {

// The value a connection string gives a libpq keyword, empty when it gives none.
std::string connectionValue(const std::string &connectionInfo, const std::string &wanted)
{
    PQconninfoOption *options = PQconninfoParse(connectionInfo.c_str(), nullptr);
    std::string value;
    for (const PQconninfoOption *option = options; option && option->keyword; ++option)
        if (option->val && wanted == option->keyword)
            value = option->val;
    PQconninfoFree(options);
    return value;
}

// The renewal of the database server's certificate, as the site guide gives it, in the folder of
// the service's site on the server.
std::string renewDatabaseCertificate(const std::string &host)
{
    const std::string command = "kenosetup database-certificate --home /var/lib/keno --server " + host;
    return "sudo -u keno " + command + " (in a root shell: runuser -u keno -- " + command +
           "), install /var/lib/keno/tls/postgresql.pem and /var/lib/keno/tls/postgresql.key as the cluster's "
           "ssl_cert_file and ssl_key_file and restart the cluster (the site guide's renewal of the database "
           "certificate)";
}

} // namespace

std::optional<std::string> databaseCertificateCase(const std::string &presentedPem, const std::string &rootPem,
                                                   const std::string &rootFile, const std::string &host, int port,
                                                   std::chrono::system_clock::time_point now)
{
    const auto presented = platform::describeCertificate(presentedPem, rootPem, host);
    if (!presented)
        return std::nullopt;
    const std::string refused = "The database server " + host + " port " + std::to_string(port) +
                                " could not be verified against the site's root certificate " + rootFile + ": ";
    // The same words serve a station and kenohost, which reads the server's own site folder: there
    // is no copy to make there.
    const std::string serversAuthority = "/var/lib/keno/site-ca.pem";
    const std::string ownCertificate = "the cluster serves a certificate of its own (the snakeoil one): set its "
                                       "ssl_cert_file and ssl_key_file to the site's files (the site guide's \"The "
                                       "database\").";
    if (!presented->issuedByAuthority && rootFile == serversAuthority)
        return refused + "its certificate was not made by that authority, the site's own: " + ownCertificate;
    if (!presented->issuedByAuthority)
        return refused + "its certificate was not made by that authority.  If this machine's site-ca.pem is not a "
                         "copy of the server's, copy site-ca.pem from the server's site folder (" + serversAuthority +
                         ") to " + rootFile + "; if it is, " + ownCertificate;
    const std::string clockReads = "; this machine's clock reads " + platform::utcMinute(now);
    if (presented->notAfter <= now)
        return refused + "its certificate ended on " + platform::utcMinute(presented->notAfter) + clockReads +
               ".  If this machine's clock is right, renew it on the server with " + renewDatabaseCertificate(host) +
               "; if not, set this machine's clock.";
    if (presented->notBefore > now)
        return refused + "its certificate begins on " + platform::utcMinute(presented->notBefore) + clockReads +
               ".  If this machine's clock is right, the certificate was made on a machine whose clock was ahead: "
               "set the server's clock and renew it on the server with " + renewDatabaseCertificate(host) +
               "; if not, set this machine's clock.";
    return std::nullopt;
}

namespace {

// PostgreSQL's request for TLS: the length 8 and the code 80877103, answered 'S'.
const std::string kTlsRequest{"\x00\x00\x00\x08\x04\xd2\x16\x2f", 8};

// The certificate case of a server that failed verification, read from the certificate it presents
// over a handshake of its own; nothing when it cannot be read.
std::optional<std::string> presentedCertificateCase(const DataSource &source)
{
    const auto server = databaseServerOf(source);
    if (!server)
        return std::nullopt;
    std::string rootFile = connectionValue(source.serverConnectionInfo, "sslrootcert");
    std::ifstream file(rootFile, std::ios::binary);
    const std::string rootPem{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return databaseCertificateCase(platform::presentedCertificatePem(server->first, server->second,
                                                                     std::chrono::seconds(3), kTlsRequest, 'S'),
                                   rootPem, rootFile, server->first, server->second, std::chrono::system_clock::now());
}

// The stations reach their database over TLS only: a server that does not offer it, or that the
// site's root certificate does not vouch for, is named as such before libpq's own words, and what to
// check follows them. A certificate the site's authority did not make, or whose dates this
// machine's clock falls outside, is named as that case.
std::string connectionFault(const std::string &reported, const DataSource &source)
{
    if (reported.find("does not support SSL") != std::string::npos)
        return "The database server does not offer TLS, and the site's programs connect to it only over TLS "
               "(ssl = on in its postgresql.conf): " + reported;
    if (reported.find("certificate") == std::string::npos && reported.find("SSL") == std::string::npos)
        return reported;
    // libpq's second line is its hint to turn verification off, which is no mend for a site.
    const std::string message = reported.substr(0, reported.find('\n'));
    if (message.find("certificate verify failed") != std::string::npos)
        if (auto named = presentedCertificateCase(source))
            return *named + "  (" + message + ")";
    const std::string refused = "The database server could not be verified against the site's root certificate: " + message;
    if (message.find("root certificate file") != std::string::npos)
        return refused + ".  Copy site-ca.pem from the server's site folder (/var/lib/keno/site-ca.pem) to that "
                         "file, which SSLrootcert in the data-source file names.";
    if (message.find("does not match host name") != std::string::npos)
        return refused + ".  The database server's certificate does not name the address Servername in the "
                         "data-source file gives: make it again on the server with kenosetup database-certificate "
                         "--server naming that address, install it and restart the cluster.";
    return refused + ".  Check that site-ca.pem (the file SSLrootcert in the data-source file names) is a copy of "
                     "the server's, and that the database server's certificate was made by kenosetup "
                     "database-certificate with that authority and has not ended (kenohost's log says when it ends; "
                     "this machine's clock counts too).";
}

// How often a connection is tried again while the server restarts: a restart takes seconds.
constexpr auto kRestartRetry = std::chrono::milliseconds(200);

// Whether libpq's words for a connection that did not open say the server is going through a
// restart: stopping, starting, recovering, or not listening yet.
bool serverRestarting(const std::string &reported)
{
    for (const char *words : {"the database system is shutting down", "the database system is starting up",
                              "the database system is in recovery mode",
                              "the database system is not yet accepting connections", "Connection refused"})
        if (reported.find(words) != std::string::npos)
            return true;
    return false;
}

// The refusal once a restart outlasted the wait: nothing of the call reached the database. The
// server's own words would tell a writer nothing; its address tells the technician which server.
std::string restartOutlasted(const DataSource &source, std::chrono::seconds waited)
{
    const auto server = databaseServerOf(source);
    return "The site database server" +
           (server ? " (" + server->first + ", port " + std::to_string(server->second) + ")" : std::string()) +
           " is stopped or restarting and took no connection within " + std::to_string(waited.count()) +
           " seconds: nothing was done.  Try again in a moment.";
}

} // namespace

std::optional<std::pair<std::string, int>> databaseServerOf(const DataSource &source)
{
    if (source.dialect != Dialect::PostgreSQL)
        return std::nullopt;
    PQconninfoOption *options = PQconninfoParse(source.serverConnectionInfo.c_str(), nullptr);
    if (!options)
        return std::nullopt;
    std::string host, address, port;
    for (const PQconninfoOption *option = options; option->keyword; ++option) {
        if (!option->val)
            continue;
        const std::string keyword = option->keyword;
        if (keyword == "host")
            host = option->val;
        else if (keyword == "hostaddr")
            address = option->val;
        else if (keyword == "port")
            port = option->val;
    }
    PQconninfoFree(options);
    const std::string server = address.empty() ? host : address;
    if (server.empty() || server.front() == '/' || server.find(',') != std::string::npos)
        return std::nullopt;
    int number = 5432;
    if (!port.empty()) {
        try {
            number = std::stoi(port);
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
    return std::pair{server, number};
}

PgConnection::PgConnection(const DataSource &source)
    : DatabaseConnection(source), m_source(source), m_statementSavepoints(source.statementSavepoints)
{
    if (allWorkStopped())
        throw platform::ComError(kErrorFail, kPgSource, kWorkStoppedText);
    m_conn = PQconnectdb(source.serverConnectionInfo.c_str());
    // A server going through a restart is waited for, up to the program's bound, so that a call
    // made during it is late rather than refused.
    const auto restartWait = ConnectionPool::restartWait();
    const auto waitEnds = std::chrono::steady_clock::now() + restartWait;
    while (PQstatus(m_conn) != CONNECTION_OK && serverRestarting(PQerrorMessage(m_conn)) &&
           std::chrono::steady_clock::now() + kRestartRetry <= waitEnds && !allWorkStopped()) {
        PQfinish(m_conn);
        std::this_thread::sleep_for(kRestartRetry);
        m_conn = PQconnectdb(source.serverConnectionInfo.c_str());
    }
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // Whatever stops a connection from opening (no server, a refused log-in) means the station
        // cannot reach its database.
        const std::string reported = withoutTrailingSpace(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        m_conn = nullptr;
        if (allWorkStopped())
            throw platform::ComError(kErrorFail, kPgSource, kWorkStoppedText);
        if (restartWait.count() > 0 && serverRestarting(reported))
            throw platform::ComError(kErrorFail, kConnectionOpenErrorSource, restartOutlasted(source, restartWait));
        const std::string message = connectionFault(reported, source);
        // A reason it named is the server's TLS or certificate: the network is not at fault.
        throw platform::ComError(kErrorFail,
                                 message == reported ? kConnectionOpenErrorSource : kConnectionVerifyErrorSource,
                                 message);
    }
    // The settings the ODBC driver gave every connection: text in UTF-8, dates as ISO text. The
    // server process's start comes back in the same round trip.
    PQsetClientEncoding(m_conn, "UTF8");
    const Result started = direct("SET DateStyle = 'ISO'; SET extra_float_digits = 2; "
                                  "SELECT backend_start::text FROM pg_stat_activity WHERE pid = pg_backend_pid()");
    m_backendPid = PQbackendPID(m_conn);
    if (PQntuples(started.result) == 1 && !PQgetisnull(started.result, 0, 0))
        m_backendStart = PQgetvalue(started.result, 0, 0);
    m_cancel = PQgetCancel(m_conn);
    enlist();
}

std::string PgConnection::readDatabaseIdentity()
{
    // The cluster (a standby shares its primary's), its timeline (a standby promoted, or a recovery
    // to a point, goes on on a new one) and the database within it (one created again from a dump).
    return query("select system_identifier::text || ' ' || case when pg_is_in_recovery() then 'standby' else "
                 "substr(pg_walfile_name(pg_current_wal_lsn()), 1, 8) end || ' ' || (select oid::text from "
                 "pg_database where datname = current_database()) from pg_control_system()")
        .field(std::size_t{0})
        .text();
}

void PgConnection::interruptNow()
{
    char reason[256];
    if (m_cancel)
        PQcancel(m_cancel, reason, sizeof reason);
}

bool PgConnection::closedByServer()
{
    // A server that went down sent its last words and closed the link while the connection sat in
    // the pool: the socket reads, and the end of the link is found there without sending a byte.
    // The words (a notice libpq takes in) may come in a read of their own before the end.
    const int socket = PQsocket(m_conn);
    for (int reads = 0; !m_broken && reads < 4; ++reads) {
        pollfd entry{socket, POLLIN | POLLRDHUP, 0};
        if (socket < 0 || ::poll(&entry, 1, 0) < 0 || (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
            m_broken = true;
        else if (entry.revents == 0)
            break;
        else if (PQconsumeInput(m_conn) != 1 || PQstatus(m_conn) == CONNECTION_BAD)
            m_broken = true;
    }
    return m_broken;
}

std::function<bool()> PgConnection::transactionEndedProbe() const
{
    if (m_backendStart.empty())
        return {};
    // The server process of the lost link may still be committing (a slow disk, a standby that
    // has to confirm), or hold its transaction open waiting for a COMMIT still in the network.
    // It is asked to end: a transaction whose commit had begun ends committed, any other rolled
    // back. Until the process is gone, the outcome is not settled.
    auto asking = std::make_shared<std::unique_ptr<PgConnection>>();
    return [source = m_source, pid = m_backendPid, start = m_backendStart, asking]() -> bool {
        if (!*asking || (*asking)->broken())
            *asking = std::make_unique<PgConnection>(source);
        const Result found = (*asking)->runOnce(
            "select pg_terminate_backend(pid) from pg_stat_activity where pid = ? and backend_start = cast(? as "
            "timestamptz)",
            {static_cast<long long>(pid), start});
        return PQntuples(found.result) == 0;
    };
}

PgConnection::~PgConnection()
{
    delist();
    if (m_cancel)
        PQfreeCancel(m_cancel);
    // Closing the connection drops its statements on the server; none is dropped one by one.
    pg_conn *conn = std::exchange(m_conn, nullptr);
    m_prepared.clear();
    PQfinish(conn);
}

platform::ComError PgConnection::errorOf(const pg_result *result)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string message = withoutTrailingSpace(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn));
    if (message.empty())
        message = "Unknown database error.";
    if (PQstatus(m_conn) == CONNECTION_BAD)
        m_broken = true;
    return platform::ComError(m_broken ? kErrorFail : errorNumberFor(state ? state : "", 0, m_dialect), kPgSource,
                              message);
}

void PgConnection::fail(const pg_result *result)
{
    throw errorOf(result);
}

PgConnection::Result PgConnection::direct(const char *statement)
{
    if (refusedAfterStop(statement))
        throw platform::ComError(kErrorFail, kPgSource, kWorkStoppedText);
    beginNow(); // a transaction's own statements (a savepoint, its end) come after its BEGIN
    Result result(PQexec(m_conn, statement));
    markUsed();
    const auto status = PQresultStatus(result.result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result.result);
    return result;
}

bool PgConnection::inTransaction() const
{
    const auto status = PQtransactionStatus(m_conn);
    return m_beginPending || status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

// The BEGIN is sent with the transaction's first statement (runAfterBegin): over TLS every round
// trip to the server costs both ends a record each way, and a sale is a dozen of them.
void PgConnection::beginIfNeeded()
{
    if (!autocommit() && !m_beginPending && PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        m_beginPending = true;
}

void PgConnection::beginNow()
{
    if (std::exchange(m_beginPending, false))
        direct("BEGIN");
}

// A command of a round trip: a statement to prepare under a name, or one to run, prepared under
// that name or else from its text, with its values.
struct PgConnection::Command {
    enum class Kind { Prepare, Run } kind = Kind::Run;
    const char *prepared = nullptr;
    const char *text = nullptr;
    int count = 0;
    const char *const *values = nullptr;
};

PgConnection::Result PgConnection::runAlone(const Command &command)
{
    if (command.kind == Command::Kind::Prepare)
        return Result(PQprepare(m_conn, command.prepared, command.text, command.count, nullptr));
    return Result(command.prepared
                      ? PQexecPrepared(m_conn, command.prepared, command.count, command.values, nullptr, nullptr, 0)
                      : PQexecParams(m_conn, command.text, command.count, nullptr, command.values, nullptr, nullptr, 0));
}

// The commands in one pipeline, behind the transaction's BEGIN when it is still to be sent: one
// round trip for them all. Each is answered as it would be alone; one the server refuses leaves
// the transaction failed, and those after it are not run (their results say they were aborted).
// A BEGIN the server refuses, or a link lost on the way, is raised.
std::vector<PgConnection::Result> PgConnection::runPipelined(const std::vector<Command> &commands)
{
    std::vector<Result> results;
    results.reserve(commands.size());
    if (PQenterPipelineMode(m_conn) != 1) {
        beginNow();
        for (const Command &command : commands)
            results.push_back(runAlone(command));
        return results;
    }
    const bool begin = std::exchange(m_beginPending, false);
    bool whole = !begin || PQsendQueryParams(m_conn, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    for (const Command &command : commands) {
        if (!whole)
            break;
        if (command.kind == Command::Kind::Prepare)
            whole = PQsendPrepare(m_conn, command.prepared, command.text, command.count, nullptr) == 1;
        else if (command.prepared)
            whole = PQsendQueryPrepared(m_conn, command.prepared, command.count, command.values, nullptr, nullptr,
                                        0) == 1;
        else
            whole = PQsendQueryParams(m_conn, command.text, command.count, nullptr, command.values, nullptr,
                                      nullptr, 0) == 1;
    }
    whole = whole && PQpipelineSync(m_conn) == 1;
    // Each command's result is followed by a null one; the sync's ends the pipeline.
    const auto next = [this] { return Result(PQgetResult(m_conn)); };
    const auto commandResult = [&] {
        Result result = next();
        if (result.result && PQresultStatus(result.result) != PGRES_PIPELINE_SYNC)
            next();
        return result;
    };
    Result begun(nullptr);
    if (whole && begin) {
        begun = commandResult();
        whole = begun.result != nullptr;
    }
    while (whole && results.size() < commands.size()) {
        results.push_back(commandResult());
        whole = results.back().result != nullptr;
    }
    const Result synced = whole ? next() : Result(nullptr);
    whole = synced.result && PQresultStatus(synced.result) == PGRES_PIPELINE_SYNC;
    if (!whole || PQexitPipelineMode(m_conn) != 1) {
        // The link broke, or the connection is no longer in step with the server: it is not used again.
        m_broken = true;
        const PGresult *refusal = nullptr;
        if (begun.result && PQresultStatus(begun.result) == PGRES_FATAL_ERROR)
            refusal = begun.result;
        for (const Result &result : results)
            if (!refusal && result.result && PQresultStatus(result.result) == PGRES_FATAL_ERROR)
                refusal = result.result;
        fail(refusal);
    }
    if (begin && PQresultStatus(begun.result) != PGRES_COMMAND_OK)
        fail(begun.result);
    return results;
}

PgConnection::Statement &PgConnection::prepare(const std::string &statement)
{
    int count = 0;
    const std::string numbered = numberedPlaceholders(statement, count);
    std::string name = "keno_" + std::to_string(m_nextName++);
    Result prepared(PQprepare(m_conn, name.c_str(), numbered.c_str(), count, nullptr));
    markUsed();
    // A text that does not prepare (a syntax error) is not kept.
    if (PQresultStatus(prepared.result) != PGRES_COMMAND_OK)
        fail(prepared.result);
    return m_prepared.keep(statement, std::unique_ptr<Statement>(new Statement{*this, std::move(name), count}));
}

PgConnection::Result PgConnection::runOnce(const std::string &statement, const platform::VariantList &params)
{
    const TextValues values(params);
    Statement *kept = nullptr;
    std::string numbered;
    int count = 0;
    if (PreparedStatements<Statement>::keepable(statement)) {
        kept = m_prepared.find(statement);
        if (!kept) {
            beginNow(); // a text that does not prepare fails the transaction, as it always did
            kept = &prepare(statement);
        }
        count = kept->parameters;
    } else {
        numbered = numberedPlaceholders(statement, count);
    }
    if (static_cast<int>(params.size()) < count)
        throw platform::ComError(kErrorInCommandText, kPgSource, "Fewer values than the statement's parameters.");
    const char *prepared = kept ? kept->name.c_str() : nullptr;
    const Command command{Command::Kind::Run, prepared, numbered.c_str(), count, values.values.data()};
    Result answer = m_beginPending ? std::move(runPipelined({command}).front()) : runAlone(command);
    markUsed();
    const auto status = PQresultStatus(answer.result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(answer.result);
    return answer;
}

// A statement inside a transaction goes back alone when the server refuses it, as with the
// driver's default, unless the source turns that off: the transaction goes on.
PgConnection::Result PgConnection::run(const std::string &statement, const platform::VariantList &params)
{
    if (refusedAfterStop(statement))
        throw platform::ComError(kErrorFail, kPgSource, kWorkStoppedText);
    beginIfNeeded();
    if (params.empty() && isPgTransactionControl(statement))
        return direct(statement.c_str());
    const bool guarded = m_statementSavepoints && (m_beginPending || PQtransactionStatus(m_conn) == PQTRANS_INTRANS);
    if (guarded)
        direct(kMarkStatement);
    try {
        Result result = runOnce(statement, params);
        if (guarded)
            direct(kReleaseStatement);
        return result;
    } catch (const platform::ComError &) {
        if (guarded && !m_broken) {
            try {
                direct(kUndoStatement);
                direct(kReleaseStatement);
            } catch (const platform::ComError &) {
                // The refusal below says what went wrong; the transaction is the caller's to end.
            }
        }
        throw;
    }
}

long PgConnection::execute(const std::string &statement, const platform::VariantList &params)
{
    const Result result = run(statement, params);
    const char *changed = PQcmdTuples(result.result);
    return changed && *changed ? std::atol(changed) : 0;
}

namespace {

// The rows of a statement's result, each value read as its column's type.
platform::Recordset recordsetOf(const PGresult *result)
{
    const int columnCount = PQnfields(result);
    const int rowCount = PQntuples(result);
    std::vector<std::string> names;
    std::vector<Oid> types;
    for (int i = 0; i < columnCount; ++i) {
        names.emplace_back(PQfname(result, i));
        types.push_back(PQftype(result, i));
    }
    std::vector<std::vector<platform::Variant>> rows;
    rows.reserve(static_cast<std::size_t>(rowCount));
    for (int r = 0; r < rowCount; ++r) {
        std::vector<platform::Variant> row;
        row.reserve(static_cast<std::size_t>(columnCount));
        for (int i = 0; i < columnCount; ++i) {
            if (PQgetisnull(result, r, i)) {
                row.emplace_back();
                continue;
            }
            std::string text(PQgetvalue(result, r, i), static_cast<std::size_t>(PQgetlength(result, r, i)));
            const Oid type = types[static_cast<std::size_t>(i)];
            // The driver read a flag as 1 or 0, and bytes as their hex digits.
            if (type == kBool)
                text = text == "t" ? "1" : "0";
            else if (type == kBytea && text.rfind("\\x", 0) == 0)
                text.erase(0, 2);
            row.push_back(columnValue(std::move(text), kindOfPgType(type)));
        }
        rows.push_back(std::move(row));
    }
    return platform::Recordset(std::move(names), std::move(rows));
}

} // namespace

platform::Recordset PgConnection::query(const std::string &statement, const platform::VariantList &params)
{
    const Result answer = run(statement, params);
    return recordsetOf(answer.result);
}

// Inside a transaction whose statements take no savepoint each: a savepoint and its release are
// round trips of their own around every statement, and the statements could not share one.
bool PgConnection::pipelines() const
{
    return !autocommit() && !m_statementSavepoints;
}

bool PgConnection::transactionRefused() const
{
    return PQtransactionStatus(m_conn) == PQTRANS_INERROR;
}

std::vector<QueryOutcome> PgConnection::queryAll(const std::vector<BoundStatement> &reads)
{
    if (!pipelines())
        return DatabaseConnection::queryAll(reads);
    return sendTogether(reads, false);
}

// The writes and the COMMIT in one round trip: a money call's last write (its answer kept in the
// host's journal) would otherwise be a round trip of its own just before the commit's.
std::vector<QueryOutcome> PgConnection::commitWith(const std::vector<BoundStatement> &writes)
{
    if (!pipelines() || !inTransaction() || writes.empty())
        return DatabaseConnection::commitWith(writes);
    return sendTogether(writes, true);
}

// The statements in one round trip, behind the transaction's BEGIN when it is still to be sent, and
// followed by its COMMIT when thenCommit says so. A statement not yet prepared on this connection is
// prepared in the same round trip, just before it runs, and kept once the server took it: a text
// that does not prepare is refused where it stands, as it would be alone. The COMMIT goes only
// when every statement could be sent; the server skips it once one is refused, and the transaction
// is left for the caller to roll back. A COMMIT the server refuses is raised.
std::vector<QueryOutcome> PgConnection::sendTogether(const std::vector<BoundStatement> &reads, bool thenCommit)
{
    if (refusedAfterStop("COMMIT"))
        throw platform::ComError(kErrorFail, kPgSource, kWorkStoppedText);
    beginIfNeeded();
    struct Read {
        std::string name;     // prepared under it, or none: run from its text
        std::string numbered; // its text with numbered placeholders, to prepare or to run
        bool prepares = false;
        int count = 0;
        TextValues values;
    };
    std::vector<Read> sent;
    sent.reserve(reads.size());
    // A read whose values cannot be sent is refused before anything is sent; it and those after
    // it stay out of the round trip.
    std::optional<platform::ComError> unsent;
    for (const BoundStatement &read : reads) {
        try {
            Read next{{}, {}, false, 0, TextValues(read.params)};
            if (PreparedStatements<Statement>::keepable(read.text)) {
                if (const Statement *kept = m_prepared.find(read.text)) {
                    next.name = kept->name;
                    next.count = kept->parameters;
                } else {
                    next.numbered = numberedPlaceholders(read.text, next.count);
                    next.prepares = true;
                    next.name = "keno_" + std::to_string(m_nextName++);
                    // The same new text twice in one round trip is prepared once.
                    for (std::size_t i = 0; i < sent.size(); ++i)
                        if (sent[i].prepares && reads[i].text == read.text) {
                            next.name = sent[i].name;
                            next.prepares = false;
                        }
                }
            } else {
                next.numbered = numberedPlaceholders(read.text, next.count);
            }
            if (static_cast<int>(read.params.size()) < next.count)
                throw platform::ComError(kErrorInCommandText, kPgSource,
                                         "Fewer values than the statement's parameters.");
            sent.push_back(std::move(next));
        } catch (const platform::ComError &error) {
            unsent = error;
            break;
        }
    }

    std::vector<Command> commands;
    commands.reserve(sent.size() * 2);
    for (const Read &read : sent) {
        if (read.prepares)
            commands.push_back({Command::Kind::Prepare, read.name.c_str(), read.numbered.c_str(), read.count, nullptr});
        commands.push_back({Command::Kind::Run, read.name.empty() ? nullptr : read.name.c_str(),
                            read.numbered.c_str(), read.count, read.values.values.data()});
    }
    const bool commits = thenCommit && !unsent;
    if (commits)
        commands.push_back({Command::Kind::Run, nullptr, "COMMIT", 0, nullptr});
    std::vector<Result> results = commands.empty() ? std::vector<Result>() : runPipelined(commands);
    markUsed();

    std::vector<QueryOutcome> outcomes;
    outcomes.reserve(reads.size());
    std::optional<platform::ComError> refusal;
    std::string state;
    const auto refusedBy = [&](const pg_result *result) {
        refusal = errorOf(result);
        const char *code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        state = code ? code : "";
    };
    std::size_t at = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (sent[i].prepares) {
            const Result &prepared = results[at++];
            if (PQresultStatus(prepared.result) == PGRES_COMMAND_OK)
                m_prepared.keep(reads[i].text, std::unique_ptr<Statement>(
                                                   new Statement{*this, sent[i].name, sent[i].count}));
            else if (!refusal)
                refusedBy(prepared.result);
        }
        const Result &answer = results[at++];
        const auto status = PQresultStatus(answer.result);
        if (!refusal && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            refusedBy(answer.result);
        outcomes.push_back(refusal ? QueryOutcome{{}, refusal, state}
                                   : QueryOutcome{recordsetOf(answer.result), std::nullopt, {}});
    }
    if (!refusal)
        refusal = unsent;
    while (outcomes.size() < reads.size())
        outcomes.push_back({{}, refusal, state});
    // The COMMIT's own answer counts only when every statement before it was taken; otherwise the
    // server skipped it.
    if (commits && !refusal && PQresultStatus(results.back().result) != PGRES_COMMAND_OK)
        fail(results.back().result);
    return outcomes;
}

void PgConnection::finishTransaction(bool commit)
{
    if (std::exchange(m_beginPending, false))
        return; // nothing ran in it, so nothing was sent
    direct(commit ? "COMMIT" : "ROLLBACK");
}

} // namespace core
