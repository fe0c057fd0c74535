#pragma once

// A site as an installer leaves it: kenosetup run on a fresh temporary folder (over an empty
// database of the test cluster when the tests run on PostgreSQL), its settings moved to a free
// component port and away from the machine's serial devices, then kenohost serving it. The test
// process is a station of the site: it reads the same settings file and data source.
#include <testsupport/Kenohost.h>

#include <administration/clsTerminalConfig.h>
#include <masterdata/clsPayTableModifications.h>
#include <masterdata/clsWagerType.h>

#include <core/ADOUtility.h>
#include <core/OdbcConnection.h>
#include <core/modINIRdWr.h>
#include <vb/Conversions.h>

#include <component/CreateObject.h>
#include <component/LocalServer.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace e2e {

namespace fs = std::filesystem;

// The first value of the first row a query answers on the site's database; empty when no row.
inline platform::Variant scalar(const std::string &sql, const platform::VariantList &params = {})
{
    core::ADOUtility ado;
    platform::Recordset rows = ado.OpenClientRecordSet(sql, params);
    return rows.eof() ? platform::Variant() : rows.field(std::size_t(0));
}

class SiteUnderTest {
public:
    SiteUnderTest()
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
        const fs::path site = m_home / "site";
        std::string arguments = " --home '" + site.string() + "'";
        if (testsupport::TestDatabase::postgreSQLConfigured()) {
            // A site of several machines: kenosetup is handed an empty database of the cluster.
            m_cluster.emplace(testsupport::Engine::PostgreSQL);
            m_cluster->addDatabase("SITE.DSN", false, {});
            arguments += " --dsn '" + (m_cluster->dsnFolder() / "SITE.DSN").string() + "'";
        }
        setupOutput = run(std::string(KENOSETUP_PATH) + arguments + " 2>&1", setupStatus);
        m_site = site;
        ::setenv("KENO_HOME", site.c_str(), 1);
        ::unsetenv("KENO_DSN_DIR");
        // Tickets go to a spool folder and nothing reaches a real printer, pole display or board.
        fs::create_directories(site / "spool" / "TicketPrinter");
        ::setenv("KENO_SPOOL_DIR", (site / "spool").c_str(), 1);
        ::setenv("CUPS_SERVER", (site / "no-cups.sock").c_str(), 1);
        const std::string ini = (site / "BallBoard.ini").string();
        port = testsupport::freeTcpPort();
        hostName = "127.0.0.1:" + std::to_string(port);
        if (fs::exists(ini)) {
            core::WriteIniValue(ini, "Components", "Port", std::to_string(port));
            core::WriteIniValue(ini, "Components", "SiteServers", hostName);
            core::WriteIniValue(ini, "General", "CustomerDisplayPort", "/dev/no-pole-display");
            core::WriteIniValue(ini, "General", "BoardMessagePort", "0");
            platform::ComponentSettings settings;
            settings.port = port;
            settings.siteKey = core::ReadIniValue(ini, "Components", "SiteKey", "");
            platform::setComponentSettings(settings);
            // kenosetup points the master station at the host on the settings' usual port; this
            // site's host serves on the free one.
            if (setupStatus == 0
                && core::ADOUtility().ExecuteSQL("UPDATE keno_terminal_config SET ProdMTSServer = ?, DevMTSServer = ?",
                                                 {hostName, hostName}))
                throw std::runtime_error("the master station's server could not be set");
        }
    }
    ~SiteUnderTest()
    {
        host.reset();
        stopRelay();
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

    // Starts kenohost as scripts/run does, on this site's settings; false when it did not serve.
    // The first start on a PostgreSQL site also gives it the games an embedded site starts with.
    bool startHost()
    {
        host = std::make_unique<testsupport::Kenohost>();
        if (host->serving && m_cluster && !m_demoGamesAdded) {
            addDemoGames();
            m_demoGamesAdded = true;
        }
        return host->serving;
    }

    bool onPostgreSQL() const { return m_cluster.has_value(); }

    const fs::path &folder() const { return m_site; }
    fs::path ticketQueue() const { return m_site / "spool" / "TicketPrinter"; }

    int setupStatus = -1;
    std::string setupOutput;
    int port = 0;
    std::string hostName; // where kenohost serves the site
    std::unique_ptr<testsupport::Kenohost> host;

private:
    // kenosetup seeds its demo wager type and pay tables only into an embedded site (a site of
    // several machines sets up its own games). Here they are read from an embedded site kenosetup
    // makes beside this one and entered through the master-data stores, as an administrator
    // would, so both kinds of site play the same games. Throws what went wrong.
    void addDemoGames()
    {
        const fs::path demo = m_home / "demo";
        int status = -1;
        const std::string output = run(std::string(KENOSETUP_PATH) + " --home '" + demo.string() + "' 2>&1", status);
        if (status != 0)
            throw std::runtime_error("no embedded site to copy the demo games from: " + output);
        core::OdbcConnection source(core::resolveDataSource("FILEDSN=" + (demo / "dsn" / "KENO.DSN").string()));
        const auto text = [](const platform::Recordset &rows, const char *column) {
            return vb::Trim(vb::CStr(rows.field(column)));
        };

        const platform::Recordset station = core::ADOUtility().OpenClientRecordSet(
            "SELECT TerminalNum, GameLocation FROM keno_terminal_config");
        const std::string terminal = text(station, "TerminalNum");
        const std::string location = text(station, "GameLocation");
        const std::string logId = std::to_string(
            core::ADOUtility().OpenClientRecordSet("SELECT LogId FROM keno_writer WHERE UserName = 'admin'")
                .field(std::size_t(0))
                .integer());

        std::string wagerType;
        masterdata::clsWagerType wagerTypes([](const std::string &) {});
        for (platform::Recordset rows = source.query("SELECT * FROM keno_wager_type WHERE GameLocation = ?", {location});
             !rows.eof(); rows.MoveNext()) {
            wagerType = text(rows, "WagerType");
            if (wagerTypes.create_WagerType({wagerType, text(rows, "Description"), text(rows, "Active"),
                                             text(rows, "Progressive"), text(rows, "TicketType"),
                                             text(rows, "SpecialType"), text(rows, "ProgressiveFlag"),
                                             text(rows, "BaseUOM"), text(rows, "DDConsolation"), location}))
                throw std::runtime_error("the wager type " + wagerType + " was refused");
        }
        masterdata::clsPayTableModifications payTables;
        for (platform::Recordset rows = source.query(
                 "SELECT * FROM keno_pay_table WHERE GameLocation = ? ORDER BY WagerType, NumofSpotsPlayed, "
                 "NumOfSpotsPosted",
                 {location});
             !rows.eof(); rows.MoveNext()) {
            const std::int16_t result = payTables.create_PayTable(
                text(rows, "WagerType"), text(rows, "NumofSpotsPlayed"), text(rows, "NumOfSpotsPosted"),
                text(rows, "PayoutPerUOM"), text(rows, "PayoutPerUOMSecondary"), text(rows, "RolloverValue"),
                text(rows, "LastBallBonus"), text(rows, "Progressive"), "N", location, terminal, logId, 20, 80,
                hostName);
            if (result != 0)
                throw std::runtime_error("a pay table row was refused: " + std::to_string(result));
        }

        // The station sells the demo wager type unless told otherwise, as on an embedded site.
        administration::clsTerminalConfig terminals;
        const platform::Recordset row = terminals.find_terminal(terminal, location);
        const auto field = [&](const char *column) { return text(row, column); };
        const std::int32_t updated = terminals.Update_terminal(
            field("IPAddress"), field("Gateway"), field("SubNetMask"), field("KenoType"), field("TerminalType"),
            field("ParentIPAddress"), field("NumOfSecondsBetweenBalls"),
            text(source.query("SELECT DefaultKenoType FROM keno_terminal_config"), "DefaultKenoType"),
            field("TerminalLocation"), field("Active"), field("AllowWriterDrawerReports"), field("rng"),
            field("rngWhere"), terminal, "N", location, field("prodmtsserver"), field("devmtsserver"),
            field("prodreportsserver"), field("devreportsserver"), field("postgamescreenflag"),
            field("postgamescreenstart"), field("postgamescreenshowtime"), field("numberofanimations"),
            field("HostName"), field("NumOfMonitors"), field("EnableScreen"), field("PrinterSpeed"),
            field("PrinterHeat"), field("SideBarCode"), field("standalone"), field("PrinterParameter"),
            field("vexaBoard"), logId, terminal, hostName, field("vcr"), field("TopTenWinnersDisplay"));
        if (std::to_string(updated) != terminal)
            throw std::runtime_error("the station's default wager type was refused: " + std::to_string(updated));
        std::error_code ignored;
        fs::remove_all(demo, ignored);
    }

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
    bool m_demoGamesAdded = false;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace e2e
