#include <core/data/SqliteConnection.h>

#include <component/ComError.h>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace core {

namespace {

constexpr const char *kSqliteSource = "SQLite";
// The result code given with a refusal of the data layer's own, which no engine code describes.
constexpr int kSqliteRefused = -1;

bool declaredAs(const std::string &declared, const char *prefix)
{
    return declared.rfind(prefix, 0) == 0;
}

// The kind of a column declared with a type, by the first letters of the declared type as the SQLite
// ODBC driver sorted them: INTEGER and NUMERIC(12,2) columns read as numbers, TEXT as text, and so
// DECIMAL, NUMBER or MONEY (which the driver did not know) as text.
ColumnKind kindOfDeclared(const char *declared)
{
    std::string type = declared;
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (declaredAs(type, "inter"))
        return ColumnKind::Text;
    if (declaredAs(type, "int") || declaredAs(type, "tinyint") || declaredAs(type, "smallint")
        || declaredAs(type, "mediumint") || declaredAs(type, "bigint") || declaredAs(type, "bool")
        || declaredAs(type, "bit"))
        return ColumnKind::Integer;
    if (declaredAs(type, "numeric") || declaredAs(type, "float") || declaredAs(type, "double")
        || declaredAs(type, "real"))
        return ColumnKind::Real;
    return ColumnKind::Text;
}

// The kind of a column with no declared type (an expression, a count, a sum), by its value in
// the first row, as the driver sorted them.
ColumnKind kindOfValue(int valueType)
{
    switch (valueType) {
    case SQLITE_INTEGER:
        return ColumnKind::Integer;
    case SQLITE_FLOAT:
        return ColumnKind::Real;
    default:
        return ColumnKind::Text;
    }
}

// A column's name without what comes up to its last point ("max(a.x)" reads "x)"), as the driver
// gave names; callers read the columns of their own statements by these names.
std::string columnName(const char *name)
{
    const std::string whole = name ? name : "";
    const auto point = whole.rfind('.');
    return point == std::string::npos ? whole : whole.substr(point + 1);
}

// A blob reads as the literal that writes it, X'00FF41', as the driver gave it read as text.
std::string blobLiteral(const unsigned char *bytes, int size)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "X'";
    text.reserve(static_cast<std::size_t>(size) * 2 + 3);
    for (int i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0f];
    }
    text += '\'';
    return text;
}

// Whether a statement's run reports the rows it changed: an INSERT, UPDATE or DELETE (a count
// left from an earlier statement would otherwise be reported for CREATE or BEGIN).
bool reportsChanges(sqlite3_stmt *statement, const std::string &text)
{
    if (sqlite3_stmt_readonly(statement))
        return false;
    const std::string word = firstKeyword(text);
    return word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "REPLACE" || word == "WITH";
}

} // namespace

// A compiled statement. Each use binds its values, steps it and resets it when the use ends,
// however it ends: a statement left stepping would keep its read snapshot into the next one.
class SqliteConnection::Statement {
public:
    Statement(SqliteConnection &connection, const std::string &text, bool kept) : m_connection(connection)
    {
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v3(connection.m_db, text.c_str(), static_cast<int>(text.size()),
                                          kept ? SQLITE_PREPARE_PERSISTENT : 0, &m_stmt, &tail);
        if (rc != SQLITE_OK)
            connection.fail(rc);
        if (!m_stmt)
            connection.fail(kSqliteRefused, "no SQL statement given");
        // One statement a call, as the driver allowed: a second would otherwise be dropped unseen.
        sqlite3_stmt *next = nullptr;
        if (tail && *tail
            && (sqlite3_prepare_v2(connection.m_db, tail, -1, &next, nullptr) != SQLITE_OK || next)) {
            sqlite3_finalize(next);
            sqlite3_finalize(m_stmt);
            connection.fail(kSqliteRefused, "only one SQL statement allowed");
        }
        m_reportsChanges = reportsChanges(m_stmt, text);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    struct Use {
        Statement &statement;
        ~Use() { sqlite3_reset(statement.m_stmt); }
    };

    void bind(const platform::VariantList &params)
    {
        const int expected = sqlite3_bind_parameter_count(m_stmt);
        if (static_cast<int>(params.size()) < expected)
            m_connection.fail(kSqliteRefused, "unbound parameters in query");
        refuseTextsWithNul(params, kSqliteSource);
        for (int i = 0; i < expected; ++i) {
            const auto &value = params[static_cast<std::size_t>(i)];
            if (value.type() == platform::Variant::Type::Recordset)
                throw platform::ComError(kErrorInCommandText, kSqliteSource,
                                         "A recordset cannot be bound as a statement parameter.");
            if (const int rc = bindSqliteValue(m_stmt, i + 1, value); rc != SQLITE_OK)
                m_connection.fail(rc);
        }
    }

    // Steps through the whole statement; the result is the number of rows it changed.
    long runToEnd()
    {
        int rc;
        while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
        }
        m_connection.markUsed();
        if (rc != SQLITE_DONE)
            m_connection.fail(rc);
        return m_reportsChanges ? static_cast<long>(sqlite3_changes(m_connection.m_db)) : 0;
    }

