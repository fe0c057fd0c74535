// The day end under a clock that was stepped, and a manager's taking back of an unclaimed mark.
#include "PurgewellFixture.h"

#include <Purgewell/DayEndClock.h>
#include <Purgewell/PurgewellCodes.h>
#include <testsupport/LocalZone.h>
#include <testsupport/MovedClocks.h>

namespace {

using namespace std::chrono_literals;

TEST(DayEndClock, DoubtsAClockBehindTheLogOrFarPastTheDaysFirstGame)
{
    const purgewell::DayEndClockLimits limits{5, 30};
    const struct {
        const char *now, *newest, *firstClose, *newestClose;
        const char *doubt; // a part of the reason, or null when the clock is trusted
    } cases[] = {
        {"2026-12-12 23:00:00", "2026-12-12 22:59:00", "2026-12-12 09:05:00", "2026-12-12 22:55:00", nullptr},
        // A station a few seconds ahead stamped the newest row.
        {"2026-12-12 23:00:00", "2026-12-12 23:00:05", "2026-12-12 09:05:00", "2026-12-12 22:55:00", nullptr},
        {"2026-12-12 23:00:00", "2026-12-12 23:00:06", "2026-12-12 09:05:00", "2026-12-12 22:55:00",
         "before the transaction log's newest entry of 2026-12-12 23:00:06.  The clock has been set back."},
        // Stepped back an hour in the night: the log's rows lie ahead of it.
        {"2026-12-13 00:30:00", "2026-12-13 01:10:00", "2026-12-12 09:05:00", "2026-12-13 01:05:00", "set back"},
        {"2026-12-13 15:05:00", "2026-12-13 01:10:00", "2026-12-12 09:05:00", "2026-12-13 01:05:00", nullptr},
        {"2026-12-13 15:05:01", "2026-12-13 01:10:00", "2026-12-12 09:05:00", "2026-12-13 01:05:00",
         "30 hours after the day's first game closed at 2026-12-12 09:05:00 (a day runs at most 30 hours)"},
        // Forty days ahead.
        {"2027-01-21 23:00:00", "2026-12-12 22:59:00", "2026-12-12 09:05:00", "2026-12-12 22:55:00", "973 hours after"},
        // A host started forty days behind and set right at noon: its day's own closes lie forty days
        // apart, which is said as such, with the date the day is filed under.
        {"2026-12-17 23:00:00", "2026-12-17 22:59:00", "2026-11-07 09:05:00", "2026-12-17 22:55:00",
         "The day's games closed from 2026-11-07 09:05:00 to 2026-12-17 22:55:00, 973 hours apart (a day runs at "
         "most 30 hours): the clock was set during the day.  The day is filed under the date of its games closed "
         "since 2026-12-16 16:59:00, by the clock that reads 2026-12-17 23:00:00 now."},
        // The same host set right before any game closed again: its newest records lie forty days
        // after its first close, and the clock agrees with them.
        {"2026-12-17 23:00:00", "2026-12-17 22:59:00", "2026-11-07 09:05:00", "2026-11-07 09:05:00",
         "The day's first game closed at 2026-11-07 09:05:00, 973 hours before the transaction log's newest entry of "
         "2026-12-17 22:59:00 (a day runs at most 30 hours): the clock was set during the day.  The day is filed "
         "under the date of its records since 2026-12-16 16:59:00, by the clock that reads 2026-12-17 23:00:00 now."},
        // A log without rows, or without a closed game, asks nothing of the clock.
        {"2027-01-21 23:00:00", "", "", "", nullptr},
        {"2027-01-21 23:00:00", "2026-12-12 22:59:00", "", "", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.now) + " / " + c.newest + " / " + c.firstClose);
        const auto doubt = purgewell::dayEndClockDoubt(c.now, c.newest, c.firstClose, c.newestClose, limits);
        ASSERT_EQ(doubt.has_value(), c.doubt != nullptr) << doubt.value_or("");
        if (c.doubt) {
            EXPECT_NE(doubt->find(c.doubt), std::string::npos) << *doubt;
        }
    }
}

// Stamps are the site's local time: the hour the change back from daylight saving repeats reads
// the same twice, and a day end in its second run, after a close in its first, is no clock set back.
TEST(DayEndClock, TakesTheRepeatedHourOfTheFallBackForNoStepBack)
{
    const testsupport::LocalZone newYork("America/New_York");
    const purgewell::DayEndClockLimits limits{5, 30};
    const struct {
        const char *now, *newest;
        bool setBack;
    } cases[] = {
        // 1 November 2026: 01:00 to 01:59 run twice, first in daylight time, then in standard time.
        {"2026-11-01 01:10:00", "2026-11-01 01:29:00", false},
        {"2026-11-01 00:50:00", "2026-11-01 01:29:00", true},
        {"2026-11-02 01:10:00", "2026-11-02 01:29:00", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.now);
        const auto doubt = purgewell::dayEndClockDoubt(c.now, c.newest, "2026-10-31 10:00:00", c.newest, limits);
        EXPECT_EQ(doubt && doubt->find("set back") != std::string::npos, c.setBack) << doubt.value_or("");
    }
}

