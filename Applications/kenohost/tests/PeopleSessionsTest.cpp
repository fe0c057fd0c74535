#include "PeopleSessions.h"

#include <clock/Clock.h>

#include <commandline/CommandLine.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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
        host.managerLoggedOn(12, "30", 300, core::ManagerGrant::Console, "MAIN", "");
        host.managerLoggedOn(12, "31", 300, core::ManagerGrant::Approval, "MAIN", "the void");
        host.writerLoggedOff(13, "6");
    }
    kenohost::PeopleSessions again(120000, file);
    ASSERT_TRUE(again.writerAt(12));
    EXPECT_EQ(again.writerAt(12)->logId, "5");
    EXPECT_FALSE(again.writerAt(13)) << "logged off before the restart";
    EXPECT_TRUE(again.managerMayAct(12, "30", 300, std::nullopt));
    EXPECT_FALSE(again.managerMayAct(12, "31", 300,
                                     kenohost::PeopleSessions::Approval{"id", "a call", core::ManagerGrant::Approval,
                                                                        "the void"}))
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
        host.managerLoggedOn(14, "30", 300, core::ManagerGrant::Console, "WEST", "");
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
        host.managerLoggedOn(14, "30", 300, core::ManagerGrant::Console, "MAIN", "");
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
        host.managerLoggedOn(12, "30", 300, core::ManagerGrant::Console, "MAIN", "");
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
    // Both clocks go on together, as they do on a machine whose time nobody sets.
    platform::TimePoint clock = platform::now();
    std::int64_t tick = 5000000;
    const auto advance = [&](int seconds) {
        clock += std::chrono::seconds(seconds);
        tick += seconds * 1000LL;
    };
    platform::setNowSourceForTests([&clock] { return clock; });
    platform::setTickSourceForTests([&tick] { return tick; });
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
                host.managerLoggedOn(12, "30", 300, core::ManagerGrant::Console, "MAIN", "");
            else if (c.kind == Kind::Writer)
                host.writerLoggedOn(12, "30", 300, "MAIN");
            else
                host.adminShellOpened(12);
            for (std::size_t i = 0; i + 1 < c.steps.size(); ++i) {
                advance(c.steps[i]);
                ASSERT_TRUE(used(host)) << "use " << i;
            }
        }
        kenohost::PeopleSessions again(120000, file, limits);
        advance(c.steps.back());
        EXPECT_EQ(used(again), c.live);
        if (c.kind != Kind::Shell)
            EXPECT_EQ(again.managerMayAct(12, "30", 300, std::nullopt), c.live);
        else
            EXPECT_FALSE(again.managerMayAct(12, "30", 0, std::nullopt)) << "an Admin Shell is nobody's log-on";
        fs::remove_all(pattern);
    }
    platform::setNowSourceForTests({});
    platform::setTickSourceForTests({});
}

