// The station program left along each road a person takes, as a process that exits for real: its
// windows, the forms its subsystems keep and the program-wide objects end before main returns, and
// in a sanitizer build every run must end without a report (a use after free at the process's end
// once the ball-draw console had been opened, say). Each road is walked many times, since a fault
// of the end's order need not show on every run.
#include "SiteUnderTest.h"

#include <testsupport/Patience.h>
#include <testsupport/ServerProcess.h>
#include <testsupport/TestDatabase.h>

#include <core/data/ADOUtility.h>
#include <core/security/PasswordHash.h>
#include <liveness/Liveness.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace {

// How often each road is walked. A fault of the end's order does not depend on the engine, so the
// walks that hunt it are taken against SQLite; against PostgreSQL a few walks show that the site's
// connections to it end cleanly too.
int runsPerRoad()
{
    return testsupport::TestDatabase::postgreSQLConfigured() ? 5 : 50;
}
// A sanitizer's report, or a heap check of the C library, names itself on standard error.
constexpr const char *kReport = "Sanitizer|runtime error:|malloc|double free|corrupted";

// A site from kenosetup, served by kenohost, and the log-on of the administrator it made.
class SiteWithAdministrator : public ::testing::Test {
protected:
    void SetUp() override
    {
        site = std::make_unique<e2e::SiteUnderTest>("site", m_siteEngine);
        ASSERT_EQ(site->setupStatus, 0) << site->setupOutput;
        const std::regex administrator("log id ([0-9]+), password ([0-9]+)");
        std::smatch match;
        ASSERT_TRUE(std::regex_search(site->setupOutput, match, administrator)) << site->setupOutput;
        adminId = match[1].str();
        adminPassword = match[2].str();
        // The walks test the program's end. The log-on's hash is slow by design at the site's
        // cost (64 MB written and read), which was the most of each walk: the administrator's
        // password is hashed again at the smallest cost, as the log-ons of the unit tests are.
        core::setPasswordCostForTests(core::minimumPasswordCost());
        const std::string cheapHash = core::hashPassword(adminPassword);
        core::setPasswordCostForTests(std::nullopt);
        ASSERT_FALSE(core::ADOUtility().ExecuteSQL("UPDATE keno_writer SET password = ? WHERE LogId = ?",
                                                   {cheapHash, std::stoll(adminId)}));
        ASSERT_TRUE(site->startHost());
    }
    void TearDown() override { site.reset(); }

    // The station program walked along this road by the site's administrator, what it says on its
    // standard error kept for the test to read.
    testsupport::ServerProcess::Options road(const char *name) const
    {
        testsupport::ServerProcess::Options options;
        options.arguments = {name, adminId, adminPassword};
        options.output = testsupport::ServerProcess::Output::Stderr;
        return options;
    }