// A host started on a date forty days behind and set right during the day: the day is filed under
// the date of its closes since, or where none closed since, of its records since, not that of its
// first close under the wrong clock.
TEST_F(PurgewellTest, ADayWhoseClockWasSetRightIsFiledUnderItsLaterDate)
{
    const struct {
        const char *name;
        bool closedSince;
        long long rows; // the day's rows and the day end's
    } cases[] = {{"games closed since", true, 7}, {"a sale since, no game closed", false, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_db.exec("delete from keno_trans_log");
        m_db.exec("delete from keno_archived_trans");
        m_db.exec("delete from keno_day_end_step"); // each case a day of its own
        logRow("2026-11-07", "09:05:00", "CG", 12, 0, 1);
        logRow("2026-11-07", "09:06:00", "VG", 12, 0, 1);
        logRow("2026-12-17", "13:40:00", "CT", 12, 78);
        if (c.closedSince) {
            logRow("2026-12-17", "12:05:00", "CG", 12, 0, 2);
            logRow("2026-12-17", "22:05:00", "CG", 12, 0, 3);
            logRow("2026-12-17", "22:06:00", "VG", 12, 0, 3);
        }
        setClock(2026, 12, 17, 23, 0, 0);

        EXPECT_EQ(code("CleanTrans", {"2", "5", "", kLocation}), "0");
        EXPECT_EQ(count("select count(*) from keno_archived_trans where trans_date_of_record = '2026-12-17' and "
                        "month_of_record = 12"),
                  c.rows);
    }
}

// A day end whose clock was set back, or jumped far ahead, writes nothing and says why, until a
// manager who has checked the clock confirms it.
TEST_F(PurgewellTest, EndOfDayRefusesADoubtfulClockUntilAManagerConfirmsIt)
{
    const struct {
        const char *name;
        int month, day, hour;
        const char *reason;
    } cases[] = {
        {"set back an hour", 12, 12, 11, "The clock reads 2026-12-12 11:00:00, before the transaction log's newest "
                                         "entry of 2026-12-12 11:40:00.  The clock has been set back."},
        {"forty days ahead", 1, 21, 12, "The clock reads 2027-01-21 12:00:00, 962 hours after the day's first game "
                                        "closed at 2026-12-12 09:05:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_db.exec("delete from keno_trans_log");
        m_db.exec("update keno_game_config set ShutdownGame = 'N', TransLogNum = 41");
        m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation) values (1, 1, 'A1')");
        logRow("2026-12-12", "09:05:00", "CG", 12, 0, 1);
        logRow("2026-12-12", "11:40:00", "CT", 12, 77);
        setClock(c.month == 1 ? 2027 : 2026, c.month, c.day, c.hour, 0, 0);
        const std::string before = snapshot();
        const platform::ComError error = raised("EndOfDay", {"2", "5", "", "N", kLocation});
        EXPECT_EQ(error.number(), purgewell::codes::kClockInDoubt);
        EXPECT_NE(error.description().find(c.reason), std::string::npos) << error.description();
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(argumentsOf(m_home / "bat" / "ConvertToPDF.bat", 100).empty());

        EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation, "Y"}), "0");
        EXPECT_EQ(count("select TransLogNum from keno_game_config"), 42);
        std::filesystem::remove(m_home / "bat" / "ConvertToPDF.bat.args");
        m_db.exec("delete from keno_ball_draw");
        m_db.exec("delete from keno_ball_draw_hist");
    }
}

// The switch of wagering and the day end stamp and judge by the site's clock, as the day's records
// were stamped: after this machine's clock stepped back an hour, which the site's clock carries, the
// day end is not taken for a clock set back, and its rows come after the day's.
TEST_F(PurgewellTest, TheSwitchAndTheDayEndGoByTheSitesClock)
{
    testsupport::MovedClocks clocks(2026, 12, 17, 11, 35, 50);
    m_db.exec("delete from keno_trans_log");
    const core::SiteStamp closed = core::siteStamp();
    logRow(closed.date, closed.time, "CG", 12, 0, 1);
    logRow(closed.date, closed.time, "VG", 12, 0, 1);
    clocks.step(-1h);
    clocks.pass(2s);

    EXPECT_EQ(vb::CStr(call("Game_On_Off", {kLocation, "N", "2", "5", "N"})), "0");
    EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
    EXPECT_EQ(code("CleanTrans", {"2", "5", "", kLocation}), "0");
    const platform::Recordset rows = m_db.query("select Trans_Type || ' ' || T_stamp_date || ' ' || t_stamp_time "
                                                "from keno_archived_trans where Trans_Type in ('EW', 'WD', 'ED') "
                                                "order by 1");
    std::string stamped;
    for (const auto &row : rows.rows())
        stamped += vb::CStr(row.at(0)) + "; ";
    EXPECT_EQ(stamped, "ED 2026-12-17 11:35:52; EW 2026-12-17 11:35:52; WD 2026-12-17 11:35:52; ");
}