    platform::Recordset readAll()
    {
        const int columnCount = sqlite3_column_count(m_stmt);
        std::vector<std::string> names;
        std::vector<ColumnKind> kinds;
        std::vector<bool> declared;
        for (int i = 0; i < columnCount; ++i) {
            names.push_back(columnName(sqlite3_column_name(m_stmt, i)));
            const char *type = sqlite3_column_decltype(m_stmt, i);
            kinds.push_back(type ? kindOfDeclared(type) : ColumnKind::Text);
            declared.push_back(type != nullptr);
        }
        std::vector<std::vector<platform::Variant>> rows;
        int rc;
        while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
            std::vector<platform::Variant> row;
            row.reserve(static_cast<std::size_t>(columnCount));
            for (int i = 0; i < columnCount; ++i) {
                const int valueType = sqlite3_column_type(m_stmt, i);
                if (rows.empty() && !declared[static_cast<std::size_t>(i)])
                    kinds[static_cast<std::size_t>(i)] = kindOfValue(valueType);
                if (valueType == SQLITE_NULL) {
                    row.emplace_back();
                } else if (valueType == SQLITE_BLOB) {
                    const auto *bytes = static_cast<const unsigned char *>(sqlite3_column_blob(m_stmt, i));
                    row.emplace_back(blobLiteral(bytes, sqlite3_column_bytes(m_stmt, i)));
                } else {
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
                    std::string value(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, i)));
                    row.push_back(columnValue(std::move(value), kinds[static_cast<std::size_t>(i)]));
                }
            }
            rows.push_back(std::move(row));
        }
        m_connection.markUsed();
        if (rc != SQLITE_DONE)
            m_connection.fail(rc);
        return platform::Recordset(std::move(names), std::move(rows));
    }

private:
    SqliteConnection &m_connection;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_reportsChanges = false;
};

int bindSqliteValue(sqlite3_stmt *statement, int index, const platform::Variant &value)
{
    switch (value.type()) {
    case platform::Variant::Type::Null:
        return sqlite3_bind_null(statement, index);
    case platform::Variant::Type::Boolean:
        // The schema keeps flags as numbers: True is stored as 1.
        return sqlite3_bind_int64(statement, index, value.boolean() ? 1 : 0);
    case platform::Variant::Type::Integer:
        return sqlite3_bind_int64(statement, index, value.integer());
    case platform::Variant::Type::Double:
        return sqlite3_bind_double(statement, index, value.real());
    case platform::Variant::Type::Text:
        return sqlite3_bind_text(statement, index, value.text().data(), static_cast<int>(value.text().size()),
                                 SQLITE_TRANSIENT);
    case platform::Variant::Type::Recordset:
        break;
    }
    return SQLITE_MISMATCH;
}

