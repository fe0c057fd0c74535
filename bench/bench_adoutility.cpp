// One statement through ADOUtility against the same statement through bare ODBC calls on one
// prepared statement: what the data layer (data-source lookup, pooled connection, bound values,
// whole result read into a recordset) costs per statement.
#include <core/data/ADOUtility.h>
#include <core/data/DataSource.h>

#include <component/ComError.h>

#include <testsupport/TestDatabase.h>

#include <benchmark/benchmark.h>

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The seeded ids run from 1 to this value, and both select benchmarks wrap their key into that
// range with key % kRows + 1: key 999 asks for id 1000 and key 1000 for id 1 again.
constexpr int kRows = 1000;

// Turns a failed ODBC call into an exception carrying the first diagnostic record. The type must
// match the handle, since the record is read from that handle; SQL_NO_DATA passes as an ordinary
// outcome.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char *what)
{
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    // An SQLSTATE is five characters plus the terminator. Zeroed buffers leave an empty message
    // when the handle has no record to give.
    SQLCHAR state[6] = {}, text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
    throw std::runtime_error(std::string(what) + ": " + reinterpret_cast<char *>(text));
}

// The bare ODBC side: one connection and its prepared statements, kept for the whole run.
class RawOdbc {
public:
    // Both parameters are bound once, to the addresses of members, and each execute reads what
    // those members hold at that moment. The object must therefore stay where it was built, which
    // Target ensures by owning it through a pointer.
    explicit RawOdbc(const std::string &connectionString)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        // ODBC wants the version set before a connection handle is allocated on the environment.
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        check(SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR *>(const_cast<char *>(connectionString.c_str())),
                               SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, m_dbc, "connect");
        m_select = prepare("select id, name from bench_item where id = ?");
        SQLBindParameter(m_select, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &m_key, 0, nullptr);
        m_insert = prepare("insert into bench_item (name) values (?)");
        // The driver reads the text's length through m_nameLength at execute time, so insert()
        // must set it along with the buffer.
        SQLBindParameter(m_insert, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, sizeof m_name, 0, m_name,
                         sizeof m_name, &m_nameLength);
    }
    // Handles go in the reverse order of their making: statements, then the connection once
    // disconnected, then the environment it belongs to.
    ~RawOdbc()
    {
        SQLFreeHandle(SQL_HANDLE_STMT, m_select);
        SQLFreeHandle(SQL_HANDLE_STMT, m_insert);
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }

    std::string select(long long key)
    {
        m_key = key;
        check(SQLExecute(m_select), SQL_HANDLE_STMT, m_select, "select");
        std::string name;
        if (SQLFetch(m_select) == SQL_SUCCESS) {
            char buffer[256];
            SQLLEN indicator = 0;
            SQLGetData(m_select, 2, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            // A null column reports a negative indicator, so null and empty text both come back as
            // an empty string.
            name = indicator > 0 ? std::string(buffer, static_cast<std::size_t>(indicator)) : std::string();
        }
        // An open cursor would make the next SQLExecute on this statement fail.
        SQLCloseCursor(m_select);
        return name;
    }

    void insert(const std::string &name)
    {
        // Fills the bound buffer and its length together: "raw 1" stores 5.
        m_nameLength = static_cast<SQLLEN>(std::snprintf(m_name, sizeof m_name, "%s", name.c_str()));
        check(SQLExecute(m_insert), SQL_HANDLE_STMT, m_insert, "insert");
    }

private:
    SQLHSTMT prepare(const char *sql)
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
        check(SQLPrepare(stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS), SQL_HANDLE_STMT,
              stmt, "prepare");
        return stmt;
    }

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_select = SQL_NULL_HSTMT;
    SQLHSTMT m_insert = SQL_NULL_HSTMT;
    long long m_key = 0;
    char m_name[64] = {};
    SQLLEN m_nameLength = 0;
};

