#pragma once

#include <core/data/DataSource.h>

#include <component/Recordset.h>
#include <component/Variant.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

enum class Engine {
    FromEnvironment, // PostgreSQL when KENO_TEST_DSN and KENO_TEST_PG_TEMPLATE are set, else SQLite
    SQLite,
    PostgreSQL,
};

// A fresh site database for one test: a new SQLite file with the schema, or a new PostgreSQL
// database copied from the template database on the server KENO_TEST_DSN names. While it lives,
// KENO_HOME points at a temporary site folder and KENO_DSN_DIR at its dsn/ folder, which holds a
// KENO.DSN naming this database, so code using the default "FILEDSN=KENO.DSN" reaches it. The
// destructor closes pooled connections, drops the database and restores both variables.
class TestDatabase {
public:
    explicit TestDatabase(Engine engine = Engine::FromEnvironment);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // Whether the environment names a PostgreSQL server for tests. A test that asks is one whose run
    // depends on the engine: when KENO_TEST_ENGINE_ASKED names a file, the test's name (its
    // --gtest_filter) is added to it, and scripts/test runs only such tests again against PostgreSQL.
    static bool postgreSQLConfigured();

    core::Dialect dialect() const { return m_dialect; }
    bool isPostgreSQL() const { return m_dialect == core::Dialect::PostgreSQL; }
    const std::filesystem::path &homeFolder() const { return m_home; }
    std::filesystem::path dsnFolder() const { return m_home / "dsn"; }
    std::filesystem::path dsnFile() const { return dsnFolder() / "KENO.DSN"; }

    // Arranges and reads rows; a failure throws the database's ComError. exec answers the rows changed.
    long exec(const std::string &sql, const platform::VariantList &params = {});
    platform::Recordset query(const std::string &sql, const platform::VariantList &params = {});
    // The first field of the first row (null when there is no row).
    platform::Variant scalar(const std::string &sql, const platform::VariantList &params = {});

    // A backup of the database as a technician takes one (SQLite's VACUUM INTO a file beside it; on
    // PostgreSQL a whole copy of the database as the server makes it, sequences and all), and the
    // database brought back from it: the work done since is lost, the site folder's files stay.
    // Pooled connections are closed first, as a stopped host would have them.
    void backUp();
    void restoreBackup();

    // The data-source file text of this database's server with another database named, for tests
    // that write their own data-source files.
    std::string dataSourceText(const std::optional<std::string> &database = std::nullopt) const;

    // Another database on the same engine, named by the data-source file dsn/<dsnFileName>: a copy of
    // the site schema when withSiteSchema, else empty, then each script of database/<dialect>/ in
    // scripts run on it. It goes with this fixture.
    void addDatabase(const std::string &dsnFileName, bool withSiteSchema, const std::vector<std::string> &scripts);

private:
    core::Dialect m_dialect = core::Dialect::SQLite;
    std::filesystem::path m_home;
    std::string m_pgDatabase;
    std::vector<std::string> m_extraPgDatabases;
    std::optional<std::string> m_savedHome;
    std::optional<std::string> m_savedDsnDir;
};

// An environment variable's value, none when it is not set; and a variable set back to such a value.
std::optional<std::string> environmentValue(const char *name);
void restoreEnvironment(const char *name, const std::optional<std::string> &value);

// A TCP port on 127.0.0.1 that nothing listened on a moment ago, below the ephemeral range.
int freeTcpPort();

} // namespace testsupport
