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

// A writer's session, a manager's console and an Admin Shell end once no call used them for the
// idle limit, or once older than their life however busy, whatever the station sends; the host
// started again ends them when it would have.
TEST(PeopleSessions, ASessionEndsOnceIdleOrOldPastItsLimitsAcrossARestartToo)
{
    platform::TimePoint clock = platform::now();
    platform::setNowSourceForTests([&clock] { return clock; });
    const kenohost::PeopleSessions::Limits limits{600, 3600, 300, 1800, 200, 900};
    enum class Kind { Writer, Console, Shell };
    const struct {
        const char *what;
        Kind kind;
        std::vector<int> steps; // seconds to each use; the host starts again before the last
        bool live;
    } cases[] = {
        {"a writer used within its idle limit", Kind::Writer, {500, 500, 500}, true},
        {"a writer idle past its limit", Kind::Writer, {601}, false},
        {"a writer used until past its life", Kind::Writer, {500, 500, 500, 500, 500, 500, 500, 500}, false},
        {"a console used within its idle limit", Kind::Console, {250, 250, 250}, true},
        {"a console idle past its limit", Kind::Console, {301}, false},
        {"a console used until past its life", Kind::Console, {250, 250, 250, 250, 250, 250, 250, 250}, false},
        {"an Admin Shell used within its idle limit", Kind::Shell, {150, 150, 150}, true},
        {"an Admin Shell idle past its limit", Kind::Shell, {201}, false},
        {"an Admin Shell used until past its life", Kind::Shell, {150, 150, 150, 150, 150, 150, 150}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        char pattern[] = "/tmp/keno-people-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const fs::path file = fs::path(pattern) / "tls" / "people-sessions";
        const auto used = [&c](kenohost::PeopleSessions &host) {
            switch (c.kind) {
            case Kind::Writer: return host.writerAt(12).has_value();
            case Kind::Console: return host.managerHolds(12, 300);
            case Kind::Shell: return host.adminShellOpen(12);
            }
            return false;
        };
        {
            kenohost::PeopleSessions host(120000, file, limits);
            if (c.kind == Kind::Console)
                host.managerLoggedOn(12, "30", 300, core::ManagerGrant::Console, "MAIN");
            else if (c.kind == Kind::Writer)
                host.writerLoggedOn(12, "30", 300, "MAIN");
            else
                host.adminShellOpened(12);
            for (std::size_t i = 0; i + 1 < c.steps.size(); ++i) {
                clock += std::chrono::seconds(c.steps[i]);
                ASSERT_TRUE(used(host)) << "use " << i;
            }
        }
        kenohost::PeopleSessions again(120000, file, limits);
        clock += std::chrono::seconds(c.steps.back());
        EXPECT_EQ(used(again), c.live);
        if (c.kind != Kind::Shell)
            EXPECT_EQ(again.managerMayAct(12, "30", 300, std::nullopt), c.live);
        else
            EXPECT_FALSE(again.managerMayAct(12, "30", 0, std::nullopt)) << "an Admin Shell is nobody's log-on";
        fs::remove_all(pattern);
    }
    platform::setNowSourceForTests({});
}

// An administrator's approval passes the one change it was typed for: not the console's log-on nor
// a big win's approval in its place, not a big win's approval on it; spent by its change, which
// passes again only under the same identity.
TEST(PeopleSessions, AnAdministratorsApprovalPassesItsOneChangeOnce)
{
    using Grant = core::ManagerGrant;
    using Approval = kenohost::PeopleSessions::Approval;
    kenohost::PeopleSessions host(120000);
    const Approval change{"id-1", "update_terminal 12 M", Grant::AdministratorApproval};
    host.writerLoggedOn(12, "40", 400, "MAIN");
    host.managerLoggedOn(12, "40", 400, Grant::Console, "MAIN");
    EXPECT_FALSE(host.managerMayAct(12, "40", 400, change)) << "the administrator logged on and at the console";
    EXPECT_TRUE(host.managerMayAct(12, "40", 400, std::nullopt)) << "what the console does itself";
    host.managerLoggedOn(12, "40", 400, Grant::Approval, "MAIN");
    EXPECT_FALSE(host.managerMayAct(12, "40", 400, change)) << "a big win's approval";
    host.writerLoggedOff(12, "40"); // the console's grants end with it
    host.managerLoggedOn(12, "40", 400, Grant::AdministratorApproval, "MAIN");
    EXPECT_FALSE(host.managerMayAct(12, "40", 300, Approval{"id-1", "a big win"})) << "a big win on it";
    EXPECT_FALSE(host.managerMayAct(12, "41", 400, change)) << "another administrator";
    EXPECT_TRUE(host.managerMayAct(12, "40", 400, change));
    EXPECT_TRUE(host.managerMayAct(12, "40", 400, change)) << "sent again under its identity";
    EXPECT_FALSE(host.managerMayAct(12, "40", 400, Approval{"id-2", change.call, change.kind})) << "a second one";
    EXPECT_FALSE(host.managerMayAct(12, "40", 400, Approval{"id-1", "update_terminal 12 W", change.kind}))
        << "another change under its identity";
}

} // namespace
