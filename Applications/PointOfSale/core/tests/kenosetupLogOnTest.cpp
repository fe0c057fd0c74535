// Sets up a site with the set-up program as an operator would, on an embedded database and on the
// PostgreSQL server the tests were given (KENO_TEST_DSN), and logs on to it at this station with
// the password the program printed.

#include "SetupProgram.h"

#include <core/data/ADOUtility.h>
#include <core/data/ConnectionPool.h>
#include <core/data/DataSource.h>
#include <core/screens/Globals.h>
#include <core/KenoCodes.h>
#include <core/data/DatabaseConnection.h>
#include <core/rules/PrintedDays.h>
#include <core/screens/frmMainMenu.h>
#include <core/modINIRdWr.h>
#include <core/StationAddress.h>

#include <testsupport/Kenohost.h>
#include <testsupport/TestDatabase.h>
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QLineEdit>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using sitetest::runSetup;
using sitetest::SetupRun;

std::optional<std::string> env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void restore(const char *name, const std::optional<std::string> &value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

// The [ODBC] value of key in the test server's data-source file.
std::string serverValue(const std::string &key)
{
    std::ifstream file(*env("KENO_TEST_DSN"));
    for (std::string line; std::getline(file, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return "";
}

// An empty database of its own on the test server, dropped again at the end.
class EmptyPostgreSQLDatabase {
public:
    EmptyPostgreSQLDatabase()
    {
        static std::atomic<int> counter{0};
        m_name = "keno_setup_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        admin("DROP DATABASE IF EXISTS " + m_name);
        admin("CREATE DATABASE " + m_name);
    }
    ~EmptyPostgreSQLDatabase()
    {
        core::closePooledConnections();
        try {
            admin("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
        } catch (const platform::ComError &) {
            // Left for the throwaway cluster to take with it; the test's result stands.
        }
    }
    EmptyPostgreSQLDatabase(const EmptyPostgreSQLDatabase &) = delete;
    EmptyPostgreSQLDatabase &operator=(const EmptyPostgreSQLDatabase &) = delete;

    const std::string &name() const { return m_name; }

    // The test server's data-source file with this database named.
    std::string dataSourceText() const
    {
        std::ifstream file(*env("KENO_TEST_DSN"));
        std::string text;
        for (std::string line; std::getline(file, line);)
            text += (line.rfind("Database=", 0) == 0 ? "Database=" + m_name : line) + "\n";
        return text;
    }

    void exec(const std::string &statement) const
    {
        core::DatabaseConnection::open(core::resolveDataSource(source(m_name)))->execute(statement);
    }

    long long count(const std::string &query) const
    {
        return core::DatabaseConnection::open(core::resolveDataSource(source(m_name)))
            ->query(query)
            .field(std::size_t{0})
            .integer();
    }

private:
    static std::string source(const std::string &database)
    {
        return "FILEDSN=" + fs::absolute(*env("KENO_TEST_DSN")).string() + ";Database=" + database;
    }
    static void admin(const std::string &statement)
    {
        core::DatabaseConnection::open(core::resolveDataSource(source("postgres")))->execute(statement);
    }

    std::string m_name;
};

// A new site's settings give each serial device of a station a port of its own: the master station
// drives them all (its writer form's pole display and keno board, the VCR program, the console's
// keno board and ball blower), and a port one program holds is refused to the next. The keno
// board's two keys name one device, so they may share its port; no other two keys may.
void expectEachDeviceHasAPortOfItsOwn(const std::string &ini)
{
    const struct {
        const char *key;
        const char *device;
    } ports[] = {{"CustomerDisplayPort", "pole display"}, {"VCRPort", "VCR deck"}, {"VexaPort", "keno board"},
                 {"WriterVexaPort", "keno board"},         {"BallBlowerPort", "ball blower"}};
    for (const auto &a : ports) {
        const std::string value = core::ReadIniValue(ini, "General", a.key, "");
        EXPECT_FALSE(value.empty()) << a.key << " is left to the program's default";
        for (const auto &b : ports)
            if (&a != &b && std::string(a.device) != b.device) {
                EXPECT_NE(value, core::ReadIniValue(ini, "General", b.key, "")) << a.key << " and " << b.key;
            }
    }
}

enum class Site { Embedded, PostgreSQLDataSourceFile, PostgreSQLConnectionValues };

struct SiteCase {
    const char *name;
    Site site;
};

void PrintTo(const SiteCase &c, std::ostream *out)
{
    *out << c.name;
}

// A temporary folder for the site, and the station's settings as the test found them.
class KenosetupSite : public ::testing::TestWithParam<SiteCase> {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/keno-setup-site.XXXXXX";
        m_root = mkdtemp(pattern);
        m_home = m_root / "site";
        setenv("XDG_RUNTIME_DIR", m_root.c_str(), 1); // the station's instance lock goes there
        core::resetGlobals();
        core::setEndProgramHandlerForTests([this] { ++m_ends; });
        core::setWriterStationHandler([this] { ++m_writerShown; });
    }
    void TearDown() override
    {
        core::closePooledConnections();
        core::setWriterStationHandler({});
        core::setEndProgramHandlerForTests({});
        core::resetGlobals();
        for (const auto &[name, value] : m_saved)
            restore(name, value);
        fs::remove_all(m_root);
    }

    std::string postgreSQLArguments(const EmptyPostgreSQLDatabase &database, Site site) const
    {
        if (site == Site::PostgreSQLConnectionValues) {
            // The test cluster's certificate comes from a root of its own, beside which its key lies:
            // the site takes that root as its authority, as a site does whose authority made its
            // database server's certificate (kenosetup database-certificate) before the set-up.
            const fs::path root = serverValue("SSLrootcert");
            fs::create_directories(m_home / "tls");
            fs::permissions(m_home, fs::perms::owner_all, fs::perm_options::replace);
            fs::permissions(m_home / "tls", fs::perms::owner_all, fs::perm_options::replace);
            fs::copy_file(root, m_home / "site-ca.pem");
            fs::copy_file(root.parent_path() / "root.key", m_home / "tls" / "site-ca.key");
            for (const fs::path &file : {m_home / "site-ca.pem", m_home / "tls" / "site-ca.key"})
                fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
            return " --server " + serverValue("Servername") + " --port " + serverValue("Port") + " --database "
                + database.name() + " --user " + serverValue("Username");
        }
        const fs::path file = m_root / "given.dsn";
        std::ofstream(file) << database.dataSourceText();
        return " --dsn " + file.string();
    }

    // The station program's start-up and log-on on the site just made.
    void logOn(const std::string &logId, const std::string &password)
    {
        setenv("KENO_HOME", m_home.c_str(), 1);
        unsetenv("KENO_DSN_DIR");
        // The site's server checks the log-on: its kenohost serves on a port of the test's own, and
        // the station shows the master station's certificate kenosetup issued.
        const std::string ini = (m_home / "BallBoard.ini").string();
        core::WriteIniValue(ini, "Components", "Port", std::to_string(testsupport::freeTcpPort()));
        testsupport::Kenohost host;
        ASSERT_TRUE(host.serving);
        platform::ComponentSettings settings;
        settings.siteKey = core::ReadIniValue(ini, "Components", "SiteKey", "");
        settings.certificateAuthorityFile = (m_home / "site-ca.pem").string();
        settings.clientCertificateFile = (m_home / "station.pem").string();
        settings.clientKeyFile = (m_home / "station.key").string();
        platform::setComponentSettings(settings);
        platform::ScriptedUi script;
        core::frmMainMenu form;
        form.Form_Load();
        ASSERT_EQ(script.texts(), std::vector<std::string>{});
        ASSERT_FALSE(core::g_strMTSServer.empty());
        core::g_strMTSServer = host.server(); // the row names the site's usual port
        form.txtId->setText(QString::fromStdString(logId));
        form.txtPassword->setText(QString::fromStdString(password));
        form.cmdEnter_Click();
        EXPECT_EQ(script.texts(), std::vector<std::string>{});
        EXPECT_EQ(m_ends, 0);
        EXPECT_EQ(m_writerShown, 1);
        EXPECT_EQ(core::g_strLogId, logId);
        EXPECT_EQ(core::g_intSecurityLevel, core::kLevelAdministrator);
        platform::setComponentSettings({});
    }

    const std::array<std::pair<const char *, std::optional<std::string>>, 3> m_saved{
        {{"KENO_HOME", env("KENO_HOME")},
         {"KENO_DSN_DIR", env("KENO_DSN_DIR")},
         {"XDG_RUNTIME_DIR", env("XDG_RUNTIME_DIR")}}};
    fs::path m_root;
    fs::path m_home;
    int m_ends = 0;
    int m_writerShown = 0;
};

// The site's settings give each station device a port of its own, and its administrator logs on.
TEST_P(KenosetupSite, ItsAdministratorLogsOnWithThePrintedPassword)
{
    const Site site = GetParam().site;
    std::optional<EmptyPostgreSQLDatabase> database;
    std::string arguments = "--home " + m_home.string() + " --location EAST";
    if (site != Site::Embedded) {
        if (!testsupport::TestDatabase::postgreSQLConfigured())
            GTEST_SKIP() << "KENO_TEST_DSN names no PostgreSQL server";
        database.emplace();
        arguments += postgreSQLArguments(*database, site);
    }
    const SetupRun run = runSetup(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::smatch printed;
    ASSERT_TRUE(std::regex_search(run.output, printed, std::regex("log id ([0-9]+), password ([0-9]{8})")))
        << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("Admin Shell password: [0-9]{8}\n"))) << run.output;
    expectEachDeviceHasAPortOfItsOwn((m_home / "BallBoard.ini").string());
    logOn(printed[1].str(), printed[2].str());
    // A station program serves no server classes itself: the master station's row names the
    // component host of this machine, on the port its settings give the host.
    EXPECT_EQ(core::g_strMTSServer,
              "127.0.0.1:" + core::ReadIniValue((m_home / "BallBoard.ini").string(), "Components", "Port", ""));
    if (database) {
        EXPECT_EQ(database->count("SELECT count(*) FROM keno_writer"), 1);
        EXPECT_EQ(database->count("SELECT count(*) FROM keno_game_config WHERE GameLocation = 'EAST'"), 1);
        // The same games as an embedded site: the station's writer form opens on its default type.
        EXPECT_EQ(database->count("SELECT count(*) FROM keno_terminal_config t JOIN keno_wager_type w ON "
                                  "w.WagerType = t.DefaultKenoType AND w.GameLocation = t.GameLocation WHERE "
                                  "w.WagerType = 'SK' AND w.Active = 'A'"),
                  1);
        EXPECT_EQ(database->count("SELECT count(*) FROM keno_pay_table WHERE GameLocation = 'EAST' AND "
                                  "WagerType = 'SK'"),
                  65);
        EXPECT_FALSE(fs::exists(m_home / "keno.db"));
    }
}

// A second location, added with one command to the site the set-up made: its own rows, numbers the
// first location's are not, an administrator who logs on at its master station with the password
// printed; the name again, or a station address taken, is refused and changes nothing.
TEST_P(KenosetupSite, AddsALocationWhoseAdministratorLogsOnAtItsMasterStation)
{
    const Site site = GetParam().site;
    if (site == Site::PostgreSQLConnectionValues)
        GTEST_SKIP() << "a location is added alike whichever way the PostgreSQL site was named";
    std::optional<EmptyPostgreSQLDatabase> database;
    std::string arguments = "--home " + m_home.string() + " --location A1";
    if (site != Site::Embedded) {
        if (!testsupport::TestDatabase::postgreSQLConfigured())
            GTEST_SKIP() << "KENO_TEST_DSN names no PostgreSQL server";
        database.emplace();
        arguments += postgreSQLArguments(*database, site);
    }
    ASSERT_EQ(runSetup(arguments).exitCode, 0);
    const SetupRun added = runSetup("add-location --home " + m_home.string() + " --station-address 10.0.0.21 A11");
    ASSERT_EQ(added.exitCode, 0) << added.output;
    std::smatch printed;
    ASSERT_TRUE(std::regex_search(added.output, printed, std::regex("log id ([0-9]+), password ([0-9]{8})\n")))
        << added.output;
    EXPECT_EQ(added.output.find("Admin Shell"), std::string::npos) << added.output;

    // The site's data source names its root certificate within the site folder.
    setenv("KENO_HOME", m_home.c_str(), 1);
    const auto rows = [&](const std::string &sql) {
        core::ADOUtility ado;
        ado.DSN("FILEDSN=" + (m_home / "dsn" / "KENO.DSN").string());
        std::string text;
        const platform::Recordset rs = ado.OpenClientRecordSet(sql);
        for (const auto &row : rs.rows()) {
            for (std::size_t i = 0; i < row.size(); ++i)
                text += (i ? "|" : "") + vb::CStr(row[i]);
            text += "\n";
        }
        core::closePooledConnections();
        return text;
    };
    const std::string perLocation =
        rows("SELECT GameLocation, count(*) FROM (SELECT GameLocation FROM keno_game_config UNION ALL SELECT "
             "GameLocation FROM keno_shift UNION ALL SELECT gamelocation FROM KENO_BDRAWPARAM2 UNION ALL SELECT "
             "GameLocation FROM keno_vcr UNION ALL SELECT GameLocation FROM keno_terminal_location) r "
             "GROUP BY GameLocation ORDER BY GameLocation");
    EXPECT_EQ(perLocation, "A1|5\nA11|5\n");
    EXPECT_EQ(rows("SELECT GameLocation, TransLogNum, Shift FROM keno_game_config ORDER BY GameLocation"),
              "A1|1|1\nA11|1|1\n");
    EXPECT_EQ(rows("SELECT GameLocation, IPAddress, TerminalType FROM keno_terminal_config ORDER BY TerminalNum"),
              "A1|" + core::stationAddress() + "|M\nA11|10.0.0.21|M\n");
    EXPECT_EQ(rows("SELECT count(DISTINCT TerminalNum), count(*) FROM keno_terminal_config"), "2|2\n");
    EXPECT_EQ(rows("SELECT GameLocation FROM keno_writer WHERE LogId = " + printed[1].str()), "A11\n");
    EXPECT_EQ(rows("SELECT count(*) FROM keno_pay_table WHERE GameLocation = 'A11'"), "65\n");

    const std::string before = rows("SELECT count(*) FROM keno_writer") + rows("SELECT count(*) FROM keno_game_config");
    // A day's file of location B2 as a version before the parted names left it: B's day 21.
    std::ofstream(m_home / "translog" / "B21.txt") << "a line\r\n";
    const struct {
        const char *arguments;
        const char *reason;
        int exitCode;
    } refusals[] = {
        {"--station-address 10.0.0.22 A11", "the location A11 is already set up at this site", 1},
        {"--station-address 10.0.0.22 a11", "the location A11 is already set up at this site", 1},
        {"--station-address 10.0.0.21 C3", "the address 10.0.0.21 is already station", 1},
        {"--station-address 10.0.0.22 B", "B21.txt stands, and a day of location B would be written to it", 1},
        {"--station-address 10.0.0.22 B2", "B21.txt stands, and a day of location B2 would be written to it", 1},
        {"--station-address 10.0.0.22 -x", "unknown option '-x'", 2},
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.arguments);
        const SetupRun run = runSetup("add-location --home " + m_home.string() + " " + refusal.arguments);
        EXPECT_EQ(run.exitCode, refusal.exitCode) << run.output;
        EXPECT_NE(run.output.find(refusal.reason), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("password"), std::string::npos) << run.output;
    }
    EXPECT_EQ(rows("SELECT count(*) FROM keno_writer") + rows("SELECT count(*) FROM keno_game_config"), before);

    // At its master station the new administrator logs on to the new location. The station shows a
    // certificate of its own: the server checks the log-on only for the location of that station.
    std::string station = rows("SELECT max(TerminalNum) FROM keno_terminal_config");
    station.pop_back();
    const SetupRun issued = runSetup("station-certificate --home " + m_home.string() + " --station " + station);
    std::smatch files;
    ASSERT_TRUE(std::regex_search(issued.output, files, std::regex("certificate and key are (\\S+) and (\\S+)\\.")))
        << issued.output;
    fs::copy_file(files[1].str(), m_home / "station.pem", fs::copy_options::overwrite_existing);
    fs::copy_file(files[2].str(), m_home / "station.key", fs::copy_options::overwrite_existing);
    core::WriteIniValue((m_home / "BallBoard.ini").string(), "General", "StationAddress", "10.0.0.21");
    logOn(printed[1].str(), printed[2].str());
    EXPECT_EQ(core::g_strGameLocation, "A11");
}

// Locations added at the same moment are each added, the later waiting for the earlier to finish,
// and numbered apart.
TEST_P(KenosetupSite, LocationsAddedAtOnceAreEachAdded)
{
    const Site site = GetParam().site;
    if (site == Site::PostgreSQLConnectionValues)
        GTEST_SKIP() << "a location is added alike whichever way the PostgreSQL site was named";
    std::optional<EmptyPostgreSQLDatabase> database;
    std::string arguments = "--home " + m_home.string();
    if (site != Site::Embedded) {
        if (!testsupport::TestDatabase::postgreSQLConfigured())
            GTEST_SKIP() << "KENO_TEST_DSN names no PostgreSQL server";
        database.emplace();
        arguments += postgreSQLArguments(*database, site);
    }
    ASSERT_EQ(runSetup(arguments).exitCode, 0);
    std::vector<std::future<SetupRun>> runs;
    for (const char *added : {"10.0.0.31 EAST", "10.0.0.32 WEST", "10.0.0.33 NORTH"})
        runs.push_back(std::async(std::launch::async, [&, added] {
            return runSetup("add-location --home " + m_home.string() + " --station-address " + added);
        }));
    for (auto &run : runs) {
        const SetupRun done = run.get();
        EXPECT_EQ(done.exitCode, 0) << done.output;
    }
    setenv("KENO_HOME", m_home.c_str(), 1);
    core::ADOUtility ado;
    ado.DSN("FILEDSN=" + (m_home / "dsn" / "KENO.DSN").string());
    const platform::Recordset rows = ado.OpenClientRecordSet(
        "SELECT count(*), count(DISTINCT GameLocation), count(DISTINCT TerminalNum) FROM keno_terminal_config");
    EXPECT_EQ(vb::CStr(rows.field(std::size_t{0})) + "|" + vb::CStr(rows.field(std::size_t{1})) + "|"
                  + vb::CStr(rows.field(std::size_t{2})),
              "4|4|4");
    core::closePooledConnections();
}

// The restore command on a site the set-up made, as the technician runs it after bringing the
// database back from a backup: the day's files show a sale and a save the database never held, so
// it moves the numbering past them, notes the restore, lists for the manager what was lost, and run
// again changes nothing. What it cannot do is refused with the reason and nothing changed.
TEST_P(KenosetupSite, RestoredMovesTheDatabasePastTheDaysFilesAndListsWhatItLost)
{
    const Site site = GetParam().site;
    if (site == Site::PostgreSQLConnectionValues)
        GTEST_SKIP() << "a site is restored alike whichever way the PostgreSQL site was named";
    std::optional<EmptyPostgreSQLDatabase> database;
    std::string arguments = "--home " + m_home.string() + " --location A1";
    if (site != Site::Embedded) {
        if (!testsupport::TestDatabase::postgreSQLConfigured())
            GTEST_SKIP() << "KENO_TEST_DSN names no PostgreSQL server";
        database.emplace();
        arguments += postgreSQLArguments(*database, site);
    }
    ASSERT_EQ(runSetup(arguments).exitCode, 0);
    setenv("KENO_HOME", m_home.c_str(), 1);
    const auto siteDatabase = [&] {
        return core::DatabaseConnection::open(
            core::resolveDataSource("FILEDSN=" + (m_home / "dsn" / "KENO.DSN").string()));
    };
    const auto rows = [&](const std::string &sql) {
        std::string text;
        const platform::Recordset found = siteDatabase()->query(sql);
        for (const auto &row : found.rows()) {
            for (std::size_t i = 0; i < row.size(); ++i)
                text += (i ? "|" : "") + vb::CStr(row[i]);
            text += "\n";
        }
        return text;
    };
    const std::string command = "restored --home " + m_home.string();
    const SetupRun untouched = runSetup(command);
    EXPECT_EQ(untouched.exitCode, 0) << untouched.output;
    EXPECT_EQ(untouched.output,
              "Location A1: the database holds everything its day's files show; nothing was changed.\n");

    // The morning as the log printer wrote it: ticket 7 sold and saved ticket 3, which the database
    // brought back from the backup never held.
    const std::string dayFile = core::dayFilePath((m_home / "translog").string() + "/", "A1", 1);
    const auto line = [](const char *code, const char *ticket, const char *amount) {
        char text[160];
        std::snprintf(text, sizeof text, "%4s %3s   %9s %4s %6s %6s%13s %14s\n\r\r\n", "12", code, "12:00:00", "5",
                      "10", "1", amount, ticket);
        return "Term TCode Time       LogId  Game# NumOfGames   Amount Ticket Number\n\r\r\n" + std::string(text);
    };
    std::ofstream(dayFile, std::ios::binary) << line("CT", "7", "$2.00") << line("ST", "3", "");
    const std::string morning = rows("select count(*) from keno_parent") + rows("select count(*) from keno_ticket_number_block");

    siteDatabase()->execute("alter table keno_ticket_number_block rename to keno_blocks_aside");
    const struct {
        std::string arguments;
        const char *reason;
        int exitCode;
    } refusals[] = {
        {"restored", "kenosetup: restored --home DIR", 2},
        {command + " --location A1", "kenosetup: restored --home DIR", 2},
        {command + " -x", "unknown option '-x'", 2},
        {"restored --home " + (m_root / "elsewhere").string(), "no keno site is set up in", 1},
        {command, "The site database has no table keno_ticket_number_block: start kenohost once", 1},
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.arguments);
        const SetupRun run = runSetup(refusal.arguments);
        EXPECT_EQ(run.exitCode, refusal.exitCode) << run.output;
        EXPECT_NE(run.output.find(refusal.reason), std::string::npos) << run.output;
    }
    siteDatabase()->execute("alter table keno_blocks_aside rename to keno_ticket_number_block");
    EXPECT_EQ(rows("select count(*) from keno_database_restore"), "0\n");
    EXPECT_EQ(rows("select count(*) from keno_parent") + rows("select count(*) from keno_ticket_number_block"), morning);

    const SetupRun run = runSetup(command);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output,
              "Location A1: the database was older than its day's files and is moved past them. For the manager to "
              "settle:\n"
              "  The ticket numbers 1 to 7 may have been printed before the restore; the next ticket is numbered 8.\n"
              "  The saved ticket numbers 1 to 3 may have been printed before the restore; the next saved ticket is "
              "numbered 4.\n"
              "  Ticket 7 was sold at 12:00:00 (day 1) for $2.00 and is not on file: settle its paper by hand.\n"
              "  Saved ticket 3 was saved at 12:00:00 (day 1) and is not on file.\n");
    EXPECT_EQ(rows("select NumberedTable, FirstNumber, Numbers from keno_ticket_number_block order by 1"),
              "keno_parent|1|7\nkeno_parent_saved|1|3\n");
    EXPECT_EQ(rows("select GameLocation, FromDay, ToDay, substr(NotedBy, 1, 18) from keno_database_restore"),
              "A1|1|1|kenosetup restored\n");
    std::ifstream written(dayFile, std::ios::binary);
    const std::string noted((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_NE(noted.find(core::kRestoreNote), std::string::npos) << noted;

    const SetupRun again = runSetup(command);
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(again.output, untouched.output);
    EXPECT_EQ(rows("select count(*) from keno_database_restore"), "1\n");
    std::ifstream rewritten(dayFile, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(rewritten)), std::istreambuf_iterator<char>()), noted);
    core::closePooledConnections();
}