// On 1 November 2026 New York's clocks run 01:00 to 01:59 twice, first in daylight time (UTC-4),
// then in standard time (UTC-5), and the log keeps each stamp's offset: a day end in the second run
// after a close in the first is no clock set back, a clock behind a close of the second run is, and
// the switch stamps its rows with the offset of the run they are in.
TEST_F(PurgewellTest, TheDayEndJudgesTheFallBacksRepeatedHourByTheStampsOffsets)
{
    const testsupport::LocalZone newYork("America/New_York");
    const struct {
        const char *name;
        const char *closed; // the day's newest close
        int offset;
        std::chrono::minutes sinceHalfPastMidnight; // of daylight time: 100 minutes is 01:10 standard time
        bool setBack;
    } cases[] = {
        {"a day end at 01:10 after a close at 01:29 of daylight time", "01:29:00", -240, 100min, false},
        {"a clock at 01:20 behind a close at 01:50 of standard time", "01:50:00", -300, 110min, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_db.exec("delete from keno_trans_log");
        m_db.exec("update keno_game_config set ShutdownGame = 'N', TransLogNum = 41");
        m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation) values (1, 1, 'A1')");
        logRow("2026-10-31", "22:05:00", "CG", 12, 0, 1, kLocation, -240);
        logRow("2026-11-01", c.closed, "CG", 12, 0, 2, kLocation, c.offset);
        testsupport::MovedClocks clocks(2026, 11, 1, 0, 30, 0);
        clocks.pass(c.sinceHalfPastMidnight);
        if (c.setBack) {
            const platform::ComError error = raised("EndOfDay", {"2", "5", "", "N", kLocation});
            EXPECT_EQ(error.number(), purgewell::codes::kClockInDoubt);
            EXPECT_NE(error.description().find("The clock reads 2026-11-01 01:20:00, before the transaction log's "
                                               "newest entry of 2026-11-01 01:50:00.  The clock has been set back."),
                      std::string::npos)
                << error.description();
            continue;
        }
        EXPECT_EQ(vb::CStr(call("Game_On_Off", {kLocation, "N", "2", "5", "N"})), "0");
        EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
        EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type in ('EW', 'WD') and T_stamp_date = "
                        "'2026-11-01' and t_stamp_time = '01:10:00' and t_stamp_offset = -300"),
                  2);
        EXPECT_EQ(count("select TransLogNum from keno_game_config"), 42);
        std::filesystem::remove(m_home / "bat" / "ConvertToPDF.bat.args");
        m_db.exec("delete from keno_ball_draw");
        m_db.exec("delete from keno_ball_draw_hist");
    }
}

// The close-out puts back the game verified last by the moments its rows name, not by their local
// times, which the fall back's repeated hour reads earlier; the archived rows keep their offsets.
TEST_F(PurgewellTest, TheCloseOutTakesTheGameVerifiedLastAcrossTheFallBack)
{
    const testsupport::LocalZone newYork("America/New_York");
    m_db.exec("delete from keno_trans_log");
    logRow("2026-11-01", "01:59:50", "CG", 12, 0, 5, kLocation, -240);
    logRow("2026-11-01", "01:59:57", "VG", 12, 0, 5, kLocation, -240);
    logRow("2026-11-01", "01:00:00", "CG", 12, 0, 6, kLocation, -300);
    logRow("2026-11-01", "01:00:02", "VG", 12, 0, 6, kLocation, -300);
    testsupport::MovedClocks clocks(2026, 11, 1, 0, 30, 0);
    clocks.pass(95min); // 01:05 of standard time

    EXPECT_EQ(code("CleanTrans", {"2", "5", "", kLocation}), "0");
    EXPECT_EQ(text("select absGameNumber || ' ' || t_stamp_time || ' ' || t_stamp_offset from keno_trans_log "
                   "where Trans_Type = 'VG'"),
              "6 01:05:00 -300");
    EXPECT_EQ(text("select count(*) from keno_archived_trans where trans_date_of_record = '2026-11-01' and "
                   "t_stamp_offset = -240"),
              "2");
    EXPECT_EQ(text("select T_stamp_date || ' ' || t_stamp_time || ' ' || t_stamp_offset from keno_archived_trans "
                   "where Trans_Type = 'ED'"),
              "2026-11-01 01:05:00 -300");
}

