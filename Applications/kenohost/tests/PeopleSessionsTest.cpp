#include "PeopleSessions.h"

#include <clock/Clock.h>

#include <commandline/CommandLine.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

TEST(PeopleSessions, AHostStartedAgainKnowsWhoLoggedOnWhereButNoGrantForOneCall)
{
    char pattern[] = "/tmp/keno-people-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path file = fs::path(pattern) / "tls" / "people-sessions";
    {
        kenohost::PeopleSessions host(120000, file);
        host.writerLoggedOn(12, "5", 100, "MAIN");
        host.writerLoggedOn(13, "6", 100, "MAIN");
        host.managerLoggedOn(12, "30", 300, core::ManagerGrant::Console, "MAIN");
        host.managerLoggedOn(12, "31", 300, core::ManagerGrant::Approval, "MAIN");
        host.writerLoggedOff(13, "6");
    }
    kenohost::PeopleSessions again(120000, file);
    ASSERT_TRUE(again.writerAt(12));
    EXPECT_EQ(again.writerAt(12)->logId, "5");
    EXPECT_FALSE(again.writerAt(13)) << "logged off before the restart";
    EXPECT_TRUE(again.managerMayAct(12, "30", 300, std::nullopt));
    EXPECT_FALSE(again.managerMayAct(12, "31", 300, kenohost::PeopleSessions::Approval{"id", "a call"}))
        << "a grant for one call dies with its host";
    fs::remove_all(pattern);
}

// The place of a session holds across a restart, since every call of the session must name it; a
// session kept without one (by a host of the version before) is not taken, and its writer logs on
// again.
TEST(PeopleSessions, AHostStartedAgainKeepsEachSessionsLocationAndDropsOneKeptWithout)
{
    char pattern[] = "/tmp/keno-people-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path file = fs::path(pattern) / "tls" / "people-sessions";
    {
        kenohost::PeopleSessions host(120000, file);
        host.writerLoggedOn(12, "5", 100, "MAIN FLOOR");
        host.managerLoggedOn(14, "30", 300, core::ManagerGrant::Console, "WEST");
    }
    std::ofstream(file, std::ios::app) << "W 13 6 100\n";
    kenohost::PeopleSessions again(120000, file);
    EXPECT_EQ(again.locationAt(12), "MAIN FLOOR");
    EXPECT_EQ(again.locationAt(14), "WEST");
    EXPECT_FALSE(again.writerAt(13));
    EXPECT_FALSE(again.locationAt(13).has_value());
    // The day end at one location ends its sessions there and leaves the others.
    again.dayEnded(1, "MAIN FLOOR");
    EXPECT_FALSE(again.writerAt(12));
    EXPECT_TRUE(again.managerHolds(14, 300));
    fs::remove_all(pattern);
}

// Sessions another version kept are taken by none: a version that keeps none (an older one run in
// between, a downgrade) let people log on and off without the file hearing of it. A file of the
// version before the versions were kept names none.
TEST(PeopleSessions, AHostTakesNoSessionAnotherVersionKept)
{
    char pattern[] = "/tmp/keno-people-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path file = fs::path(pattern) / "tls" / "people-sessions";
    {
        kenohost::PeopleSessions host(120000, file);
        host.writerLoggedOn(12, "5", 100, "MAIN");
        host.managerLoggedOn(14, "30", 300, core::ManagerGrant::Console, "MAIN");
    }
    std::ifstream kept(file);
    std::string version;
    std::getline(kept, version);
    const std::string sessions((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    ASSERT_EQ(version, "V " + platform::programVersion());
    for (const std::string &head : {std::string("V 1.0.0\n"), std::string()}) {
        SCOPED_TRACE(head);
        std::ofstream(file, std::ios::trunc) << head << sessions;
        kenohost::PeopleSessions again(120000, file);
        EXPECT_FALSE(again.writerAt(12));
        EXPECT_FALSE(again.managerHolds(14, 300));
    }
    fs::remove_all(pattern);
}

// The file is trusted at the next start for who may act where: nobody but the host may write it,
// whatever umask the host was started with or rights a partial file left behind had.
TEST(PeopleSessions, TheSessionsFileIsTheHostsOwnWhateverTheUmask)
{
    char pattern[] = "/tmp/keno-people-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path file = fs::path(pattern) / "tls" / "people-sessions";
    const mode_t umaskBefore = ::umask(0);
    {
        kenohost::PeopleSessions host(120000, file);
        host.writerLoggedOn(12, "5", 100, "MAIN");
        std::ofstream(file.string() + ".partial") << "C 12 40 400 MAIN\n";
        fs::permissions(file.string() + ".partial", fs::perms::all);
        host.managerLoggedOn(12, "30", 300, core::ManagerGrant::Console, "MAIN");
    }
    ::umask(umaskBefore);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    kenohost::PeopleSessions again(120000, file);
    EXPECT_TRUE(again.managerHolds(12, 300));
    EXPECT_FALSE(again.managerHolds(12, 400));
    fs::remove_all(pattern);
}

// A writer's session and a manager's console end once no call used them for the idle limit, or
// once older than their life however busy, whatever the station sends; the host started again
// ends them when it would have.
TEST(PeopleSessions, ASessionEndsOnceIdleOrOldPastItsLimitsAcrossARestartToo)
{
    platform::TimePoint clock = platform::now();
    platform::setNowSourceForTests([&clock] { return clock; });
    const kenohost::PeopleSessions::Limits limits{600, 3600, 300, 1800};
    const struct {
        const char *what;
        bool console;
        std::vector<int> steps; // seconds to each use; the host starts again before the last
        bool live;
    } cases[] = {
        {"a writer used within its idle limit", false, {500, 500, 500}, true},
        {"a writer idle past its limit", false, {601}, false},
        {"a writer used until past its life", false, {500, 500, 500, 500, 500, 500, 500, 500}, false},
        {"a console used within its idle limit", true, {250, 250, 250}, true},
        {"a console idle past its limit", true, {301}, false},
        {"a console used until past its life", true, {250, 250, 250, 250, 250, 250, 250, 250}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        char pattern[] = "/tmp/keno-people-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const fs::path file = fs::path(pattern) / "tls" / "people-sessions";
        const auto used = [&c](kenohost::PeopleSessions &host) {
            return c.console ? host.managerHolds(12, 300) : host.writerAt(12).has_value();
        };
        {
            kenohost::PeopleSessions host(120000, file, limits);
            if (c.console)
                host.managerLoggedOn(12, "30", 300, core::ManagerGrant::Console, "MAIN");
            else
                host.writerLoggedOn(12, "30", 300, "MAIN");
            for (std::size_t i = 0; i + 1 < c.steps.size(); ++i) {
                clock += std::chrono::seconds(c.steps[i]);
                ASSERT_TRUE(used(host)) << "use " << i;
            }
        }
        kenohost::PeopleSessions again(120000, file, limits);
        clock += std::chrono::seconds(c.steps.back());
        EXPECT_EQ(used(again), c.live);
        EXPECT_EQ(again.managerMayAct(12, "30", 300, std::nullopt), c.live);
        fs::remove_all(pattern);
    }
    platform::setNowSourceForTests({});
}

} // namespace