    // The sessions the site's kenohost keeps, one line each ("W" a writer's).
    std::string sessionsKept() const
    {
        std::ifstream file(site->folder() / "tls" / "people-sessions");
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<e2e::SiteUnderTest> site;
    std::string adminId;
    std::string adminPassword;
    e2e::SiteEngine m_siteEngine = e2e::SiteEngine::AsThePassRuns;
};

class ProgramExit : public SiteWithAdministrator, public ::testing::WithParamInterface<const char *> {};

TEST_P(ProgramExit, EndsCleanlyEveryTime)
{
    const std::regex report(kReport);
    const int runs = runsPerRoad();
    for (int run = 1; run <= runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        testsupport::ServerProcess station(E2E_EXIT_ROADS_PATH, road(GetParam()));
        const int code = station.waitForExit();
        const std::string said = station.output();
        ASSERT_EQ(code, 0) << said;
        ASSERT_FALSE(std::regex_search(said, report)) << said;
    }
}

// writer: the writer station's Exit; gamemanager: Exit of the game manager's console; balldraw-*:
// the ball-draw console opened and left for the writer station (its game clock running on behind
// it), then Exit from the writer or from the game manager's console; reports: the reports screen
// opened from the console, then its Exit.
INSTANTIATE_TEST_SUITE_P(Roads, ProgramExit,
                         ::testing::Values("writer", "gamemanager", "balldraw-writer", "balldraw-gamemanager",
                                           "reports"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             std::string name;
                             for (const char *c = info.param; *c; ++c)
                                 if (*c != '-')
                                     name += *c;
                             return name;
                         });

// Every end of the station program takes its Exit road: the writer's log-out row is written, the
// writer is free to log on elsewhere, and the program leaves nothing behind (its liveness socket).
// The window manager's close of the screen in front and a signal from outside (a shutdown's SIGTERM,
// the session's SIGHUP, Ctrl+C's SIGINT while a box waits for an answer) end it the way its Exit
// button does.
struct EndCase {
    const char *name;
    const char *road;
    int signal; // sent once the station says it waits for one; 0: the road ends it by itself
};

class ProgramEnd : public SiteWithAdministrator, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ProgramEnd, LogsTheWriterOutAndLeavesNothingBehind)
{
    const EndCase &c = GetParam();
    const auto shutdownWait = testsupport::paced(testsupport::scaled(std::chrono::seconds(2)));
    testsupport::ServerProcess station(E2E_EXIT_ROADS_PATH, road(c.road));
    const pid_t pid = station.pid();
    auto signalled = std::chrono::steady_clock::now();
    if (c.signal != 0) {
        ASSERT_FALSE(station.waitForLine(std::regex("waiting to be ended"), std::chrono::seconds(60)).empty())
            << station.output();
        signalled = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(pid, c.signal), 0);
    }
    const int code = station.waitForExit();
    const std::string said = station.output();
    ASSERT_EQ(code, 0) << said;
    // A shutdown waits a few seconds only: the end, with its log-out row, is the program's own.
    if (c.signal != 0) {
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, shutdownWait);
    }
    EXPECT_FALSE(std::regex_search(said, std::regex(kReport))) << said;
    EXPECT_EQ(e2e::scalar("SELECT COUNT(*) FROM keno_trans_log WHERE Trans_Type = 'LO' AND LogId = ?",
                          {std::stoll(adminId)}).integer(), 1);
    EXPECT_EQ(e2e::scalar("SELECT TerminalNum FROM keno_writer WHERE LogId = ?", {std::stoll(adminId)}).integer(), 0);
    // The server was told before the station gave up its calls: the writer's session there is over.
    EXPECT_EQ(sessionsKept().find("W "), std::string::npos) << sessionsKept();
    EXPECT_FALSE(std::filesystem::exists(platform::livenessEndpointPath(pid)));
}

// writer: the Exit button, the road every other takes; close-*: the window manager's close of the
// writer station, or of the ball-draw console in front of it.
INSTANTIATE_TEST_SUITE_P(Ends, ProgramEnd,
                         ::testing::Values(EndCase{"ExitButton", "writer", 0},
                                           EndCase{"WriterClosed", "close-writer", 0},
                                           EndCase{"BallDrawClosed", "close-balldraw", 0},
                                           EndCase{"Sigterm", "signal", SIGTERM},
                                           EndCase{"Sighup", "signal", SIGHUP},
                                           EndCase{"SigintInABox", "signal-in-box", SIGINT}),
                         [](const ::testing::TestParamInfo<EndCase> &info) { return std::string(info.param.name); });

// A shutdown while the station waits for the site's component host, which no longer answers (stopped
// by the test): the call is cut short, and the station ends as on any signal within the time a
// shutdown waits, its writer's log-out, which the host writes, owed to the station's next start.
TEST_F(SiteWithAdministrator, ASignalEndsTheStationWhileItWaitsForAStoppedHost)
{
    const auto shutdownWait = testsupport::paced(testsupport::scaled(std::chrono::seconds(2)));
    testsupport::ServerProcess station(E2E_EXIT_ROADS_PATH, road("signal-in-call"));
    ASSERT_FALSE(station.waitForLine(std::regex("stop the host"), std::chrono::seconds(60)).empty())
        << station.output();
    site->host->freeze();
    std::ofstream(site->folder() / "host-stopped").put('\n');
    ASSERT_FALSE(station.waitForLine(std::regex("waiting to be ended"), std::chrono::seconds(60)).empty())
        << station.output();
    // The call is made right after the line: given a moment, the signal finds it waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(station.pid(), SIGTERM), 0);
    const int code = station.waitForExit();
    const auto took = std::chrono::steady_clock::now() - signalled;
    ::kill(site->host->pid(), SIGCONT);
    const std::string said = station.output();
    ASSERT_EQ(code, 0) << said;
    EXPECT_LT(took, shutdownWait);
    EXPECT_FALSE(std::regex_search(said, std::regex(kReport))) << said;
    EXPECT_EQ(e2e::scalar("SELECT COUNT(*) FROM keno_trans_log WHERE Trans_Type = 'LO' AND LogId = ?",
                          {std::stoll(adminId)}).integer(), 0);
    EXPECT_FALSE(std::filesystem::is_empty(site->folder() / "owed-log-outs"));
    EXPECT_FALSE(std::filesystem::exists(platform::livenessEndpointPath(station.pid())));
}

