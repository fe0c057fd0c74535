#include <core/OdbcConnection.h>

#include <component/ComError.h>

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <mutex>
#include <vector>

namespace core {

namespace {

constexpr const char *kOdbcSource = "ODBC";
constexpr SQLULEN kLoginTimeoutSeconds = 15;

SQLHENV environment()
{
    static SQLHENV env = [] {
        SQLHENV handle = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle)))
            throw platform::ComError(kErrorFail, kOdbcSource, "The ODBC driver manager could not start.");
        SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return handle;
    }();
    return env;
}

struct Diagnostic {
    std::string sqlState;
    long nativeError = 0;
    std::string message;
};

Diagnostic firstDiagnostic(SQLSMALLINT handleType, SQLHANDLE handle)
{
    Diagnostic diag;
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::vector<SQLCHAR> text(1024);
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRec(handleType, handle, 1, state, &native, text.data(),
                                 static_cast<SQLSMALLINT>(text.size()), &length);
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
        text.resize(static_cast<std::size_t>(length) + 1);
        rc = SQLGetDiagRec(handleType, handle, 1, state, &native, text.data(),
                           static_cast<SQLSMALLINT>(text.size()), &length);
    }
    if (SQL_SUCCEEDED(rc)) {
        diag.sqlState = reinterpret_cast<const char *>(state);
        diag.nativeError = native;
        diag.message.assign(reinterpret_cast<const char *>(text.data()),
                            std::min<std::size_t>(static_cast<std::size_t>(length), text.size() - 1));
    }
    if (diag.message.empty())
        diag.message = diag.sqlState.empty() ? "Unknown database error." : "Database error " + diag.sqlState + ".";
    return diag;
}

bool isLinkLost(const std::string &sqlState)
{
    return sqlState.rfind("08", 0) == 0 || sqlState.rfind("IM", 0) == 0;
}

ColumnKind kindOf(SQLSMALLINT type)
{
    switch (type) {
    case SQL_INTEGER: case SQL_SMALLINT: case SQL_TINYINT: case SQL_BIGINT: case SQL_BIT:
        return ColumnKind::Integer;
    case SQL_DECIMAL: case SQL_NUMERIC: case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE:
        return ColumnKind::Real;
    default:
        return ColumnKind::Text;
    }
}

} // namespace

// A statement handle prepared for one text. Each use sets its values, executes, and closes its
// cursor when the use ends, however it ends: an open cursor would keep SQLite's read snapshot
// (and a PostgreSQL portal) alive into the next statement.
class OdbcConnection::Statement {
public:
    Statement(OdbcConnection &connection, const std::string &text) : m_connection(connection)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.m_dbc, &m_stmt)))
            connection.fail(SQL_HANDLE_DBC, connection.m_dbc);
        const SQLRETURN rc = SQLPrepare(m_stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.c_str())), SQL_NTS);
        if (!SQL_SUCCEEDED(rc)) {
            try {
                connection.fail(SQL_HANDLE_STMT, m_stmt);
            } catch (...) {
                SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
                throw;
            }
        }
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Ends a use of the statement: closes its cursor. The parameters stay bound to the statement's
    // own buffers for its next use.
    struct Use {
        Statement &statement;
        ~Use() { SQLFreeStmt(statement.m_stmt, SQL_CLOSE); }
    };

    void run(const platform::VariantList &params)
    {
        bind(params);
        const SQLRETURN rc = SQLExecute(m_stmt);
        m_connection.markUsed();
        if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc))
            m_connection.fail(SQL_HANDLE_STMT, m_stmt);
    }

    long rowCount()
    {
        SQLLEN count = 0;
        if (!SQL_SUCCEEDED(SQLRowCount(m_stmt, &count)))
            return 0;
        return count < 0 ? 0 : static_cast<long>(count);
    }

    platform::Recordset readAll()
    {
        describeColumns();
        std::vector<std::vector<platform::Variant>> rows;
        if (m_columnNames.empty())
            return platform::Recordset(m_columnNames, std::move(rows));
        const auto columnCount = static_cast<SQLUSMALLINT>(m_columnNames.size());
        for (;;) {
            const SQLRETURN rc = SQLFetch(m_stmt);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc))
                m_connection.fail(SQL_HANDLE_STMT, m_stmt);
            std::vector<platform::Variant> row;
            row.reserve(columnCount);
            for (SQLUSMALLINT i = 1; i <= columnCount; ++i)
                row.push_back(readColumn(i, m_columnKinds[i - 1]));
            rows.push_back(std::move(row));
        }
        return platform::Recordset(m_columnNames, std::move(rows));
    }

