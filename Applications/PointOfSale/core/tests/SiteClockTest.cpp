#include <core/rules/SiteClock.h>

#include <clock/Clock.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>
#include <testsupport/FakeSiteClock.h>
#include <testsupport/LocalZone.h>
#include <testsupport/MovedClocks.h>
#include <testsupport/SiteSeed.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

using testsupport::MovedClocks;

std::string text(platform::TimePoint at) { return platform::localDateTimeText(at); }

bool has(const std::string &line, const std::string &part) { return line.find(part) != std::string::npos; }

// The server's clock never answers earlier than it answered before: after a step back of this
// machine's clock it goes on from its last answer at half speed until the machine's clock reaches it,
// so every record of a game after the step is stamped after those before it, and the site's clock is
// the machine's again within twice the step. A step back of more than an hour is a wrong clock set
// right, followed at once; a step ahead is followed at once. Each is said in the log.
TEST(SiteClock, NeverAnswersEarlierThanBeforeWhenThisMachinesClockStepsBack)
{
    const struct {
        std::chrono::seconds step;
        bool carried;
        const char *said; // a part of the line the step is logged with; empty: no line
    } cases[] = {
        {-1s, true, "stepped back 1.0 seconds"},
        {-600s, true, "stepped back 600 seconds"},
        {-59min, true, "stepped back 3540 seconds"},
        {-2h, false, "more than an hour"},
        {1h, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step.count());
        MovedClocks clocks;
        EXPECT_EQ(text(core::siteNow()), "2026-12-12 12:00:00");
        clocks.pass(10s);
        EXPECT_EQ(text(core::siteNow()), "2026-12-12 12:00:10");
        clocks.step(c.step);
        clocks.pass(500ms);
        const platform::TimePoint afterStep = core::siteNow();
        if (!c.carried) {
            EXPECT_EQ(afterStep, clocks.wall());
            if (*c.said)
                EXPECT_TRUE(clocks.lines().size() == 1 && has(clocks.lines()[0], c.said)) << testing::PrintToString(clocks.lines());
            else
                EXPECT_TRUE(clocks.lines().empty()) << testing::PrintToString(clocks.lines());
            continue;
        }
        // The step is seen at the first reading after it: up to then the clock ran on.
        EXPECT_EQ(afterStep, clocks.wall() - c.step);
        EXPECT_EQ(text(afterStep), "2026-12-12 12:00:10");
        ASSERT_EQ(clocks.lines().size(), 1u);
        EXPECT_TRUE(has(clocks.lines()[0], c.said) && has(clocks.lines()[0], "half speed")) << clocks.lines()[0];
        // The served clock is the same clock: a station reading it stamps on after the server's records.
        core::registerSiteClock();
        EXPECT_EQ(platform::CreateObject("Keno.SiteClock")->call("Now", {}).text(), "2026-12-12 12:00:10");

        const auto gap = -c.step;
        const auto slice = std::max<std::chrono::milliseconds>(gap / 20, 100ms);
        platform::TimePoint last = afterStep;
        std::chrono::milliseconds caughtUpAfter{-1};
        for (std::chrono::milliseconds passed{0}; passed <= 2 * gap + 2 * slice; passed += slice) {
            clocks.pass(slice);
            const platform::TimePoint now = core::siteNow();
            ASSERT_GE(now, last) << text(last) << " then " << text(now);
            ASSERT_GE(now, clocks.wall());
            if (now == clocks.wall() && caughtUpAfter.count() < 0)
                caughtUpAfter = passed + slice;
            last = now;
        }
        // At half speed the gap closes in twice its size.
        EXPECT_GE(caughtUpAfter, 2 * gap);
        EXPECT_LE(caughtUpAfter, 2 * gap + slice);
        ASSERT_EQ(clocks.lines().size(), 2u);
        EXPECT_TRUE(has(clocks.lines()[1], "has reached the site's clock again")) << clocks.lines()[1];
        clocks.pass(1s);
        EXPECT_EQ(core::siteNow(), clocks.wall());
    }
    platform::unregisterClass("Keno.SiteClock");
}

// kenohost at its start stamps nothing before the site's newest record of its open day: a restart
// after this machine's clock stepped back goes on from that record, as the clock of the host before
// it would have; a record more than an hour ahead is a clock that was wrong, and is not followed.
TEST(SiteClock, StartsNoEarlierThanTheSitesNewestRecord)
{
    testsupport::TestDatabase db;
    MovedClocks clocks;
    EXPECT_EQ(core::newestRecordStamp().reading, "");
    db.exec("INSERT INTO keno_trans_log (TerminalNum, T_stamp_date, t_stamp_time, Trans_Type, GameLocation, "
            "absGameNumber) VALUES (5, '2026-12-12', '12:04:00', 'S', 'A1', 10), (5, NULL, NULL, 'LI', 'A1', 0)");
    db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, t_stamp_start, t_stamp_finish, "
            "GameStatus) VALUES (9, 9, 'A1', '2026-12-12 11:55:00', '2026-12-12 12:10:00', 'C'), "
            "(10, 10, 'A1', '2026-12-12 12:10:00', '', 'O')");
    EXPECT_EQ(core::newestRecordStamp().reading, "2026-12-12 12:10:00");

    core::startSiteClockAfter(core::newestRecordStamp());
    ASSERT_EQ(clocks.lines().size(), 1u);
    EXPECT_TRUE(has(clocks.lines()[0], "newest record is stamped 2026-12-12 12:10:00, 600 seconds ahead"))
        << clocks.lines()[0];
    EXPECT_EQ(text(core::siteNow()), "2026-12-12 12:10:00");
    clocks.pass(60s);
    EXPECT_EQ(text(core::siteNow()), "2026-12-12 12:10:30");

    MovedClocks later;
    core::startSiteClockAfter("2026-12-12 14:00:01");
    EXPECT_EQ(core::siteNow(), later.wall());
    ASSERT_EQ(later.lines().size(), 1u);
    EXPECT_TRUE(has(later.lines()[0], "more than an hour")) << later.lines()[0];
}