// The benchmarks keep references to a Target, so it must outlive the run. Since raw is declared
// after db, it is also destroyed before it.
struct Target {
    std::string engine;
    std::unique_ptr<testsupport::TestDatabase> db;
    std::string dsn;
    std::unique_ptr<RawOdbc> raw;
    // Shared by both insert benchmarks to number the names they write, so the count carries on
    // from one to the other.
    long long inserted = 0;
};

// The table is made and filled before RawOdbc connects, because its constructor prepares
// statements that name bench_item.
void prepareTarget(Target &target)
{
    auto &db = *target.db;
    db.exec(std::string("CREATE TABLE bench_item (id ")
            + (db.isPostgreSQL() ? "SERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY") + ", name TEXT NOT NULL)");
    // The recursion starts at 1 and adds rows while i < kRows, giving 'item 1' to 'item 1000'; the
    // ids come from the key column.
    db.exec("insert into bench_item (name) with recursive n(i) as (select 1 union all select i + 1 from n "
            "where i < ?) select 'item ' || i from n", {kRows});
    target.dsn = "FILEDSN=" + db.dsnFile().string();
    target.raw = std::make_unique<RawOdbc>(core::resolveDataSource(target.dsn).connectionString);
}

// Only registers the four closures; they run later, from RunSpecifiedBenchmarks in main.
void registerTarget(Target &target)
{
    const std::string prefix = "/" + target.engine + "/";
    benchmark::RegisterBenchmark(("SelectByKey" + prefix + "ADOUtility").c_str(), [&target](benchmark::State &state) {
        // Built outside the timed loop, so only the statements themselves are measured.
        core::ADOUtility ado(core::Deliverable::Winreckon);
        ado.DSN(target.dsn);
        long long key = 0;
        for (auto _ : state) {
            auto rs = ado.OpenClientRecordSet("select id, name from bench_item where id = ?", {key % kRows + 1});
            benchmark::DoNotOptimize(rs.field(std::size_t{1}).text());
            ++key;
        }
    });
    benchmark::RegisterBenchmark(("SelectByKey" + prefix + "RawODBC").c_str(), [&target](benchmark::State &state) {
        long long key = 0;
        for (auto _ : state) {
            benchmark::DoNotOptimize(target.raw->select(key % kRows + 1));
            ++key;
        }
    });
    benchmark::RegisterBenchmark(("InsertRow" + prefix + "ADOUtility").c_str(), [&target](benchmark::State &state) {
        core::ADOUtility ado(core::Deliverable::Winreckon);
        ado.DSN(target.dsn);
        for (auto _ : state)
            if (ado.ExecuteSQL("insert into bench_item (name) values (?)", {"new " + std::to_string(++target.inserted)}))
                state.SkipWithError("insert failed");
    });
    benchmark::RegisterBenchmark(("InsertRow" + prefix + "RawODBC").c_str(), [&target](benchmark::State &state) {
        for (auto _ : state)
            target.raw->insert("raw " + std::to_string(++target.inserted));
    });
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Held by pointer so that a growing vector does not move a Target the closures already refer
    // to.
    std::vector<std::unique_ptr<Target>> targets;
    try {
        targets.push_back(std::make_unique<Target>());
        targets.back()->engine = "SQLite";
        targets.back()->db = std::make_unique<testsupport::TestDatabase>(testsupport::Engine::SQLite);
        if (testsupport::TestDatabase::postgreSQLConfigured()) {
            targets.push_back(std::make_unique<Target>());
            targets.back()->engine = "PostgreSQL";
            targets.back()->db = std::make_unique<testsupport::TestDatabase>(testsupport::Engine::PostgreSQL);
        }
        for (auto &target : targets) {
            prepareTarget(*target);
            registerTarget(*target);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_adoutility: %s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Raw connections first: the test databases cannot be dropped while they are open.
    for (auto &target : targets)
        target->raw.reset();
    // Removes the targets last to first, an order the vector's own destructor does not promise.
    while (!targets.empty())
        targets.pop_back();
    return 0;
}
