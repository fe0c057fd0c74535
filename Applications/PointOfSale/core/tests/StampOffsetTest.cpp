// The offset from UTC the log's rows keep beside their local stamps: added to an older site's
// tables, written for a stamp given as text, and the moment each row names on either engine.
#include <core/data/ADOUtility.h>
#include <core/rules/SiteClock.h>
#include <core/rules/StampOffset.h>
#include <testsupport/LocalZone.h>
#include <testsupport/MovedClocks.h>
#include <testsupport/TestDatabase.h>

#include <clock/Clock.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;

// A row an older release wrote keeps no offset, and the columns are added to both log tables and
// the games once.
TEST(StampOffset, AnOlderSitesTablesGetTheColumnsOnce)
{
    testsupport::TestDatabase db;
    const struct {
        const char *table, *column;
    } kept[] = {{"keno_trans_log", "t_stamp_offset"},
                {"keno_archived_trans", "t_stamp_offset"},
                {"keno_ball_draw", "t_stamp_start_offset"},
                {"keno_ball_draw", "t_stamp_finish_offset"}};
    for (const auto &[table, column] : kept)
        db.exec(std::string("ALTER TABLE ") + table + " DROP COLUMN " + column);
    for (const char *table : {"keno_trans_log", "keno_archived_trans"})
        db.exec(std::string("INSERT INTO ") + table + " (GameLocation, T_stamp_date, t_stamp_time) "
                "VALUES ('A1', '2026-11-01', '01:00:02')");
    db.exec("INSERT INTO keno_ball_draw (GameLocation, t_stamp_start) VALUES ('A1', '2026-11-01 01:00:02')");
    core::ADOUtility ado;
    core::ensureStampOffsetColumns(ado);
    core::ensureStampOffsetColumns(ado);
    for (const auto &[table, column] : kept) {
        SCOPED_TRACE(column);
        EXPECT_TRUE(db.scalar(std::string("SELECT ") + column + " FROM " + table).isNull());
        db.exec(std::string("UPDATE ") + table + " SET " + column + " = -300");
        EXPECT_EQ(db.scalar(std::string("SELECT ") + column + " FROM " + table).integer(), -300);
    }
}

// On 1 November 2026 New York's clocks run 01:00 to 01:59 twice, first in daylight time (UTC-4),
// then in standard time (UTC-5). A stamp given as text is kept with the offset of the run the site's
// clock just lived.
TEST(StampOffset, AStampGivenAsTextKeepsTheOffsetOfTheHourJustLived)
{
    const testsupport::LocalZone newYork("America/New_York");
    testsupport::MovedClocks clocks(2026, 11, 1, 0, 30, 0);
    clocks.pass(89min + 59s); // 01:59:59 daylight time
    EXPECT_EQ(core::stampOffset("2026-11-01", "01:59:57").integer(), -240);
    EXPECT_EQ(core::siteStamp().offsetMinutes, -240);
    clocks.pass(5s); // 01:00:04 standard time
    EXPECT_EQ(core::stampOffset("2026-11-01", "01:00:02").integer(), -300);
    // Seven seconds ago, not fifty-nine minutes ahead.
    EXPECT_EQ(core::stampOffset("2026-11-01", "01:59:57").integer(), -240);
    EXPECT_EQ(core::siteStamp().time, "01:00:04");
    EXPECT_EQ(core::siteStamp().offsetMinutes, -300);
    EXPECT_TRUE(core::stampOffset("2026-11-01", "").isNull());

    // This machine's clock steps back 45 minutes in the second run, to where it reads the first: the
    // site's clock goes on in the second, and a stamp it gave keeps the second's offset.
    clocks.pass(40min); // 01:40:04 standard time
    const core::SiteStamp sale = core::siteStamp();
    clocks.step(-45min);
    EXPECT_EQ(core::siteStamp().offsetMinutes, -300);
    EXPECT_EQ(core::stampOffset(sale.date, sale.time).integer(), -300);
}

