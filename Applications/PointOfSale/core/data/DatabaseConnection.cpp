#include <core/data/DatabaseConnection.h>

#include <core/data/PgConnection.h>
#include <core/data/SqliteConnection.h>

#include <component/ComError.h>

#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace core {

namespace {

std::mutex g_listedMutex;
std::unordered_set<DatabaseConnection *> g_listed;
std::atomic<bool> g_workStopped{false};

} // namespace

void DatabaseConnection::enlist()
{
    const std::lock_guard lock(g_listedMutex);
    g_listed.insert(this);
}

void DatabaseConnection::delist()
{
    const std::lock_guard lock(g_listedMutex);
    g_listed.erase(this);
}

void DatabaseConnection::stopAllWork()
{
    // The flag first: a statement that starts after its connection's interrupt is refused.
    g_workStopped = true;
    const std::lock_guard lock(g_listedMutex);
    for (DatabaseConnection *connection : g_listed)
        connection->interruptNow();
}

void DatabaseConnection::resumeAllWork()
{
    g_workStopped = false;
}

bool DatabaseConnection::allWorkStopped()
{
    return g_workStopped;
}

bool DatabaseConnection::refusedAfterStop(const std::string &statement)
{
    return g_workStopped && firstKeyword(statement) != "ROLLBACK";
}

std::unique_ptr<DatabaseConnection> DatabaseConnection::open(const DataSource &source)
{
    if (source.dialect == Dialect::SQLite)
        return std::make_unique<SqliteConnection>(source);
    return std::make_unique<PgConnection>(source);
}

DatabaseConnection::DatabaseConnection(const DataSource &source)
    : m_dialect(source.dialect), m_key(source.key), m_lastUsed(std::chrono::steady_clock::now())
{
}

const std::string &DatabaseConnection::databaseIdentity()
{
    if (!m_identity)
        m_identity = readDatabaseIdentity();
    return *m_identity;
}

bool DatabaseConnection::alive()
{
    try {
        query("SELECT 1");
        return true;
    } catch (const platform::ComError &) {
        m_broken = true;
        return false;
    }
}

std::vector<QueryOutcome> DatabaseConnection::queryAll(const std::vector<BoundStatement> &reads)
{
    std::vector<QueryOutcome> outcomes;
    outcomes.reserve(reads.size());
    for (const BoundStatement &read : reads) {
        if (!outcomes.empty() && outcomes.back().error) {
            outcomes.push_back({{}, outcomes.back().error, {}});
            continue;
        }
        try {
            outcomes.push_back({query(read.text, read.params), std::nullopt, {}});
        } catch (const platform::ComError &error) {
            outcomes.push_back({{}, error, {}});
        }
    }
    return outcomes;
}

std::vector<QueryOutcome> DatabaseConnection::commitWith(const std::vector<BoundStatement> &writes)
{
    std::vector<QueryOutcome> outcomes = queryAll(writes);
    if (outcomes.empty() || !outcomes.back().error)
        endTransaction(true);
    return outcomes;
}

void DatabaseConnection::setAutocommit(bool on)
{
    if (on && !m_autocommit && inTransaction())
        finishTransaction(true);
    m_autocommit = on;
}

void DatabaseConnection::endTransaction(bool commit)
{
    if (!m_autocommit && inTransaction())
        finishTransaction(commit);
}

void DatabaseConnection::refuseTextsWithNul(const platform::VariantList &params, const char *source)
{
    for (std::size_t i = 0; i < params.size(); ++i) {
        const platform::Variant &value = params[i];
        if (value.type() == platform::Variant::Type::Text && value.text().find('\0') != std::string::npos)
            throw platform::ComError(kErrorInCommandText, source,
                                     "Value " + std::to_string(i + 1) +
                                         " of the statement holds a NUL byte: a text with a NUL byte cannot be stored.");
    }
}

platform::Variant columnValue(std::string &&text, ColumnKind kind)
{
    const char *first = text.data();
    const char *last = text.data() + text.size();
    if (kind == ColumnKind::Integer) {
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(first, last, value);
        if (ec == std::errc() && end == last)
            return platform::Variant(static_cast<long long>(value));
    }
    if (kind != ColumnKind::Text) {
        double value = 0;
        const auto [end, ec] = std::from_chars(first, last, value);
        if (ec == std::errc() && end == last)
            return platform::Variant(value);
    }
    return platform::Variant(std::move(text));
}

std::string firstKeyword(const std::string &statement)
{
    std::string word;
    for (char c : statement) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (word.empty())
                continue;
            break;
        }
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return word;
}

long errorNumberFor(const std::string &sqlState, long nativeError, Dialect dialect)
{
    const std::string cls = sqlState.substr(0, 2);
    // Errors in what the statement says: bad syntax or names, a broken constraint, a value that
    // does not fit. Callers see them as the old provider's "error in the command text".
    if (cls == "42" || cls == "23" || cls == "22" || cls == "21" || cls == "44" || cls == "07"
        || sqlState == "HY004" || sqlState == "HY104")
        return kErrorInCommandText;
    if (sqlState.rfind("08", 0) == 0 || sqlState.rfind("IM", 0) == 0)
        return kErrorFail;
    if (dialect == Dialect::SQLite && (sqlState == "HY000" || sqlState == "S1000")) {
        // SQLite gives HY000 for everything and the engine's result code as the native error:
        // SQLITE_ERROR (syntax, unknown table or column), CONSTRAINT, MISMATCH, TOOBIG and RANGE
        // are faults of the statement.
        switch (nativeError & 0xff) {
        case 1: case 18: case 19: case 20: case 25:
            return kErrorInCommandText;
        default:
            break;
        }
    }
    // Everything else (a busy or locked database, a deadlock, a timeout, a full disk, a driver
    // fault) is E_FAIL, the number the old provider gave errors it did not sort: the statement
    // itself was sound, the database could not carry it out.
    return kErrorFail;
}

} // namespace core