// A session's idle time and life are counted on the steady clock: the wall clock set forward ends
// nothing, set back it keeps nothing longer, and a line of the file whose times are ahead of the wall
// clock (written before it was set back) is not taken, where it would never have ended.
TEST(PeopleSessions, ASessionsLimitsCountOnTheSteadyClockNotTheWallClock)
{
    platform::TimePoint clock = platform::now();
    std::int64_t tick = 5000000;
    platform::setNowSourceForTests([&clock] { return clock; });
    platform::setTickSourceForTests([&tick] { return tick; });
    const kenohost::PeopleSessions::Limits limits{600, 3600, 300, 1800, 200, 900};
    struct Step {
        int wallSeconds; // how far the wall clock moves
        int steadySeconds;
    };
    const struct {
        const char *what;
        std::vector<Step> steps; // the console used after each; live until the last
        bool live;
    } cases[] = {
        {"the wall clock set forward past the console's life", {{9 * 3600, 10}}, true},
        {"the wall clock set back while the console sits idle", {{-3600, 301}}, false},
        {"the wall clock set back while the console outlives its life",
         {{-9 * 3600, 250}, {0, 250}, {0, 250}, {0, 250}, {0, 250}, {0, 250}, {0, 250}, {0, 100}},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        kenohost::PeopleSessions host(120000, {}, limits);
        host.managerLoggedOn(12, "30", 300, core::ManagerGrant::Console, "MAIN", "");
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            clock += std::chrono::seconds(c.steps[i].wallSeconds);
            tick += c.steps[i].steadySeconds * 1000LL;
            EXPECT_EQ(host.managerHolds(12, 300), i + 1 < c.steps.size() || c.live) << "use " << i;
        }
    }

    char pattern[] = "/tmp/keno-people-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path file = fs::path(pattern) / "people-sessions";
    const auto inAnHour =
        std::chrono::duration_cast<std::chrono::seconds>((clock + std::chrono::hours(1)).time_since_epoch()).count();
    std::ofstream(file) << "V " << platform::programVersion() << "\nC 12 30 300 t=" << inAnHour << '/' << inAnHour
                        << " MAIN\n";
    EXPECT_FALSE(kenohost::PeopleSessions(120000, file, limits).managerHolds(12, 300))
        << "a console kept with times ahead of the wall clock";
    fs::remove_all(pattern);
    platform::setNowSourceForTests({});
    platform::setTickSourceForTests({});
}