private:
    struct Bound {
        std::int64_t integer = 0;
        double real = 0;
        std::string text;
        SQLLEN indicator = 0;
    };

    // What one SQLBindParameter call handed the driver.
    struct Binding {
        SQLSMALLINT cType = 0;
        SQLSMALLINT sqlType = 0;
        SQLULEN columnSize = 0;
        SQLPOINTER buffer = nullptr;
        SQLLEN bufferLength = 0;
        SQLLEN *indicator = nullptr;
        bool operator==(const Binding &) const = default;
    };

    // Sets the values into the buffers the driver reads at SQLExecute. A parameter is bound again
    // only when what the driver was told of it changes (its type, its length, where its buffer
    // is): the same statement mostly runs with values of the same kinds, and binding costs the
    // PostgreSQL driver more than running.
    void bind(const platform::VariantList &params)
    {
        if (params.size() != m_bound.size()) {
            unbind();
            m_bound.resize(params.size());
        }
        for (std::size_t i = 0; i < params.size(); ++i) {
            const auto &value = params[i];
            auto &b = m_bound[i];
            Binding binding;
            switch (value.type()) {
            case platform::Variant::Type::Null:
                b.indicator = SQL_NULL_DATA;
                binding = {SQL_C_CHAR, SQL_VARCHAR, 1, nullptr, 0, &b.indicator};
                break;
            case platform::Variant::Type::Boolean:
            case platform::Variant::Type::Integer:
                // The schema keeps flags as numbers: True is stored as 1.
                b.integer = value.type() == platform::Variant::Type::Boolean ? (value.boolean() ? 1 : 0)
                                                                              : value.integer();
                binding = {SQL_C_SBIGINT, SQL_BIGINT, 0, &b.integer, 0, nullptr};
                break;
            case platform::Variant::Type::Double:
                if (m_connection.dialect() == Dialect::SQLite) {
                    b.real = value.real();
                    binding = {SQL_C_DOUBLE, SQL_DOUBLE, 0, &b.real, 0, nullptr};
                } else {
                    // The PostgreSQL driver formats a double in the process locale, which may use
                    // a decimal comma; hand it the text with a point instead.
                    char buffer[64];
                    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.real());
                    b.text.assign(buffer, result.ptr);
                    b.indicator = static_cast<SQLLEN>(b.text.size());
                    binding = {SQL_C_CHAR, SQL_DOUBLE, 0, b.text.data(), b.indicator, &b.indicator};
                }
                break;
            case platform::Variant::Type::Text:
                b.text = value.text();
                b.indicator = static_cast<SQLLEN>(b.text.size());
                binding = {SQL_C_CHAR, SQL_VARCHAR, std::max<SQLULEN>(b.text.size(), 1), b.text.data(),
                           b.indicator, &b.indicator};
                break;
            case platform::Variant::Type::Recordset:
                unbind();
                throw platform::ComError(kErrorInCommandText, kOdbcSource,
                                         "A recordset cannot be bound as a statement parameter.");
            }
            if (i < m_bindings.size() && m_bindings[i] == binding)
                continue;
            const SQLRETURN rc = SQLBindParameter(m_stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                                                  binding.cType, binding.sqlType, binding.columnSize, 0,
                                                  binding.buffer, binding.bufferLength, binding.indicator);
            if (!SQL_SUCCEEDED(rc)) {
                unbind();
                m_connection.fail(SQL_HANDLE_STMT, m_stmt);
            }
            if (i < m_bindings.size())
                m_bindings[i] = binding;
            else
                m_bindings.push_back(binding);
            m_described = false;
        }
    }

    void unbind()
    {
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
        m_bindings.clear();
        m_described = false;
    }

    // The names and kinds of the result's columns, asked once for the statement and its bindings:
    // asking the PostgreSQL driver cost a third of a sale's work in the host. A parameter bound
    // anew may change what a column is (coalesce(?, x)), so it is asked again then.
    void describeColumns()
    {
        if (m_described)
            return;
        SQLSMALLINT columnCount = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(m_stmt, &columnCount)))
            m_connection.fail(SQL_HANDLE_STMT, m_stmt);
        std::vector<std::string> names;
        std::vector<ColumnKind> kinds;
        for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(columnCount); ++i) {
            SQLCHAR name[256] = {};
            SQLSMALLINT nameLength = 0, type = 0, decimals = 0, nullable = 0;
            SQLULEN size = 0;
            if (!SQL_SUCCEEDED(SQLDescribeCol(m_stmt, i, name, sizeof name, &nameLength, &type, &size,
                                              &decimals, &nullable)))
                m_connection.fail(SQL_HANDLE_STMT, m_stmt);
            names.emplace_back(reinterpret_cast<const char *>(name));
            kinds.push_back(kindOf(type));
        }
        m_columnNames = std::move(names);
        m_columnKinds = std::move(kinds);
        m_described = true;
    }

    platform::Variant readColumn(SQLUSMALLINT column, ColumnKind kind)
    {
        std::string value;
        char buffer[1024];
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc = SQLGetData(m_stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc))
                m_connection.fail(SQL_HANDLE_STMT, m_stmt);
            if (indicator == SQL_NULL_DATA)
                return platform::Variant();
            // A part that filled the buffer ends with the terminating zero the driver added.
            const bool more = indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer);
            value.append(buffer, more ? sizeof buffer - 1 : static_cast<std::size_t>(indicator));
            if (!more)
                break;
        }
        return columnValue(std::move(value), kind);
    }

    OdbcConnection &m_connection;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    std::vector<Bound> m_bound;
    std::vector<Binding> m_bindings; // as the driver has them, one a parameter
    bool m_described = false;
    std::vector<std::string> m_columnNames;
    std::vector<ColumnKind> m_columnKinds;
};