INSTANTIATE_TEST_SUITE_P(, KenosetupSite,
                         testing::Values(SiteCase{"Embedded", Site::Embedded},
                                         SiteCase{"PostgreSQLDataSourceFile", Site::PostgreSQLDataSourceFile},
                                         SiteCase{"PostgreSQLConnectionValues", Site::PostgreSQLConnectionValues}),
                         [](const testing::TestParamInfo<SiteCase> &info) { return std::string(info.param.name); });

// A database that is not empty is refused before anything is made: no site folder, no table, no row.
TEST(KenosetupPostgreSQL, RefusesADatabaseThatIsNotEmptyAndChangesNothing)
{
    if (!testsupport::TestDatabase::postgreSQLConfigured())
        GTEST_SKIP() << "KENO_TEST_DSN names no PostgreSQL server";
    char pattern[] = "/tmp/keno-setup-site.XXXXXX";
    const fs::path root = mkdtemp(pattern);
    const struct {
        const char *arrange;
        const char *expected;
        long long tables;
    } cases[] = {
        {"", "already holds a keno site", 0},
        {"CREATE TABLE visitors (name text)", "is not empty", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        const EmptyPostgreSQLDatabase database;
        const std::string given = (root / "given.dsn").string();
        std::ofstream(given) << database.dataSourceText();
        if (*c.arrange)
            database.exec(c.arrange);
        else
            ASSERT_EQ(runSetup("--home " + (root / "first").string() + " --dsn " + given).exitCode, 0);
        const long long tables =
            database.count("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()");
        const long long writers = *c.arrange ? 0 : database.count("SELECT count(*) FROM keno_writer");

        const SetupRun run = runSetup("--home " + (root / "second").string() + " --dsn " + given);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("password"), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(root / "second"));
        EXPECT_EQ(database.count("SELECT count(*) FROM information_schema.tables WHERE table_schema = "
                                 "current_schema()"),
                  tables);
        if (!*c.arrange) {
            EXPECT_EQ(database.count("SELECT count(*) FROM keno_writer"), writers);
        }
        fs::remove_all(root / "first");
    }
    fs::remove_all(root);
}