// A program of this name on the PATH; empty when there is none.
std::string onPath(const std::string &name)
{
    std::istringstream folders(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

// A station on a machine with a display but without a D-Bus session bus (a server, a CI box): Qt's
// X11 plugin asks libdbus for the session bus at start, which fails and leaves libdbus's own memory
// behind at the end. That is no leak of the program's, and a sanitizer build must end without a
// report there too. The station runs on a virtual screen of its own with no session bus to find.
TEST_F(SiteWithAdministrator, EndsCleanlyOnADisplayWithoutASessionBus)
{
    const std::string xvfb = onPath("Xvfb");
    ASSERT_FALSE(xvfb.empty()) << "no Xvfb on the PATH (scripts/install-deps installs it)";
    testsupport::ServerProcess::Options screenOptions;
    // Xvfb picks a free display and writes its number to standard output.
    screenOptions.arguments = {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"};
    screenOptions.output = testsupport::ServerProcess::Output::Stdout;
    testsupport::ServerProcess screen(xvfb, screenOptions);
    const std::string display = screen.waitForLine(std::regex("^([0-9]+)$"), std::chrono::seconds(30));
    ASSERT_FALSE(display.empty()) << screen.output();

    testsupport::ServerProcess::Options options = road("writer");
    // No session bus's address: libdbus looks for one and finds none, as where none was ever set.
    options.environment = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":" + display}, {"DBUS_SESSION_BUS_ADDRESS", ""}};
    testsupport::ServerProcess station(E2E_EXIT_ROADS_PATH, options);
    const int code = station.waitForExit();
    const std::string said = station.output();
    EXPECT_EQ(code, 0) << said;
    EXPECT_FALSE(std::regex_search(said, std::regex(kReport))) << said;
    screen.terminate(); // so that it takes its lock file and socket away
}

// A virtual screen of the test's own with a real window manager on it (openbox), as a station's PC
// has; skipped where either cannot start here.
class ScreenWithWindowManager : public SiteWithAdministrator {
protected:
    ScreenWithWindowManager() { m_siteEngine = e2e::SiteEngine::SQLite; } // what the screen shows
    void SetUp() override
    {
        const std::string xvfb = onPath("Xvfb");
        const std::string openbox = onPath("openbox");
        if (xvfb.empty() || openbox.empty() || onPath("xdotool").empty())
            GTEST_SKIP() << "no Xvfb, openbox or xdotool here (scripts/install-deps installs them)";
        testsupport::ServerProcess::Options screenOptions;
        screenOptions.arguments = {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"};
        screenOptions.output = testsupport::ServerProcess::Output::Stdout;
        screen = std::make_unique<testsupport::ServerProcess>(xvfb, screenOptions);
        display = ":" + screen->waitForLine(std::regex("^([0-9]+)$"), std::chrono::seconds(30));
        if (display == ":")
            GTEST_SKIP() << "Xvfb did not start: " << screen->output();
        testsupport::ServerProcess::Options managerOptions;
        managerOptions.arguments = {"--sm-disable"};
        managerOptions.environment = {{"DISPLAY", display}};
        windowManager = std::make_unique<testsupport::ServerProcess>(openbox, managerOptions);
        SiteWithAdministrator::SetUp();
    }
    void TearDown() override
    {
        SiteWithAdministrator::TearDown();
        windowManager.reset();
        if (screen)
            screen->terminate();
    }

    // The station on this screen, walked along the road.
    testsupport::ServerProcess::Options onScreen(const char *name) const
    {
        testsupport::ServerProcess::Options options = road(name);
        options.environment = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display}, {"DBUS_SESSION_BUS_ADDRESS", ""}};
        return options;
    }

    void expectLoggedOutAndGone(pid_t pid)
    {
        EXPECT_EQ(e2e::scalar("SELECT COUNT(*) FROM keno_trans_log WHERE Trans_Type = 'LO' AND LogId = ?",
                              {std::stoll(adminId)}).integer(), 1);
        EXPECT_EQ(e2e::scalar("SELECT TerminalNum FROM keno_writer WHERE LogId = ?", {std::stoll(adminId)}).integer(),
                  0);
        EXPECT_FALSE(std::filesystem::exists(platform::livenessEndpointPath(pid)));
    }

    std::unique_ptr<testsupport::ServerProcess> screen;
    std::unique_ptr<testsupport::ServerProcess> windowManager;
    std::string display;
};

