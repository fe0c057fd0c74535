#include <testsupport/TestDatabase.h>

#include <core/data/Connection.h>
#include <core/data/ConnectionPool.h>
#include <core/data/DatabaseConnection.h>

#include <component/ComError.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testsupport {

std::optional<std::string> environmentValue(const char *name)
{
    const char *value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

void restoreEnvironment(const char *name, const std::optional<std::string> &value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

namespace {

// Each test copies the template database. PostgreSQL's default since 15 writes every block of the
// copy into the write-ahead log, which for the schema's many small tables takes twice as long as
// copying its files (about 0.25 s against 0.12 s a database on a throwaway cluster); a test makes
// hundreds of them a run, and a throwaway cluster has no standby or archive that needs the log.
constexpr const char *kCopyTheTemplatesFiles = " STRATEGY FILE_COPY";

std::filesystem::path makeTempFolder(const char *prefix)
{
    const auto base = std::filesystem::temp_directory_path();
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder under " + base.string());
    return pattern;
}

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string sqliteDataSourceText(const std::filesystem::path &database)
{
    return "[ODBC]\nDriver=SQLite3\nDatabase=" + database.string() + "\nTimeout=10000\nJournalMode=WAL\n";
}

// The schema script ends every statement with a semicolon at the end of its line.
std::vector<std::string> splitScript(const std::string &script)
{
    std::vector<std::string> statements;
    std::istringstream in(script);
    std::string line, current;
    while (std::getline(in, line)) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line.compare(first, 2, "--") == 0)
            continue;
        current += line + "\n";
        const auto last = line.find_last_not_of(" \t\r");
        if (line[last] == ';') {
            statements.push_back(current);
            current.clear();
        }
    }
    if (current.find_first_not_of(" \t\r\n") != std::string::npos)
        statements.push_back(current);
    return statements;
}

// The schema is loaded once per test program into a template file; each test copies it.
std::filesystem::path sqliteTemplate()
{
    static std::mutex mutex;
    static std::filesystem::path templateFile;
    static struct Cleanup {
        ~Cleanup()
        {
            std::error_code ec;
            if (!templateFile.empty())
                std::filesystem::remove_all(templateFile.parent_path(), ec);
        }
    } cleanup;
    std::lock_guard lock(mutex);
    if (!templateFile.empty())
        return templateFile;
    const auto folder = makeTempFolder("keno-schema-");
    const auto file = folder / "template.db";
    {
        core::DataSource source;
        source.dialect = core::Dialect::SQLite;
        source.connectionString = "Driver={SQLite3};Database=" + file.string() + ";Timeout=10000";
        source.key = source.connectionString;
        source.databaseFile = file.string();
        source.busyTimeoutMs = 10000;
        const auto connection = core::DatabaseConnection::open(source);
        connection->execute("BEGIN");
        for (const auto &statement : splitScript(readFile(KENO_SQLITE_SCHEMA)))
            connection->execute(statement);
        connection->execute("COMMIT");
    }
    templateFile = file;
    return templateFile;
}

std::string pgAdminConnectionString()
{
    return "FILEDSN=" + std::filesystem::absolute(*environmentValue("KENO_TEST_DSN")).string() + ";Database=postgres";
}

void pgAdmin(const std::string &statement)
{
    const auto admin = core::DatabaseConnection::open(core::resolveDataSource(pgAdminConnectionString()));
    admin->execute(statement);
}

std::string uniqueDatabaseName()
{
    static std::atomic<int> counter{0};
    std::random_device random;
    std::ostringstream name;
    name << "keno_test_" << getpid() << "_" << counter++ << "_" << std::hex << (random() & 0xffffff);
    return name.str();
}

// Adds the running test's name to the file KENO_TEST_ENGINE_ASKED names, once a process: CTest starts
// each test of a GoogleTest program (a suite, or a case) as a process of its own, named by its
// --gtest_filter.
void noteEngineAsked()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const auto list = environmentValue("KENO_TEST_ENGINE_ASKED");
        if (!list || list->empty())
            return;
        std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
        for (std::string argument; std::getline(cmdline, argument, '\0');) {
            const std::string prefix = "--gtest_filter=";
            if (argument.rfind(prefix, 0) != 0)
                continue;
            // One write of a line to a file opened for appending: lines of tests running at once
            // never mix.
            const std::string line = argument.substr(prefix.size()) + "\n";
            const int fd = ::open(list->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            const bool written = fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
            if (fd >= 0)
                ::close(fd);
            if (!written)
                throw std::runtime_error("cannot note the test's name in " + *list);
        }
    });
}

} // namespace