OdbcConnection::OdbcConnection(const DataSource &source) : DatabaseConnection(source)
{
    static std::mutex connectMutex; // the environment handle is shared by every connection
    SQLHENV env = environment();
    {
        std::lock_guard lock(connectMutex);
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &m_dbc)))
            throw platform::ComError(kErrorFail, kOdbcSource, "No ODBC connection could be allocated.");
    }
    SQLSetConnectAttr(m_dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0);
    const SQLRETURN rc = SQLDriverConnect(m_dbc, nullptr,
                                          reinterpret_cast<SQLCHAR *>(const_cast<char *>(source.connectionString.c_str())),
                                          SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        Diagnostic diag = firstDiagnostic(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = nullptr;
        // Whatever stops a connection from opening (no server, no file, no driver, a refused
        // log-in) means the station cannot reach its database.
        throw platform::ComError(kErrorFail, kOdbcSource, diag.message);
    }
}

OdbcConnection::~OdbcConnection()
{
    // Statement handles go before the connection they belong to.
    m_prepared.clear();
    if (m_dbc) {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }
}

void OdbcConnection::fail(short handleType, void *handle)
{
    const Diagnostic diag = firstDiagnostic(handleType, handle);
    // The PostgreSQL driver reports a connection the server ended with a general error state, so
    // ask the driver whether the link is still there as well.
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (isLinkLost(diag.sqlState)
        || (SQL_SUCCEEDED(SQLGetConnectAttr(m_dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE))
        m_broken = true;
    throw platform::ComError(m_broken ? kErrorFail : errorNumberFor(diag.sqlState, diag.nativeError, m_dialect),
                             kOdbcSource, diag.message);
}

template <typename Work> auto OdbcConnection::withStatement(const std::string &statement, Work &&work)
{
    if (!PreparedStatements<Statement>::keepable(statement)) {
        Statement once(*this, statement);
        Statement::Use use{once};
        return work(once);
    }
    Statement *stmt = m_prepared.find(statement);
    // A text that does not prepare (a syntax error) is not kept.
    if (!stmt)
        stmt = &m_prepared.keep(statement, std::make_unique<Statement>(*this, statement));
    Statement::Use use{*stmt};
    return work(*stmt);
}

namespace {

// SAVEPOINT, RELEASE and ROLLBACK TO name a point in the transaction the driver must see as such:
// the PostgreSQL driver wraps each prepared statement it runs in a savepoint of its own, and
// releasing that one releases a savepoint made inside it, so these run directly and are never kept.
bool isTransactionControl(const std::string &statement)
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
    return word == "SAVEPOINT" || word == "RELEASE" || word == "ROLLBACK";
}

} // namespace

long OdbcConnection::execute(const std::string &statement, const platform::VariantList &params)
{
    if (params.empty() && isTransactionControl(statement)) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt)))
            fail(SQL_HANDLE_DBC, m_dbc);
        const SQLRETURN rc =
            SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(statement.c_str())), SQL_NTS);
        markUsed();
        if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) {
            try {
                fail(SQL_HANDLE_STMT, stmt);
            } catch (...) {
                SQLFreeHandle(SQL_HANDLE_STMT, stmt);
                throw;
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return 0;
    }
    return withStatement(statement, [&](Statement &stmt) {
        stmt.run(params);
        return stmt.rowCount();
    });
}

platform::Recordset OdbcConnection::query(const std::string &statement, const platform::VariantList &params)
{
    return withStatement(statement, [&](Statement &stmt) {
        stmt.run(params);
        return stmt.readAll();
    });
}

void OdbcConnection::setAutocommit(bool on)
{
    const auto value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0)))
        fail(SQL_HANDLE_DBC, m_dbc);
}

void OdbcConnection::endTransaction(bool commit)
{
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc, commit ? SQL_COMMIT : SQL_ROLLBACK)))
        fail(SQL_HANDLE_DBC, m_dbc);
}

} // namespace core
