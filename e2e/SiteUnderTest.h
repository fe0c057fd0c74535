#pragma once

// A site as an installer leaves it: kenosetup alone run on a fresh temporary folder (over an empty
// database of the test cluster when the tests run on PostgreSQL) with the component host on a free
// port, its settings moved away from the machine's serial devices, then kenohost serving it. The
// test process is the location's master station: it reads the same settings file and data source,
// shows the master's certificate and logs its people on through kenohost.
#include <testsupport/DetachedProgramReports.h>
#include <testsupport/Kenohost.h>

#include <core/StationComponentSettings.h>
#include <core/data/ADOUtility.h>
#include <core/modINIRdWr.h>
#include <core/rules/ServerLogOn.h>

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/LocalServer.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>
#include <thread>

namespace e2e {

namespace fs = std::filesystem;

constexpr const char *kLocation = "MAIN"; // kenosetup's default location

// Lines as one text, each ended, for a failed check's message.
inline std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

// The first value of the first row a query answers on the site's database; empty when no row.
inline platform::Variant scalar(const std::string &sql, const platform::VariantList &params = {})
{
    core::ADOUtility ado;
    platform::Recordset rows = ado.OpenClientRecordSet(sql, params);
    return rows.eof() ? platform::Variant() : rows.field(std::size_t(0));
}

// The database a site is made on. A test of what a screen shows, or of how a program ends, whose
// outcome the site's engine does not change, takes SQLite in every pass: it is not run a second
// time in the PostgreSQL pass (the days at a site show the board and the stations on PostgreSQL).
enum class SiteEngine { AsThePassRuns, SQLite };

class SiteUnderTest {
public:
    // siteFolder: where in the test's temporary folder kenosetup makes the site.
    explicit SiteUnderTest(const fs::path &siteFolder = "site", SiteEngine engine = SiteEngine::AsThePassRuns)
    {
        std::string folder = (fs::temp_directory_path() / "keno-site-XXXXXX").string();
        if (!::mkdtemp(folder.data()))
            throw std::runtime_error("no temporary folder for the site");
        m_home = folder;
        remember("KENO_HOME");
        remember("KENO_DSN_DIR");
        remember("KENO_SPOOL_DIR");
        remember("CUPS_SERVER");
        remember("XDG_RUNTIME_DIR");
        // The relay and the host's local sockets live in a runtime folder of this site alone, so
        // no other run on the machine reaches them.
        fs::create_directories(m_home / "runtime");
        fs::permissions(m_home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", (m_home / "runtime").c_str(), 1);
        m_detachedReports.emplace(m_home / "sanitizer-reports");
        const fs::path site = m_home / siteFolder;
        port = testsupport::freeTcpPort();
        hostName = "127.0.0.1:" + std::to_string(port);
        std::string arguments = " --home '" + site.string() + "' --component-port " + std::to_string(port);
        if (engine == SiteEngine::AsThePassRuns && testsupport::TestDatabase::postgreSQLConfigured()) {
            // A site of several machines: kenosetup is handed an empty database of the cluster.
            m_cluster.emplace(testsupport::Engine::PostgreSQL);
            m_cluster->addDatabase("SITE.DSN", false, {});
            arguments += " --dsn '" + (m_cluster->dsnFolder() / "SITE.DSN").string() + "'";
        }
        copyBoardPictures(site);
        setupOutput = run(std::string(KENOSETUP_PATH) + arguments + " 2>&1", setupStatus);
        m_site = site;
        ::setenv("KENO_HOME", site.c_str(), 1);
        ::unsetenv("KENO_DSN_DIR");
        // Tickets go to a spool folder and nothing reaches a real printer, pole display or board.
        fs::create_directories(site / "spool" / "TicketPrinter");
        ::setenv("KENO_SPOOL_DIR", (site / "spool").c_str(), 1);
        ::setenv("CUPS_SERVER", (site / "no-cups.sock").c_str(), 1);
        const std::string ini = (site / "BallBoard.ini").string();
        if (fs::exists(ini)) {
            core::WriteIniValue(ini, "General", "CustomerDisplayPort", "/dev/no-pole-display");
            core::WriteIniValue(ini, "General", "BoardMessagePort", "0");
            // The test process is the location's master station, which kenosetup set up in the site
            // folder: its calls show the master's own certificate and key (station.pem, station.key,
            // beside BallBoard.ini), read as the station program reads them, so kenohost believes of
            // them only what it believes of the master's. The host's certificate stays kenohost's.
            platform::ComponentSettings settings = core::stationComponentSettings(ini);
            settings.port = port;
            platform::setComponentSettings(settings);
        }
        // The administrator kenosetup made, whose password it prints once.
        static const std::regex administrator("log id ([0-9]+), password ([0-9]+)");
        if (std::smatch match; std::regex_search(setupOutput, match, administrator)) {
            adminId = match[1].str();
            adminPassword = match[2].str();
        }
    }
    ~SiteUnderTest()
    {
        host.reset();
        stopRelay();
        // The relay ran detached, its standard error on /dev/null: its report is in a file.
        if (const std::string reports = m_detachedReports->take(); !reports.empty())
            ADD_FAILURE() << "a program the site started detached reported:\n" << reports;
        m_detachedReports.reset();
        platform::setComponentSettings({});
        for (const auto &[name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ignored;
        fs::remove_all(m_home, ignored);
    }
    SiteUnderTest(const SiteUnderTest &) = delete;
    SiteUnderTest &operator=(const SiteUnderTest &) = delete;

    // The person logs on at the location's master station (this process) through kenohost, as the
    // log-on form does at the station's start (purpose 0) or for the game manager's console
    // (purpose 5): the host checks the password, writes the log-on's row and keeps the session from
    // which it takes the station's writer and manager. "" when the host opened the session, else
    // what it answered.
    std::string logOnAtTheMaster(const std::string &logId, const std::string &password, int purpose = 0) const
    {
        const std::string master =
            std::to_string(scalar("SELECT TerminalNum FROM keno_terminal_config WHERE TerminalType = 'M' AND "
                                  "GameLocation = ?",
                                  {std::string(kLocation)})
                               .integer());
        try {
            const core::LogOnAnswer answer =
                core::logOnAtServer(hostName, logId, password, kLocation, std::int16_t(purpose), master);
            if (answer.level >= 0 && answer.row == "0")
                return "";
            return "the log-on of " + logId + " at station " + master + " answered level " +
                   std::to_string(answer.level) + ", row " + answer.row;
        } catch (const platform::ComError &error) {
            return "the log-on of " + logId + " at station " + master + " raised " + std::to_string(error.number()) +
                   " " + error.description();
        }
    }

    // Starts kenohost as scripts/run does, on this site's settings; false when it did not serve.
    bool startHost()
    {
        host = std::make_unique<testsupport::Kenohost>();
        return host->serving;
    }

    bool onPostgreSQL() const { return m_cluster.has_value(); }

    const fs::path &folder() const { return m_site; }
    // The test's temporary folder the site is made in, removed with it.
    const fs::path &root() const { return m_home; }
    fs::path ticketQueue() const { return m_site / "spool" / "TicketPrinter"; }

    int setupStatus = -1;
    std::string setupOutput;
    std::string adminId, adminPassword; // the site's first administrator, as kenosetup printed them
    int port = 0;
    std::string hostName; // where kenohost serves the site
    std::unique_ptr<testsupport::Kenohost> host;

private:
    // The relay program is started on demand by the first station that sends a board message and
    // outlives it; it leaves its process id beside its socket.
    static void stopRelay()
    {
        std::ifstream pidFile(platform::localServerSocketPath("SpokewireHost.Spokewire") + ".pid");
        pid_t relay = 0;
        if (!(pidFile >> relay) || relay <= 0)
            return;
        if (::kill(relay, SIGTERM) != 0)
            return;
        for (int attempt = 0; attempt < 500 && ::kill(relay, 0) == 0; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::kill(relay, 0) == 0)
            ::kill(relay, SIGKILL);
    }
    void remember(const char *name)
    {
        const char *value = std::getenv(name);
        m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // Drawing the board's 480 pictures is most of what kenosetup does (seconds, more under a
    // sanitizer), and it leaves a picture already in place as it is. The sites of a test run take
    // the set one kenosetup of this build drew, kept beside the tests; kenosetup's own tests see it
    // draw them.
    static void copyBoardPictures(const fs::path &site)
    {
        const fs::path cache = fs::path(E2E_PICTURE_CACHE) /
            std::to_string(fs::last_write_time(KENOSETUP_PATH).time_since_epoch().count());
        if (!fs::exists(cache / "display")) {
            fs::create_directories(cache);
            std::string making = (cache / "making-XXXXXX").string();
            if (!::mkdtemp(making.data()))
                throw std::runtime_error("no temporary folder for the board's pictures in " + cache.string());
            int status = -1;
            const std::string output = run(std::string(KENOSETUP_PATH) + " --home '" + making + "/site' --component-port " +
                                               std::to_string(testsupport::freeTcpPort()) + " 2>&1",
                                           status);
            if (status != 0)
                throw std::runtime_error("kenosetup drew no pictures for the test sites:\n" + output);
            // A test process beside this one may have put its set there first: either is the same.
            std::error_code lost;
            fs::rename(fs::path(making) / "site" / "display", cache / "display", lost);
            fs::remove_all(making, lost);
        }
        fs::create_directories(site);
        fs::copy(cache / "display", site / "display", fs::copy_options::recursive);
    }
    static std::string run(const std::string &command, int &status)
    {
        std::string output;
        FILE *pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return output;
        std::array<char, 512> buffer{};
        while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
            output.append(buffer.data(), n);
        status = ::pclose(pipe);
        return output;
    }

    fs::path m_home;
    fs::path m_site;
    std::optional<testsupport::TestDatabase> m_cluster; // the site's database on PostgreSQL runs
    std::optional<testsupport::DetachedProgramReports> m_detachedReports;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace e2e