bool TestDatabase::postgreSQLConfigured()
{
    noteEngineAsked();
    const auto dsn = environmentValue("KENO_TEST_DSN");
    const auto pgTemplate = environmentValue("KENO_TEST_PG_TEMPLATE");
    return dsn && !dsn->empty() && pgTemplate && !pgTemplate->empty();
}

TestDatabase::TestDatabase(Engine engine)
{
    if (engine == Engine::FromEnvironment)
        engine = postgreSQLConfigured() ? Engine::PostgreSQL : Engine::SQLite;
    if (engine == Engine::PostgreSQL && !postgreSQLConfigured())
        throw std::runtime_error("KENO_TEST_DSN and KENO_TEST_PG_TEMPLATE name no PostgreSQL server");
    m_dialect = engine == Engine::PostgreSQL ? core::Dialect::PostgreSQL : core::Dialect::SQLite;

    m_home = makeTempFolder("keno-test-");
    std::filesystem::create_directories(dsnFolder());
    if (m_dialect == core::Dialect::SQLite) {
        std::filesystem::copy_file(sqliteTemplate(), m_home / "keno.db");
    } else {
        m_pgDatabase = uniqueDatabaseName();
        pgAdmin("CREATE DATABASE " + m_pgDatabase + " TEMPLATE " + *environmentValue("KENO_TEST_PG_TEMPLATE")
                + kCopyTheTemplatesFiles);
    }
    writeFile(dsnFile(), dataSourceText());

    m_savedHome = environmentValue("KENO_HOME");
    m_savedDsnDir = environmentValue("KENO_DSN_DIR");
    setenv("KENO_HOME", m_home.c_str(), 1);
    setenv("KENO_DSN_DIR", dsnFolder().c_str(), 1);
}

