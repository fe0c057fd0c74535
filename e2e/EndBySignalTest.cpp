// The site's programs stopped from outside, as a service manager, the station launcher or a
// session's logout stops them (SIGTERM, SIGHUP, SIGINT), each while a box of its start-up waits for
// an answer nobody at a players' screen or an unattended PC gives: every one ends by itself within
// a few seconds, by its own end (an exit, not the signal's), and leaves no process and no socket.
// The board's second copy, refused, also ends by itself when nobody answers its box, and says so
// in the board's log.
#include "SiteUnderTest.h"

#include <testsupport/Patience.h>
#include <testsupport/ServerProcess.h>

#include <core/KenoHome.h>
#include <core/modINIRdWr.h>
#include <liveness/Liveness.h>
#include <vb/Conversions.h>

#include <QLockFile>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The processor time the process has used so far, in ticks; -1 once it is gone.
long long cpuTicks(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(file, stat))
        return -1;
    // The fields after the program's name, which may hold blanks, in parentheses.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long user = 0, system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            user = std::stoll(field);
        if (index == 15) {
            system = std::stoll(field);
            break;
        }
    }
    return user + system;
}

// Waits until the program has done its start-up and sits waiting (in a box's loop or its own):
// it used no processor time for half a second. Whether it did within the (scaled) wait.
bool settled(pid_t pid)
{
    long long last = cpuTicks(pid);
    auto quietSince = Clock::now();
    return testsupport::waitUntil(
        [&] {
            const long long now = cpuTicks(pid);
            if (now != last) {
                last = now;
                quietSince = Clock::now();
            }
            return now >= 0 && Clock::now() - quietSince >= std::chrono::milliseconds(500);
        },
        std::chrono::seconds(30));
}

// A site whose programs find no station row for this PC (a box says so), with the locks a running
// board and station program hold taken by the test, so that the ones started are second copies.
class EndBySignal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // How a program ends, whatever the site's engine.
        site = std::make_unique<e2e::SiteUnderTest>("site", e2e::SiteEngine::SQLite);
        ASSERT_EQ(site->setupStatus, 0) << site->setupOutput;
        ASSERT_TRUE(site->startHost());
        const std::string ini = (site->folder() / "BallBoard.ini").string();
        core::WriteIniValue(ini, "General", "StationAddress", "127.0.0.77");
        core::WriteIniValue(ini, "General", "VCRPort", "/dev/no-vcr-deck");
        core::WriteIniValue(ini, "Marquee", "TerminalLocation", "BOARD UNDER TEST");
    }
    void TearDown() override { site.reset(); }

    // Holds the lock the named program takes at start, as a copy of it running would.
    std::unique_ptr<QLockFile> holdLock(const char *program) const
    {
        auto lock = std::make_unique<QLockFile>(
            QString::fromStdString((core::stationRuntimeFolder() / (std::string(program) + ".lock")).string()));
        EXPECT_TRUE(lock->tryLock(0));
        return lock;
    }

    std::unique_ptr<e2e::SiteUnderTest> site;
};

struct SignalCase {
    const char *program;
    const char *path;
    const char *box; // what it shows when the signal comes
    int signal;
    int exitCode; // its own end's
};

TEST_F(EndBySignal, EveryProgramEndsWithinSecondsWhateverBoxItShows)
{
    const auto ending = testsupport::paced(testsupport::scaled(std::chrono::seconds(2)));
    const auto board = holdLock("BALL_BOARD");
    const auto station = holdLock("drawhall");
    const SignalCase cases[] = {
        {"BALL_BOARD", BALL_BOARD_PATH, "its refusal as a second copy", SIGTERM, 0},
        {"drawhall", DRAWHALL_PATH, "its refusal as a second copy", SIGHUP, 1},
        {"Pulsewatch", PULSEWATCH_PATH, "no station row", SIGINT, 0},
        {"Tapedeck", TAPEDECK_PATH, "no station row", SIGTERM, 0},
    };
    // Long enough that only the signal can end the board's second copy here.
    core::WriteIniValue((site->folder() / "BallBoard.ini").string(), "General", "SecondCopySeconds", "600");
    for (const SignalCase &c : cases) {
        SCOPED_TRACE(std::string(c.program) + " showing " + c.box + ", signal " + std::to_string(c.signal));
        testsupport::ServerProcess program(c.path);
        const pid_t pid = program.pid();
        ASSERT_TRUE(settled(pid)) << program.output();
        const auto signalled = Clock::now();
        ASSERT_EQ(::kill(pid, c.signal), 0);
        const int code = program.waitForExit();
        const auto took = Clock::now() - signalled;
        EXPECT_EQ(code, c.exitCode) << program.output();
        EXPECT_LT(took, ending)
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        EXPECT_EQ(::kill(pid, 0), -1); // reaped, and gone
        EXPECT_FALSE(std::filesystem::exists(platform::livenessEndpointPath(pid)));
        EXPECT_EQ(program.output().find("ended by the signal"), std::string::npos) << program.output();
    }
}

// Nobody at a players' screen answers the refusal of a second board: it ends by itself once its
// setting's seconds are over, and the board's log keeps why under the board's name.
TEST_F(EndBySignal, ARefusedSecondBoardEndsByItselfAndLogsWhy)
{
    // Its second, then the time a program takes to end.
    const auto ending = testsupport::paced(testsupport::scaled(std::chrono::seconds(5)));
    const auto board = holdLock("BALL_BOARD");
    core::WriteIniValue((site->folder() / "BallBoard.ini").string(), "General", "SecondCopySeconds", "1");
    testsupport::ServerProcess second(BALL_BOARD_PATH);
    const auto started = Clock::now();
    EXPECT_EQ(second.waitForExit(), 0) << second.output();
    EXPECT_LT(Clock::now() - started, ending);
    EXPECT_FALSE(std::filesystem::exists(platform::livenessEndpointPath(second.pid())));
    EXPECT_EQ(vb::CStr(e2e::scalar("SELECT Data FROM KENO_SENT_DATA WHERE TerminalLocation = 'BOARD UNDER TEST' "
                                   "AND Action = 'REFUSED'")),
              "The program is already running on this machine. This second copy ends by itself in 1 second.");
}

} // namespace