// A manager's console and administrator's screen end wherever the manager logs off, and when the
// account is locked out; an approval the manager typed too. Another manager's stay.
TEST(PeopleSessions, AManagersConsolesEndAtTheManagersLogOffAnywhereAndAtALockout)
{
    using Grant = core::ManagerGrant;
    const struct {
        const char *what;
        std::function<void(kenohost::PeopleSessions &)> end;
    } cases[] = {
        {"the manager's log-off at another station", [](auto &host) { host.writerLoggedOff(14, "030"); }},
        {"the manager's lockout", [](auto &host) { host.lockedOut("30"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        kenohost::PeopleSessions host(120000);
        host.writerLoggedOn(14, "30", 300, "MAIN");
        host.managerLoggedOn(12, "30", 300, Grant::Console, "MAIN", "");
        host.managerLoggedOn(13, "30", 400, Grant::AdministratorScreen, "MAIN", "");
        host.managerLoggedOn(15, "30", 300, Grant::Approval, "MAIN", "the void");
        host.managerLoggedOn(16, "31", 300, Grant::Console, "MAIN", "");
        c.end(host);
        EXPECT_FALSE(host.managerMayAct(12, "30", 300, std::nullopt)) << "the console";
        EXPECT_FALSE(host.managerMayAct(13, "30", 400, std::nullopt)) << "the administrator's screen";
        EXPECT_FALSE(host.managerMayAct(15, "30", 300,
                                        kenohost::PeopleSessions::Approval{"id", "void", Grant::Approval, "the void"}))
            << "the approval";
        EXPECT_TRUE(host.managerMayAct(16, "31", 300, std::nullopt)) << "another manager's console";
    }
}

// Only the console's own log-on opens the console: an administrator's screen passes what only an
// administrator does, none of the console's work.
TEST(PeopleSessions, AnAdministratorsScreenPassesOnlyAnAdministratorsWork)
{
    kenohost::PeopleSessions host(120000);
    host.managerLoggedOn(12, "40", 400, core::ManagerGrant::AdministratorScreen, "MAIN", "");
    EXPECT_TRUE(host.managerMayAct(12, "40", 400, std::nullopt)) << "a pay table";
    EXPECT_FALSE(host.managerMayAct(12, "40", 300, std::nullopt)) << "a hand pay";
    EXPECT_FALSE(host.managerHolds(12, 300)) << "the console's own steps";
}

// An approval passes the one act it was typed for: not the console's log-on nor another kind of
// approval in its place, not another act (another ticket, another amount, another change), not a
// second call; spent by its act, which passes again only under the same identity.
TEST(PeopleSessions, AnApprovalPassesOnlyTheOneActItWasTypedForOnce)
{
    using Grant = core::ManagerGrant;
    using Approval = kenohost::PeopleSessions::Approval;
    const std::string voidShown = "the void of ticket 0012 000007 for $1.00";
    const std::string changeShown = "station 13: TerminalType from W to S";
    const Approval theVoid{"id-1", "void_ticket 0012 000007", Grant::Approval, voidShown};
    const Approval theChange{"id-1", "update_terminal 13 S", Grant::AdministratorApproval, changeShown};
    const struct {
        const char *what;
        Grant grant;
        const char *typedFor;
        Approval approval;
        bool passes;
    } cases[] = {
        {"the void approved", Grant::Approval, voidShown.c_str(), theVoid, true},
        {"another ticket's void", Grant::Approval, voidShown.c_str(),
         Approval{"id-1", "void_ticket 0013 000009", Grant::Approval, "the void of ticket 0013 000009 for $1.00"},
         false},
        {"a big win of the ticket", Grant::Approval, voidShown.c_str(),
         Approval{"id-1", "gmauthorize_ticket 0012 000007", Grant::Approval,
                  "the big win of ticket 0012 000007 for $1.00"},
         false},
        {"the void for another amount", Grant::Approval, voidShown.c_str(),
         Approval{"id-1", theVoid.call, Grant::Approval, "the void of ticket 0012 000007 for $4,000.00"}, false},
        {"an approval typed for nothing", Grant::Approval, "", Approval{"id-1", theVoid.call, Grant::Approval, ""},
         false},
        {"the change approved", Grant::AdministratorApproval, changeShown.c_str(), theChange, true},
        {"another change", Grant::AdministratorApproval, changeShown.c_str(),
         Approval{"id-1", "update_terminal 13 M", Grant::AdministratorApproval, "station 13: TerminalType from W to M"},
         false},
        {"a big win's approval for the change", Grant::Approval, changeShown.c_str(),
         Approval{"id-1", theChange.call, Grant::AdministratorApproval, changeShown}, false},
        {"the console for the change", Grant::Console, "", theChange, false},
        {"the console for the void", Grant::Console, "", theVoid, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        kenohost::PeopleSessions host(120000);
        host.writerLoggedOn(12, "40", 400, "MAIN");
        host.managerLoggedOn(12, "40", 400, c.grant, "MAIN", c.typedFor);
        EXPECT_EQ(host.managerMayAct(12, "40", 300, c.approval), c.passes);
        if (!c.passes)
            continue;
        EXPECT_FALSE(host.managerMayAct(12, "41", 300, c.approval)) << "another manager";
        EXPECT_TRUE(host.managerMayAct(12, "40", 300, c.approval)) << "sent again under its identity";
        Approval second = c.approval;
        second.callId = "id-2";
        EXPECT_FALSE(host.managerMayAct(12, "40", 300, second)) << "a second one";
        EXPECT_TRUE(host.managerMayAct(12, "40", 300, std::nullopt)) << "what the console does itself";
    }
}

// Ids guessed at random do not grow the host's memory of waits without end: past its bound the
// oldest waits go first, and the newest are kept.
TEST(PeopleSessions, TheWaitsOfGuessedIdsAreBounded)
{
    std::int64_t tick = 1000000;
    platform::setTickSourceForTests([&tick] { return tick; });
    kenohost::PeopleSessions people(1000);
    for (int i = 0; i < 6; ++i)
        people.checked("1", false); // half a minute's wait
    constexpr int kGuessed = 5000;
    for (int id = 2; id <= kGuessed; ++id) {
        ++tick;
        people.checked(std::to_string(id), false);
    }
    EXPECT_EQ(people.waitSecondsBeforeCheck("1"), 0) << "the oldest wait is forgotten";
    EXPECT_GT(people.waitSecondsBeforeCheck(std::to_string(kGuessed)), 0) << "the newest is kept";
    platform::setTickSourceForTests({});
}

} // namespace