// Every modal form the station shows comes up on the screen, in front and with the focus, under a
// window manager, and takes real keys: the log-on of each secured button of the console and of
// Administration > GameManager, the writer station's keypad and its messages, each many times.
class ModalFormsInFront : public ScreenWithWindowManager, public ::testing::WithParamInterface<const char *> {};

TEST_P(ModalFormsInFront, EveryTime)
{
    auto options = onScreen(GetParam());
    // The console's walk opens each secured button's log-on 20 times unless KENO_MODAL_RUNS says
    // another number.
    if (const char *runs = std::getenv("KENO_MODAL_RUNS"))
        options.environment.emplace_back("KENO_MODAL_RUNS", runs);
    testsupport::ServerProcess station(E2E_EXIT_ROADS_PATH, options);
    const int code = station.waitForExit();
    const std::string said = station.output();
    EXPECT_EQ(code, 0) << said;
    EXPECT_FALSE(std::regex_search(said, std::regex(kReport))) << said;
}

INSTANTIATE_TEST_SUITE_P(Forms, ModalFormsInFront, ::testing::Values("modal-console", "modal-writer"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param).substr(std::string("modal-").size());
                         });

// The writer station's window stays where the writer's finger knows it, maximised on the station's
// screen: after the log-on, after the ball-draw console and after the game manager's console.
TEST_F(ScreenWithWindowManager, TheWriterStationKeepsItsPlace)
{
    testsupport::ServerProcess station(E2E_EXIT_ROADS_PATH, onScreen("screen-place"));
    const int code = station.waitForExit();
    const std::string said = station.output();
    EXPECT_EQ(code, 0) << said;
    EXPECT_FALSE(std::regex_search(said, std::regex(kReport))) << said;
}

// The writer station's window destroyed by another X client, or the display itself gone: the
// station does not run on unseen with the writer logged on and its lock held, it takes its Exit
// road. A new start of the station then finds no other instance running.
TEST_F(ScreenWithWindowManager, AWindowDestroyedFromOutsideEndsTheStation)
{
    testsupport::ServerProcess station(E2E_EXIT_ROADS_PATH, onScreen("window-gone"));
    const std::string named =
        station.waitForLine(std::regex("writer window ([0-9]+)"), std::chrono::seconds(60));
    ASSERT_FALSE(named.empty()) << station.output();
    testsupport::ServerProcess::Options closing;
    closing.arguments = {"windowclose", named};
    closing.environment = {{"DISPLAY", display}};
    testsupport::ServerProcess(onPath("xdotool"), closing).waitForExit();
    const int code = station.waitForExit();
    const std::string said = station.output();
    EXPECT_EQ(code, 0) << said;
    EXPECT_FALSE(std::regex_search(said, std::regex(kReport))) << said;
    expectLoggedOutAndGone(station.pid());
}

TEST_F(ScreenWithWindowManager, TheDisplayLostEndsTheStation)
{
    testsupport::ServerProcess station(E2E_EXIT_ROADS_PATH, onScreen("window-gone"));
    ASSERT_FALSE(station.waitForLine(std::regex("writer window"), std::chrono::seconds(60)).empty())
        << station.output();
    windowManager.reset();
    screen->terminate();
    screen.reset();
    station.waitForExit(); // the X11 platform ends the process with its own code
    const std::string said = station.output();
    EXPECT_FALSE(std::regex_search(said, std::regex(kReport))) << said;
    expectLoggedOutAndGone(station.pid());
}

// The site's relay ended under a running ball-draw console's clock, by the service's stop (SIGTERM)
// and by a kill (SIGKILL): the station program lives on, its next board messages reach the stations
// through a relay started again, and it ends cleanly by its Exit afterwards. The board messages go to
// the station's own listener on a port of the test's.
class RelayEnded : public ProgramExit {
protected:
    RelayEnded() { m_siteEngine = e2e::SiteEngine::SQLite; } // the relay's end, whatever the site's engine
};

TEST_P(RelayEnded, TheStationLivesAndItsBoardMessagesComeBack)
{
    core::WriteIniValue((site->folder() / "BallBoard.ini").string(), "General", "BoardMessagePort",
                        std::to_string(testsupport::freeTcpPort()));
    const std::regex report(kReport);
    testsupport::ServerProcess station(E2E_EXIT_ROADS_PATH, road(GetParam()));
    const int code = station.waitForExit();
    const std::string said = station.output();
    EXPECT_EQ(code, 0) << said;
    EXPECT_FALSE(std::regex_search(said, report)) << said;
}

INSTANTIATE_TEST_SUITE_P(Signals, RelayEnded, ::testing::Values("relay-sigterm", "relay-sigkill"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param).substr(std::string("relay-").size());
                         });

} // namespace