// A winner's age for the late-pay rule is the number of day ends since the day it was sold, not
// its sale's date against the day end's clock: neither a sale dated by a clock that was behind nor a
// day end under a clock that ran ahead makes a winner unclaimed early, and none is kept late.
TEST_F(PurgewellTest, AWinnerBecomesUnclaimedAfterLatePayLimitDayEndsWhateverTheClocks)
{
    // Day 41 ends with LatePayLimit 30: a winner of day 11 is thirty day ends old.
    const struct {
        const char *name;
        long long soldOnDay; // 0: a ticket numbered before blocks were recorded
        const char *saleDate;
        const char *expected;
    } cases[] = {
        {"yesterday's sale dated by a clock forty days behind", 40, "2026-11-01", "F"},
        {"thirty day ends old, dated by a clock forty days ahead", 11, "2027-01-20", "U"},
        {"twenty-nine day ends old", 12, "2026-11-12", "F"},
        {"thirty-one day ends old", 10, "2026-11-10", "U"},
        {"numbered before blocks: its date counts", 0, "2026-11-01", "U"},
        {"numbered before blocks, recent", 0, "2026-12-30", "F"},
    };
    // The day end runs forty days ahead of the real day (12 December); its log has no rows.
    setClock(2027, 1, 21, 23, 0, 0);
    long long seq = 1000;
    for (const auto &c : cases) {
        ++seq;
        ticket(seq, "F", {5.0});
        archivedSale(seq, c.saleDate);
        if (c.soldOnDay > 0) {
            reservedBlock("keno_parent", seq, 1);
            m_db.exec("update keno_ticket_number_block set DayEnded = ? where FirstNumber = ?", {c.soldOnDay, seq});
        }
    }
    // Today's block, not yet named by a day end.
    reservedBlock("keno_parent", 2000, 100);
    ticket(2001, "F", {5.0});
    archivedSale(2001, "2026-11-01");

    EXPECT_EQ(code("EndOfDay", {"2", "5", "", "N", kLocation}), "0");
    seq = 1000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text("select status from keno_parent where SeqNumber = ?", {++seq}), c.expected);
    }
    EXPECT_EQ(text("select status from keno_parent where SeqNumber = 2001"), "F");
}

// A manager takes back an unclaimed mark made in error: the ticket is a finished winner again, paid
// like any other, and the day's log and file name the manager and the ticket.
TEST_F(PurgewellTest, AManagerTakesBackAnUnclaimedMark)
{
    ticket(101, "U", {5.0});
    m_db.exec("update keno_parent set unclaimed_date = '2027-01-21 23:00:00', unclaimed_month = 1, "
              "unclaimed_year = 2027");
    ticket(102, "F", {5.0});
    m_db.exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation) values (8, 200, 'A', 'A1')");

    const struct {
        const char *name;
        platform::VariantList args;
        const char *expected;
    } refusals[] = {
        {"a writer, no manager", {"2", "8", "12", "101", "N", kLocation}, "-1"},
        {"a station of no location", {"9", "5", "12", "101", "N", kLocation}, "-1"},
        {"another terminal's number", {"2", "5", "13", "101", "N", kLocation}, "-2"},
        {"a ticket not unclaimed", {"2", "5", "12", "102", "N", kLocation}, "-2"},
        {"no number", {"2", "5", "12", "x", "N", kLocation}, "-2"},
    };
    const std::string before = snapshot();
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(code("TakeBackUnclaimed", c.args), c.expected);
        EXPECT_EQ(snapshot(), before);
    }

    EXPECT_EQ(code("TakeBackUnclaimed", {"2", "5", "12", "101", "N", kLocation}), "0");
    EXPECT_EQ(text("select status || coalesce(unclaimed_date, '-') || coalesce(unclaimed_month, 0) from keno_parent "
                   "where SeqNumber = 101"),
              "F-0");
    EXPECT_EQ(text("select Trans_Type || ' ' || logid || ' ' || notes from keno_trans_log"),
              "UU 5 Unclaimed mark taken back: ticket 12 101");
    const std::string file = (m_home / "translog" / "A1~41.txt").string();
    std::ifstream in(file);
    const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(lines.find("Unclaimed mark taken back: ticket 12 101"), std::string::npos) << lines;
    // Taken back once: a second manager finds nothing to take back.
    EXPECT_EQ(code("TakeBackUnclaimed", {"2", "5", "12", "101", "N", kLocation}), "-2");
}

} // namespace