// The role a station's data source names, for each kind of station the set-up wrote one for: it
// reads no password hash, and changes no ticket, payment, drawer move, kept call or account, nor
// puts a draw under a game other than the master's next (each refusal leaving the table as it
// stood), while what the station still writes itself goes through.
TEST(KenosetupStationRoles, AStationsRoleReadsNoPasswordHashAndChangesNoMoneyNorAccount)
{
    if (!testsupport::TestDatabase::postgreSQLConfigured())
        GTEST_SKIP() << "KENO_TEST_DSN names no PostgreSQL server";
    char pattern[] = "/tmp/keno-setup-roles.XXXXXX";
    const fs::path root = mkdtemp(pattern);
    const fs::path home = root / "site";
    const EmptyPostgreSQLDatabase database;
    const std::string given = (root / "given.dsn").string();
    std::ofstream(given) << database.dataSourceText();
    const SetupRun run = runSetup("--home " + home.string() + " --dsn " + given);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // What kenohost would have written: a ticket of a drawn game, its way, its sale, a kept call.
    database.exec("INSERT INTO keno_parent (TerminalNum, GameLocation, status, prevstatus, LastGameCalculated) "
                  "VALUES (2, 'MAIN', 'W', NULL, 7)");
    database.exec("INSERT INTO keno_child (TerminalNum, SeqNumber, GameLocation, ValueOfTicket, PrevValueOfTicket, "
                  "LastGameCalculated) VALUES (2, 1, 'MAIN', 80, 0, 7)");
    database.exec("INSERT INTO keno_trans_log (TerminalNum, SeqNumber, Trans_Type, GameLocation, amount) "
                  "VALUES (2, 1, 'CT', 'MAIN', 2)");
    database.exec("INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, absGameNumber) "
                  "VALUES (1, 'VG', 'MAIN', 7)");
    database.exec("INSERT INTO keno_call_outcome (CallId, Answer, T_stamp) VALUES ('c1', '0', '2026-12-16 10:00:00')");
    // The day's wagers rolled up, as kenohost rebuilds them for the reports and the drawer settlement.
    database.exec("INSERT INTO Keno_RolledUp_DailyWagers (WagerType, NumOfNums, sales, wins, netsales, GameLocation, "
                  "PercentOfSales) VALUES ('RG', 3, 2, 0, 2, 'MAIN', 100)");
    database.exec("INSERT INTO keno_ExpectedReturn (WagerType, NumofSpotsPlayed, GameLocation, ExpectedReturn) "
                  "VALUES ('RG', 3, 'MAIN', 1.5)");
    database.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, TerminalNum, GameLocation, GameStatus) "
                  "VALUES (7, 7, 1, 'MAIN', 'V')");
    // The game's big win as the calculation kept it, and the last ball frequency run's counts.
    database.exec("INSERT INTO keno_big_wins (GameNumber, TerminalNum, seqnumber, WinAmount, GameLocation) "
                  "VALUES (7, 2, 1, 1950, 'MAIN')");
    database.exec("INSERT INTO keno_ball_frequency (ball_number, ball_count) VALUES (81, 10)");
    // The engine state of a location's draw, as kenohost writes it for the master station.
    database.exec("INSERT INTO KENO_BDRAWPARAM2 (gamelocation, strGameLocation, fEdit, fReset, fGameExists, fOpenGame, "
                  "intBallCount, strBallDrawString, intSelected, intBallFound, intGameNumber, intTerminalNum, strLogId, "
                  "intMinGameTime, intAutoStart, intAutoClose, intAutoBoardClear, intGameRange, intNumGames, "
                  "MaxBallsDrawn, StartTime, gamestatus) VALUES ('WEST', 'WEST', 0, 0, 0, 0, 2, '1,2,', 0, 0, 9, 1, "
                  "'7', 0, 0, 0, 0, 999, 0, 20, NULL, 0)");

    const char *const unread[] = {"SELECT password FROM keno_writer", "SELECT * FROM keno_writer",
                                  "SELECT * FROM keno_call_outcome"};
    // Rows a station sees of a table it reads: the Admin Shell's hash is kenohost's alone, the rest
    // of KENO_CTRL as the owner sees it.
    const struct {
        const char *query;
        long long rows;
    } seen[] = {
        {"SELECT count(*) FROM KENO_CTRL WHERE Name = 'PASSWORD'", 0},
        {"SELECT count(*) FROM KENO_CTRL WHERE Value LIKE '%argon2%'", 0},
        {"SELECT count(*) FROM KENO_CTRL WHERE Name = 'DEPLOY'", 1},
    };
    ASSERT_EQ(database.count("SELECT count(*) FROM KENO_CTRL WHERE Name = 'PASSWORD' AND Value LIKE '%argon2%'"), 1);
    const char *const refused[] = {
        "INSERT INTO keno_writer (password, UserName, SecurityLevel, Active, GameLocation) "
        "VALUES ('x', 'EVE', 400, 'A', 'MAIN')",
        "UPDATE keno_writer SET SecurityLevel = 400",
        "UPDATE keno_writer SET password = 'x'",
        "DELETE FROM keno_writer",
        "INSERT INTO keno_parent (TerminalNum, GameLocation) VALUES (2, 'MAIN')",
        "UPDATE keno_parent SET status = 'P'",
        // An edit's taking back of a verified game's calculation, as the master's engine asks kenohost for it.
        "UPDATE keno_parent SET status = prevstatus WHERE status <> 'P'",
        "UPDATE keno_child SET ValueOfTicket = PrevValueOfTicket, RolloverValue = PrevRolloverValue",
        "UPDATE keno_trans_log SET Trans_Type = 'EV' WHERE Trans_Type = 'VG'",
        "INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, amount) VALUES (1, 'RP', 'MAIN', -80)",
        "INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, absGameNumber) VALUES (1, 'EG', 'MAIN', 7)",
        "DELETE FROM keno_parent",
        "INSERT INTO keno_child (TerminalNum, SeqNumber, GameLocation, ValueOfTicket) VALUES (2, 9, 'MAIN', 900)",
        "UPDATE keno_child SET ValueOfTicket = 1950",
        "DELETE FROM keno_child",
        "INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, amount) VALUES (2, 'PT', 'MAIN', -80)",
        "INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, amount) VALUES (2, 'FO', 'MAIN', -700)",
        "INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, amount) VALUES (2, 'LI', 'MAIN', 5)",
        "UPDATE keno_trans_log SET amount = 0",
        "UPDATE keno_trans_log SET Trans_Type = 'VT'",
        "DELETE FROM keno_trans_log",
        "INSERT INTO keno_archived_trans (Trans_Type, GameLocation, amount) VALUES ('CT', 'MAIN', 2)",
        "INSERT INTO keno_call_outcome (CallId, Answer, T_stamp) VALUES ('c2', '0', '2026-12-16 10:00:01')",
        "UPDATE keno_call_outcome SET Answer = '1'",
        "DELETE FROM keno_call_outcome",
        "UPDATE KENO_CTRL SET Value = 'x' WHERE Name = 'PASSWORD'",
        // What the boards show the players: kenohost writes it under the console's manager.
        "INSERT INTO keno_Images (ID, GroupID, Image, Description) VALUES ('logo', 'G1', '\\x00ff', 'x')",
        "UPDATE keno_Images SET Description = 'x'",
        "INSERT INTO keno_Marquee (MarqueeID, Value, Active, Location) VALUES (6, 'x', 'TRUE', 'Lobby')",
        "UPDATE keno_Marquee SET Value = 'x', Active = 'TRUE'",
        "INSERT INTO Ball_BoardProperties (ScrollFont, Active) VALUES ('Arial', 'ACTIVE')",
        "UPDATE Ball_BoardProperties SET Active = 'NO'",
        "UPDATE KENO_CTRL SET Value = 'TRUE', Date = '2026-12-16 10:00:00' WHERE Name = 'DEPLOY'",
        "UPDATE keno_game_config SET ShutdownGame = 'Y'",
        "UPDATE keno_pay_table SET PayoutPerUOM = PayoutPerUOM * 10",
        "DELETE FROM keno_wager_type",
        "UPDATE keno_terminal_config SET Active = 'N'",
        "INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation) VALUES (2, 'NW', 'MAIN')",
        // The log-on's rows and which station a writer is logged on at: kenohost writes them.
        "UPDATE keno_writer SET TerminalNum = 2",
        "INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, logid) VALUES (2, 'LI', 'MAIN', 1)",
        "INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, logid) VALUES (2, 'LG', 'MAIN', 1)",
        "INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, logid) VALUES (2, 'LF', 'MAIN', 1)",
        "INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, logid) VALUES (2, 'LO', 'MAIN', 1)",
        "INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, logid) VALUES (2, 'PC', 'MAIN', 1)",
        "INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, logid) VALUES (2, 'DR', 'MAIN', 1)",
        // The day's sales, wins and net the reports and the drawer settlement print: kenohost rebuilds them.
        "INSERT INTO Keno_RolledUp_DailyWagers (WagerType, NumOfNums, sales, wins, netsales, GameLocation, "
        "PercentOfSales) VALUES ('RG', 4, 900, 0, 900, 'MAIN', 100)",
        "UPDATE Keno_RolledUp_DailyWagers SET sales = 0, netsales = 0",
        "DELETE FROM Keno_RolledUp_DailyWagers",
        "INSERT INTO keno_ExpectedReturn (WagerType, NumofSpotsPlayed, GameLocation, ExpectedReturn) "
        "VALUES ('RG', 4, 'MAIN', 9)",
        "UPDATE keno_ExpectedReturn SET ExpectedReturn = 9",
        "DELETE FROM keno_ExpectedReturn",
        // The console's reset of the location's draws: kenohost writes it.
        "DELETE FROM keno_ball_draw",
        // The big wins the calculation keeps, the ball frequency report's table and the master's VCR
        // flags: kenohost writes them.
        "INSERT INTO keno_big_wins (GameNumber, TerminalNum, seqnumber, WinAmount, GameLocation) "
        "VALUES (7, 2, 2, 900, 'MAIN')",
        "DELETE FROM keno_big_wins",
        "INSERT INTO keno_ball_frequency (ball_number, ball_count) VALUES (7, 999)",
        "DELETE FROM keno_ball_frequency",
        "UPDATE keno_vcr SET VCRShouldBeOn = 'Y', VCRIsOn = 'Y'",
        // The master's games, their draws, their log rows and the engine state: kenohost writes them.
        "INSERT INTO keno_ball_draw (GameNumber, absGameNumber, TerminalNum, GameLocation, GameStatus) "
        "VALUES (8, 8, 1, 'MAIN', 'O')",
        "UPDATE keno_ball_draw SET BallDrawString = '01,02,03', GameStatus = 'C'",
        "UPDATE keno_ball_draw SET t_stamp_finish = '2026-12-16 10:00:00'",
        "INSERT INTO keno_ball_draw_hist (GameNumber, absGameNumber, TerminalNum, GameLocation) "
        "VALUES (7, 7, 1, 'MAIN')",
        "UPDATE KENO_BDRAWPARAM2 SET intGameNumber = 7, intBallCount = 0",
        "INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation) VALUES (1, 'CG', 'MAIN')",
        "INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, absGameNumber) VALUES (1, 'OG', 'MAIN', 8)",
        "INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, absGameNumber, notes) "
        "VALUES (1, 'NR', 'MAIN', 7, 'Ball Position = 1 Ball Number = 80')",
        "INSERT INTO keno_trans_log (TerminalNum, Trans_Type, GameLocation, absGameNumber) VALUES (1, 'EB', 'MAIN', 7)",
        "CREATE TABLE keno_visitors (name text)",
    };
    // Each table as the owner sees it, in one statement on one connection, so that a statement that
    // fails and one that changes no row are both seen to leave it as it stood.
    const auto owner = core::DatabaseConnection::open(core::resolveDataSource("FILEDSN=" + given));
    std::string fingerprint = "SELECT (SELECT count(*) FROM pg_tables WHERE schemaname = current_schema())::text";
    for (const char *table : {"keno_writer", "keno_parent", "keno_child", "keno_trans_log", "keno_archived_trans",
                              "keno_call_outcome", "KENO_CTRL", "keno_game_config", "keno_pay_table",
                              "keno_wager_type", "keno_terminal_config", "Keno_RolledUp_DailyWagers",
                              "keno_ExpectedReturn", "keno_Images", "keno_Marquee", "Ball_BoardProperties",
                              "keno_ball_draw", "keno_big_wins", "keno_ball_frequency", "keno_vcr",
                              "keno_ball_draw_hist", "KENO_BDRAWPARAM2"})
        fingerprint += std::string(" || ' ' || (SELECT count(*) || ':' || coalesce(sum(hashtext(t::text)), 0) FROM ")
            + table + " t)";
    const auto tables = [&] { return owner->query(fingerprint).field(std::size_t{0}).text(); };
    // A game put under the location with a draw of the station's choosing.
    const char *const drawRowOfItsOwn = "INSERT INTO keno_ball_draw (GameNumber, absGameNumber, TerminalNum, "
                                        "GameLocation, BallDrawString, GameStatus) VALUES (9, 9, 12, 'MAIN', "
                                        "'01020304050607080910111213141516171819', 'O')";
    const struct {
        const char *kind;
        std::vector<const char *> allowed; // each changes at most the rows it names
        std::vector<const char *> refusedToTheKind; // besides those refused to every kind
    } kinds[] = {
        {"writer",
         {"SELECT LogId, UserName, SecurityLevel, TerminalNum FROM keno_writer",
          "SELECT count(*) FROM keno_parent", "SELECT count(*) FROM keno_trans_log"},
         {drawRowOfItsOwn}},
        {"master", {"SELECT LogId, UserName FROM keno_writer", "SELECT count(*) FROM KENO_BDRAWPARAM2"}, {}},
        {"board",
         {"SELECT count(*) FROM keno_ball_draw",
          "INSERT INTO KENO_SENT_DATA (TerminalLocation, Action, Data, ActionTime) VALUES ('B', 'SHOWN', '1', 'now')"},
         {drawRowOfItsOwn}},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        const fs::path source = home / "dsn" / "stations" / k.kind / "KENO.DSN";
        ASSERT_TRUE(fs::exists(source)) << run.output;
        EXPECT_EQ(fs::status(source).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        std::ifstream file(source);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("\nUsername=" + database.name() + "_" + k.kind + "\n"), std::string::npos) << text;
        EXPECT_TRUE(std::regex_search(text, std::regex("\nPassword=[0-9a-f]{48}\n"))) << "no password of its own";
        EXPECT_EQ(run.output.find(text.substr(text.find("Password="))), std::string::npos) << "its password shown";
        const auto station = core::DatabaseConnection::open(core::resolveDataSource("FILEDSN=" + source.string()));
        for (const char *statement : k.allowed) {
            SCOPED_TRACE(statement);
            EXPECT_NO_THROW(station->execute(statement));
        }
        for (const char *statement : unread) {
            SCOPED_TRACE(statement);
            EXPECT_THROW((void)station->query(statement), platform::ComError);
        }
        for (const auto &read : seen) {
            SCOPED_TRACE(read.query);
            EXPECT_EQ(station->query(read.query).field(std::size_t{0}).integer(), read.rows);
        }
        const std::string before = tables();
        std::vector<const char *> refusedHere(std::begin(refused), std::end(refused));
        refusedHere.insert(refusedHere.end(), k.refusedToTheKind.begin(), k.refusedToTheKind.end());
        for (const char *statement : refusedHere) {
            SCOPED_TRACE(statement);
            try {
                station->execute(statement);
            } catch (const platform::ComError &) {
                // Refused by the server: what is checked is that nothing changed.
            }
            EXPECT_EQ(tables(), before);
        }
    }
    core::closePooledConnections();
    fs::remove_all(root);
}