// On 1 November 2026 New York's clocks run 01:00 to 01:59 twice, first in daylight time (UTC-4),
// then in standard time (UTC-5). The site's newest record is the newest by the moment it names: a
// game finished at 01:42 of standard time, not a sale at 01:50 or a game started at 01:55 of
// daylight time, which read later. A restart at 01:25 of standard time goes on from it.
TEST(SiteClock, StartsFromTheNewestRecordByItsMomentAcrossTheFallBack)
{
    testsupport::TestDatabase db;
    const testsupport::LocalZone newYork("America/New_York");
    db.exec("INSERT INTO keno_trans_log (TerminalNum, T_stamp_date, t_stamp_time, t_stamp_offset, Trans_Type, "
            "GameLocation) VALUES (5, '2026-11-01', '01:50:00', -240, 'S', 'A1'), "
            "(5, '2026-11-01', '01:40:00', -300, 'S', 'A1')");
    db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, t_stamp_start, t_stamp_start_offset, "
            "t_stamp_finish, t_stamp_finish_offset, GameStatus) VALUES "
            "(9, 9, 'A1', '2026-11-01 01:55:00', -240, '2026-11-01 01:42:00', -300, 'C')");
    MovedClocks clocks(2026, 11, 1, 0, 30, 0);
    clocks.pass(115min); // 01:25 of standard time

    const core::LogStamp newest = core::newestRecordStamp();
    EXPECT_EQ(newest.reading, "2026-11-01 01:42:00");
    EXPECT_EQ(newest.offsetMinutes, -300);
    core::startSiteClockAfter(newest);
    EXPECT_EQ(core::siteNow(), clocks.wall() + 17min);
}

// On 1 November 2026 New York's clocks run 01:00 to 01:59 twice, first in daylight time (UTC-4),
// then in standard time (UTC-5). A step back inside it is said with the offsets that tell its runs
// apart, and a station 40 minutes behind the server reads the server's run from the server.
TEST(SiteClock, TheRepeatedHoursTwoRunsAreToldApart)
{
    const testsupport::LocalZone newYork("America/New_York");
    {
        MovedClocks clocks(2026, 11, 1, 0, 30, 0);
        clocks.pass(130min); // 01:40 of standard time
        core::siteNow();
        clocks.step(-45min);
        core::siteNow();
        ASSERT_EQ(clocks.lines().size(), 1u);
        EXPECT_TRUE(has(clocks.lines()[0], "stepped back 2700 seconds: it reads 2026-11-01 01:55:00 (UTC-04:00) where "
                                           "the site's clock had reached 2026-11-01 01:40:00 (UTC-05:00)"))
            << clocks.lines()[0];
    }
    MovedClocks station(2026, 11, 1, 0, 30, 0);
    station.pass(70min); // 01:40 of daylight time
    testsupport::FakeSiteClock server;
    testsupport::FakeSiteClock::reading() = "2026-11-01 01:20:00";
    testsupport::FakeSiteClock::offset() = -300;
    EXPECT_EQ(core::siteNow(), station.wall() + 40min);
    EXPECT_EQ(core::siteStamp().offsetMinutes, -300);
}

// The stop of a game's sale is stamped by the server's clock; when that cannot be read it is stamped
// all the same, by the site's clock as this station holds it, and one line says which clock that was
// and why.
TEST(SiteClock, AMomentTheServerCannotStampSaysWhichClockStampedIt)
{
    MovedClocks clocks;
    testsupport::FakeSiteClock server;
    const std::string machine = core::GetMachineName();
    const std::string unreachable = "because the server's clock could not be read: The remote server machine does "
                                    "not exist or is unavailable";
    server.down() = true;
    EXPECT_EQ(core::momentStampText(machine, "the stop of sale"), "2026-12-12 12:00:00");
    ASSERT_EQ(clocks.lines().size(), 1u);
    EXPECT_EQ(clocks.lines()[0], "drawhall: the stop of sale is stamped 2026-12-12 12:00:00 by this station's own "
                                 "clock, which has not read the server's yet, " + unreachable);

    server.down() = false;
    server.reading() = "2026-12-12 12:05:00";
    EXPECT_EQ(core::momentStampText(machine, "the stop of sale"), "2026-12-12 12:05:00");
    EXPECT_EQ(clocks.lines().size(), 1u);
    server.down() = true;
    clocks.pass(20s);
    EXPECT_EQ(core::momentStampText(machine, "the stop of sale"), "2026-12-12 12:05:20");
    ASSERT_EQ(clocks.lines().size(), 2u);
    EXPECT_EQ(clocks.lines()[1], "drawhall: the stop of sale is stamped 2026-12-12 12:05:20 by the server's last "
                                 "reading carried forward on this station's steady clock, " + unreachable);
}

} // namespace