// The moment of each row as UTC text, the order of the day's events: a sale of the repeated hour's
// second run comes after one of its first run; a row without an offset is read with the zone's
// offset now, and a row without a stamp names none.
TEST(StampOffset, EachRowNamesItsMomentInUtc)
{
    testsupport::TestDatabase db;
    const testsupport::LocalZone newYork("America/New_York");
    testsupport::MovedClocks clocks(2026, 12, 12, 12, 0, 0); // standard time: UTC-5
    const struct {
        const char *name, *date, *time;
        platform::Variant offset;
        const char *utc; // null: none
    } rows[] = {
        {"a first run", "2026-11-01", "01:59:57", -240, "2026-11-01 05:59:57"},
        {"b second run", "2026-11-01", "01:00:02", -300, "2026-11-01 06:00:02"},
        {"c older release", "2026-11-01", "03:00:00", nullptr, "2026-11-01 08:00:00"},
        {"d east of Greenwich", "2026-11-01", "00:30:00", 60, "2026-10-31 23:30:00"},
        {"e no stamp", "", "01:00:00", nullptr, nullptr},
        {"f no time", "2026-11-01", nullptr, -300, nullptr},
    };
    for (const auto &row : rows)
        db.exec("INSERT INTO keno_trans_log (GameLocation, notes, T_stamp_date, t_stamp_time, t_stamp_offset) "
                "VALUES ('A1', ?, ?, ?, ?)",
                {row.name, row.date, row.time ? platform::Variant(row.time) : platform::Variant(), row.offset});
    const platform::Recordset read =
        db.query("SELECT notes, " + core::utcStampSql(db.dialect()) + " FROM keno_trans_log ORDER BY notes");
    ASSERT_EQ(read.RecordCount(), static_cast<long>(std::size(rows)));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        const platform::Variant &utc = read.rows().at(i).at(1);
        if (rows[i].utc)
            EXPECT_EQ(utc.text(), rows[i].utc);
        else
            EXPECT_TRUE(utc.isNull());
    }
    EXPECT_EQ(core::utcStampText(platform::Clock::from_time_t(0) + 26h), "1970-01-02 02:00:00");
}

// A game's start and finish are each kept whole, "YYYY-MM-DD HH:MM:SS", with an offset of its own;
// a date alone (a fresh ball draw's first game) or an empty finish names no moment.
TEST(StampOffset, AGamesStampKeptWholeNamesItsMomentInUtc)
{
    testsupport::TestDatabase db;
    const testsupport::LocalZone newYork("America/New_York");
    testsupport::MovedClocks clocks(2026, 12, 12, 12, 0, 0); // standard time: UTC-5
    const struct {
        const char *finish;
        platform::Variant offset;
        const char *utc; // null: none
    } games[] = {
        {"2026-11-01 01:59:57", -240, "2026-11-01 05:59:57"},
        {"2026-11-01 01:00:02", -300, "2026-11-01 06:00:02"},
        {"2026-11-01 03:00:00", nullptr, "2026-11-01 08:00:00"},
        {"2026-11-01", -300, nullptr},
        {"", nullptr, nullptr},
        {"2026-11-01 01:00:02 and more", -300, nullptr},
    };
    for (std::size_t i = 0; i < std::size(games); ++i)
        db.exec("INSERT INTO keno_ball_draw (absGameNumber, GameLocation, t_stamp_finish, t_stamp_finish_offset) "
                "VALUES (?, 'A1', ?, ?)",
                {static_cast<long long>(i), games[i].finish, games[i].offset});
    const platform::Recordset read =
        db.query("SELECT " + core::utcDateTimeSql(db.dialect(), "t_stamp_finish", "t_stamp_finish_offset") +
                 " FROM keno_ball_draw ORDER BY absGameNumber");
    ASSERT_EQ(read.RecordCount(), static_cast<long>(std::size(games)));
    for (std::size_t i = 0; i < std::size(games); ++i) {
        SCOPED_TRACE(games[i].finish);
        const platform::Variant &utc = read.rows().at(i).at(0);
        if (games[i].utc)
            EXPECT_EQ(utc.text(), games[i].utc);
        else
            EXPECT_TRUE(utc.isNull());
    }
}

} // namespace