SqliteConnection::SqliteConnection(const DataSource &source) : DatabaseConnection(source), m_file(source.databaseFile)
{
    const int rc = sqlite3_open_v2(source.databaseFile.c_str(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK || source.databaseFile.empty()) {
        const std::string reason = source.databaseFile.empty() ? "no database file named" : sqlite3_errstr(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        // Whatever stops a connection from opening means the station cannot reach its database.
        throw platform::ComError(kErrorFail, kConnectionOpenErrorSource, "[SQLite]connect failed: " + reason);
    }
    // The settings the ODBC driver gave every connection: several programs share the file, so a
    // writer waits for another's lock up to the busy timeout, and readers never block the writer.
    sqlite3_busy_timeout(m_db, static_cast<int>(source.busyTimeoutMs));
    char *error = nullptr;
    if (sqlite3_exec(m_db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, &error)
        != SQLITE_OK) {
        const std::string reason = error ? error : "the journal could not be set";
        sqlite3_free(error);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw platform::ComError(kErrorFail, kConnectionOpenErrorSource, "[SQLite]connect failed: " + reason);
    }
    enlist();
}

std::string SqliteConnection::readDatabaseIdentity()
{
    // The file itself, not its name: a file put in the named one's place is another database.
    struct stat file{};
    if (::stat(m_file.c_str(), &file) != 0)
        throw platform::ComError(kErrorFail, kSqliteSource, "[SQLite]the database file cannot be read: " +
                                                                 std::string(std::strerror(errno)));
    return "sqlite " + std::to_string(file.st_dev) + ":" + std::to_string(file.st_ino);
}

SqliteConnection::~SqliteConnection()
{
    delist();
    // Statements go before the connection they belong to.
    m_prepared.clear();
    sqlite3_close_v2(m_db);
}

void SqliteConnection::fail(int code, const std::string &message) const
{
    throw platform::ComError(errorNumberFor("HY000", code, m_dialect), kSqliteSource, "[SQLite]" + message);
}

void SqliteConnection::fail(int code) const
{
    fail(code, std::string(sqlite3_errmsg(m_db)) + " (" + std::to_string(code) + ")");
}

template <typename Work> auto SqliteConnection::withStatement(const std::string &statement, Work &&work)
{
    if (refusedAfterStop(statement))
        fail(SQLITE_INTERRUPT, kWorkStoppedText);
    beginIfNeeded();
    if (!PreparedStatements<Statement>::keepable(statement)) {
        Statement once(*this, statement, false);
        Statement::Use use{once};
        return work(once);
    }
    Statement *stmt = m_prepared.find(statement);
    // A text that does not compile (a syntax error) is not kept.
    if (!stmt)
        stmt = &m_prepared.keep(statement, std::make_unique<Statement>(*this, statement, true));
    Statement::Use use{*stmt};
    return work(*stmt);
}

long SqliteConnection::execute(const std::string &statement, const platform::VariantList &params)
{
    return withStatement(statement, [&](Statement &stmt) {
        stmt.bind(params);
        return stmt.runToEnd();
    });
}

platform::Recordset SqliteConnection::query(const std::string &statement, const platform::VariantList &params)
{
    return withStatement(statement, [&](Statement &stmt) {
        stmt.bind(params);
        return stmt.readAll();
    });
}

// A transaction takes the write lock at its first write.
void SqliteConnection::beginIfNeeded()
{
    if (autocommit() || inTransaction())
        return;
    if (const int rc = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr); rc != SQLITE_OK)
        fail(rc);
}

bool SqliteConnection::inTransaction() const
{
    return !sqlite3_get_autocommit(m_db);
}

void SqliteConnection::interruptNow()
{
    sqlite3_interrupt(m_db);
}

void SqliteConnection::finishTransaction(bool commit)
{
    if (commit && refusedAfterStop("COMMIT"))
        fail(SQLITE_INTERRUPT, kWorkStoppedText);
    if (const int rc = sqlite3_exec(m_db, commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr); rc != SQLITE_OK)
        fail(rc);
    markUsed();
}

} // namespace core