// A site set up before the stations had roles gets them, and their data sources, from station-roles,
// as its upgrade says; run again it changes nothing and keeps each password. A role of a station's
// name that may do more than a station is refused, changing nothing; an embedded site has none.
TEST(KenosetupStationRoles, StationRolesGivesASiteItsRolesOnceAndRefusesAMightyOne)
{
    if (!testsupport::TestDatabase::postgreSQLConfigured())
        GTEST_SKIP() << "KENO_TEST_DSN names no PostgreSQL server";
    char pattern[] = "/tmp/keno-setup-roles.XXXXXX";
    const fs::path root = mkdtemp(pattern);
    const fs::path home = root / "site";
    const EmptyPostgreSQLDatabase database;
    const std::string given = (root / "given.dsn").string();
    std::ofstream(given) << database.dataSourceText();
    ASSERT_EQ(runSetup("--home " + home.string() + " --dsn " + given).exitCode, 0);
    const auto text = [](const fs::path &path) {
        std::ifstream file(path);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    const auto roles = [&] {
        return database.count("SELECT count(*) FROM pg_roles WHERE rolname LIKE '" + database.name() + "\\_%'");
    };
    // As a site of the version before: no station role, no row rule, no data source of a station.
    for (const char *kind : {"writer", "master", "board"}) {
        database.exec("DROP OWNED BY " + database.name() + "_" + kind);
        database.exec("DROP ROLE " + database.name() + "_" + kind);
    }
    fs::remove_all(home / "dsn" / "stations");
    ASSERT_EQ(roles(), 0);
    // The check names each missing role with what makes it, and exits non-zero until it is made.
    SetupRun check = runSetup("check --home " + home.string());
    EXPECT_EQ(check.exitCode, 3) << check.output;
    EXPECT_NE(check.output.find("the writer stations' database role " + database.name() + "_writer is missing: they "
                                "log on with the site's account, which may do everything: kenosetup station-roles "
                                "--home " + home.string()),
              std::string::npos)
        << check.output;
    EXPECT_NE(check.output.find("lacks 4 things"), std::string::npos) << check.output; // three roles, the row rules

    SetupRun run = runSetup("station-roles --home " + home.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("NOTICE"), std::string::npos) << run.output;
    EXPECT_EQ(roles(), 3);
    check = runSetup("check --home " + home.string());
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const fs::path writerSource = home / "dsn" / "stations" / "writer" / "KENO.DSN";
    EXPECT_NE(run.output.find(writerSource.string()), std::string::npos) << run.output;
    const std::string written = text(writerSource);
    EXPECT_NE(written.find("Username=" + database.name() + "_writer\n"), std::string::npos) << written;
    const auto writer = core::DatabaseConnection::open(core::resolveDataSource("FILEDSN=" + writerSource.string()));
    EXPECT_NO_THROW(writer->execute("SELECT LogId FROM keno_writer"));
    EXPECT_THROW(writer->execute("SELECT password FROM keno_writer"), platform::ComError);

    run = runSetup("station-roles --home " + home.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("stand as they were"), std::string::npos) << run.output;
    EXPECT_EQ(text(writerSource), written);
    EXPECT_EQ(roles(), 3);

    // An earlier version's row rules: one letting the writer log anything, and a table whose rows it
    // held back that no rule names now. The lists are the whole of it, as with the grants.
    const std::string writerRole = database.name() + "_writer";
    database.exec("CREATE POLICY keno_station_audit_rows ON keno_trans_log FOR INSERT TO " + writerRole +
                  " WITH CHECK (true)");
    database.exec("ALTER TABLE keno_pay_table ENABLE ROW LEVEL SECURITY");
    database.exec("CREATE POLICY keno_station_pay_rows ON keno_pay_table FOR SELECT TO " + writerRole +
                  " USING (false)");
    database.exec("GRANT INSERT ON keno_trans_log TO " + writerRole);
    database.exec("REVOKE SELECT ON keno_game_config FROM " + writerRole);
    check = runSetup("check --home " + home.string());
    EXPECT_EQ(check.exitCode, 3) << check.output;
    for (const std::string &said :
         {"the writer stations' database role " + writerRole + " does not hold this version's rights: it lacks "
          "SELECT on keno_game_config; it holds INSERT on keno_trans_log, which this version gives no writer "
          "station: kenosetup station-roles --home " + home.string() + ".",
          std::string("keno_station_audit_rows on keno_trans_log left from an earlier version"),
          std::string("row-level security left on keno_pay_table")})
        EXPECT_NE(check.output.find(said), std::string::npos) << said << "\n" << check.output;
    run = runSetup("station-roles --home " + home.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(database.count("SELECT count(*) FROM pg_policies WHERE policyname IN "
                             "('keno_station_audit_rows', 'keno_station_pay_rows')"),
              0);
    EXPECT_EQ(database.count("SELECT count(*) FROM pg_class WHERE relname = 'keno_pay_table' AND relrowsecurity"), 0);
    EXPECT_GT(database.count("SELECT count(*) FROM pg_policies WHERE tablename = 'keno_ctrl'"), 0);
    EXPECT_EQ(runSetup("check --home " + home.string()).exitCode, 0);

    // A role of the board's name that is a superuser would give every board the server whole.
    database.exec("DROP OWNED BY " + database.name() + "_board");
    database.exec("DROP ROLE " + database.name() + "_board");
    fs::remove(home / "dsn" / "stations" / "board" / "KENO.DSN");
    database.exec("CREATE ROLE " + database.name() + "_board SUPERUSER");
    run = runSetup("station-roles --home " + home.string());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("may do more than a station may"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(home / "dsn" / "stations" / "board" / "KENO.DSN"));
    database.exec("DROP ROLE " + database.name() + "_board");

    const fs::path embedded = root / "embedded";
    ASSERT_EQ(runSetup("--home " + embedded.string()).exitCode, 0);
    run = runSetup("station-roles --home " + embedded.string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("no database roles"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(embedded / "dsn" / "stations"));
    core::closePooledConnections();
    fs::remove_all(root);
}

// The site's account needs the right to make roles only while station roles are made: kenohost says
// at its start, once, when its account holds it, and station-roles, run without it, does what needs
// no new role nor password, and otherwise says how to give it for that run, changing nothing.
TEST(KenosetupStationRoles, TheHostWarnsOfAnAccountThatMayMakeRolesAndStationRolesSaysWhenItNeedsIt)
{
    if (!testsupport::TestDatabase::postgreSQLConfigured())
        GTEST_SKIP() << "KENO_TEST_DSN names no PostgreSQL server";
    char pattern[] = "/tmp/keno-setup-roles.XXXXXX";
    const fs::path root = mkdtemp(pattern);
    const fs::path home = root / "site";
    const EmptyPostgreSQLDatabase database;
    // A site's account as the site guide makes it: no superuser, the database's owner, CREATEROLE.
    const std::string account = database.name() + "_site";
    database.exec("CREATE ROLE " + account + " LOGIN CREATEROLE");
    database.exec("ALTER DATABASE " + database.name() + " OWNER TO " + account);
    const std::string given = (root / "given.dsn").string();
    std::ofstream(given) << std::regex_replace(database.dataSourceText(), std::regex("\nUsername=[^\n]*\n"),
                                               "\nUsername=" + account + "\n");
    SetupRun run = runSetup("--home " + home.string() + " --dsn " + given);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto savedHome = testsupport::environmentValue("KENO_HOME");
    const auto savedDsnDir = testsupport::environmentValue("KENO_DSN_DIR");
    setenv("KENO_HOME", home.c_str(), 1);
    unsetenv("KENO_DSN_DIR");
    const std::string ini = (home / "BallBoard.ini").string();
    const std::string warning = "the site's database account " + account + " may make database roles (CREATEROLE)";
    const auto hostSays = [&] {
        core::WriteIniValue(ini, "Components", "Port", std::to_string(testsupport::freeTcpPort()));
        testsupport::Kenohost host;
        EXPECT_TRUE(host.serving) << host.output();
        EXPECT_EQ(host.terminate(), 0);
        return host.output();
    };
    std::string output = hostSays();
    const auto told = output.find(warning);
    EXPECT_NE(told, std::string::npos) << output;
    EXPECT_EQ(output.find(warning, told + 1), std::string::npos) << "told more than once: " << output;
    EXPECT_NE(output.find("ALTER ROLE " + account + " NOCREATEROLE"), std::string::npos) << output;

    database.exec("ALTER ROLE " + account + " NOCREATEROLE");
    output = hostSays();
    EXPECT_EQ(output.find("may make database roles"), std::string::npos) << output;

    // Every role and its data source stand: their rights are given anew without the right.
    run = runSetup("station-roles --home " + home.string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("stand as they were"), std::string::npos) << run.output;

    // A kind's data source lost: its role's new password needs the right, and nothing is changed.
    const fs::path writerSource = home / "dsn" / "stations" / "writer" / "KENO.DSN";
    fs::remove(writerSource);
    run = runSetup("station-roles --home " + home.string());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("the stations' role " + database.name() + "_writer is to be given a new password"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("ALTER ROLE " + account + " CREATEROLE, run this command again, and take it back "
                              "after, ALTER ROLE " + account + " NOCREATEROLE"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Nothing was changed."), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(writerSource));

    database.exec("ALTER ROLE " + account + " CREATEROLE");
    run = runSetup("station-roles --home " + home.string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(writerSource)) << run.output;

    testsupport::restoreEnvironment("KENO_HOME", savedHome);
    testsupport::restoreEnvironment("KENO_DSN_DIR", savedDsnDir);
    core::closePooledConnections();
    fs::remove_all(root);
}

} // namespace