TestDatabase::~TestDatabase()
{
    core::closePooledConnections();
    restoreEnvironment("KENO_HOME", m_savedHome);
    restoreEnvironment("KENO_DSN_DIR", m_savedDsnDir);
    std::vector<std::string> pgDatabases = m_extraPgDatabases;
    if (!m_pgDatabase.empty())
        pgDatabases.push_back(m_pgDatabase);
    for (const auto &database : pgDatabases) {
        try {
            pgAdmin("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
        } catch (const platform::ComError &) {
            // A database left behind goes with the throwaway cluster; the test's result stands.
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(m_home, ec);
}

std::string TestDatabase::dataSourceText(const std::optional<std::string> &database) const
{
    if (m_dialect == core::Dialect::SQLite)
        return sqliteDataSourceText(database ? std::filesystem::path(*database) : m_home / "keno.db");
    std::istringstream in(readFile(*environmentValue("KENO_TEST_DSN")));
    std::string text, line;
    while (std::getline(in, line)) {
        std::string key = line.substr(0, line.find('='));
        for (auto &c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (key.find_first_not_of(" \t") != std::string::npos
            && key.substr(key.find_first_not_of(" \t")).rfind("database", 0) == 0)
            line = "Database=" + database.value_or(m_pgDatabase);
        text += line + "\n";
    }
    return text;
}

void TestDatabase::addDatabase(const std::string &dsnFileName, bool withSiteSchema,
                               const std::vector<std::string> &scripts)
{
    std::string text;
    if (m_dialect == core::Dialect::SQLite) {
        const auto file = m_home / (dsnFileName + ".db");
        if (withSiteSchema)
            std::filesystem::copy_file(sqliteTemplate(), file);
        text = sqliteDataSourceText(file);
    } else {
        const std::string database = uniqueDatabaseName();
        pgAdmin("CREATE DATABASE " + database
                + (withSiteSchema ? " TEMPLATE " + *environmentValue("KENO_TEST_PG_TEMPLATE") + kCopyTheTemplatesFiles
                                  : std::string()));
        m_extraPgDatabases.push_back(database);
        text = dataSourceText(database);
    }
    const auto dsnPath = dsnFolder() / dsnFileName;
    writeFile(dsnPath, text);
    const auto connection = core::DatabaseConnection::open(core::resolveDataSource("FILEDSN=" + dsnPath.string()));
    const std::string dialect = m_dialect == core::Dialect::SQLite ? "sqlite" : "postgresql";
    for (const auto &script : scripts)
        for (const auto &statement : splitScript(readFile(std::string(KENO_DATABASE_DIR) + "/" + dialect + "/" + script)))
            connection->execute(statement);
}

void TestDatabase::backUp()
{
    core::closePooledConnections();
    if (m_dialect == core::Dialect::SQLite) {
        const std::filesystem::path backup = m_home / "backup.db";
        std::filesystem::remove(backup);
        exec("vacuum into ?", {backup.string()});
        return;
    }
    const std::string backup = m_pgDatabase + "_backup";
    if (std::find(m_extraPgDatabases.begin(), m_extraPgDatabases.end(), backup) == m_extraPgDatabases.end())
        m_extraPgDatabases.push_back(backup);
    else
        pgAdmin("DROP DATABASE " + backup + " WITH (FORCE)"); // the newer backup replaces it
    pgAdmin("CREATE DATABASE " + backup + " TEMPLATE " + m_pgDatabase + kCopyTheTemplatesFiles);
}

void TestDatabase::restoreBackup()
{
    core::closePooledConnections();
    if (m_dialect == core::Dialect::SQLite) {
        for (const char *left : {"keno.db-wal", "keno.db-shm"})
            std::filesystem::remove(m_home / left);
        std::filesystem::copy_file(m_home / "backup.db", m_home / "keno.db",
                                   std::filesystem::copy_options::overwrite_existing);
        return;
    }
    pgAdmin("DROP DATABASE " + m_pgDatabase + " WITH (FORCE)");
    pgAdmin("CREATE DATABASE " + m_pgDatabase + " TEMPLATE " + m_pgDatabase + "_backup" + kCopyTheTemplatesFiles);
}

long TestDatabase::exec(const std::string &sql, const platform::VariantList &params)
{
    core::Connection connection;
    connection.Open("FILEDSN=" + dsnFile().string());
    return connection.database().execute(sql, params);
}

platform::Recordset TestDatabase::query(const std::string &sql, const platform::VariantList &params)
{
    core::Connection connection;
    connection.Open("FILEDSN=" + dsnFile().string());
    return connection.database().query(sql, params);
}

platform::Variant TestDatabase::scalar(const std::string &sql, const platform::VariantList &params)
{
    const auto rs = query(sql, params);
    if (rs.RecordCount() == 0 || rs.columns().empty())
        return {};
    return rs.field(std::size_t{0});
}

// Below the ephemeral range: a port of that range, free a moment ago, is handed out again to whatever
// asks the system for a port (another test's listener, any outgoing connection), and one connection
// left in TIME_WAIT on it keeps a server from listening there for a minute. Below it the system hands
// out nothing of its own accord, so a port found free stays free until the test uses it.
int freeTcpPort()
{
    int low = 32768;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low;
    std::random_device random;
    for (int attempt = 0; attempt < 200 && low > 20000; ++attempt) {
        const int candidate = 10000 + static_cast<int>(random() % static_cast<unsigned>(low - 10000));
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(candidate));
        const bool free = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        close(fd);
        if (free)
            return candidate;
    }
    // A machine whose ephemeral range starts low: any port the system finds free.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("no socket for a free port");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        close(fd);
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    close(fd);
    return ntohs(address.sin_port);
}

} // namespace testsupport
