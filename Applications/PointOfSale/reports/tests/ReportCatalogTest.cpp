// Each report's rows from a small site: two locations, two satellites, writers, a day's log and an
// archived month on each side of a year end.

#include <reports/ReportCatalog.h>

#include <core/rules/DrawerLines.h>
#include <core/rules/clsExceptions.h>
#include <testsupport/FakeSiteClock.h>
#include <testsupport/LocalZone.h>
#include <testsupport/MovedClocks.h>
#include <testsupport/TestDatabase.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

#include <ctime>

namespace {

using reports::ReportParameters;
using reports::ReportTable;
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

TEST(DrawerLines, LinesInOrderZeroLinesLeftOutCashAndNetHandleAlways)
{
    // Without any amounts, the two lines Cash and Net Handle remain.
    EXPECT_EQ(core::drawerLines({}).size(), 2u);
    // Paid joins LP and PT: -50 - 100 = -150. Cash is 1000 - 150 - 200 = 650 and Net Handle is
    // 1000 - 200 = 800, as payments do not lower it. FO is zero and gets no line, and the unknown
    // XX changes nothing: Cash is 650, not 657.
    const auto lines = core::drawerLines({{"CT", 1000}, {"VT", -200}, {"LP", -50}, {"PT", -100}, {"FO", 0}, {"XX", 7}});
    std::vector<std::pair<std::string, std::int64_t>> got;
    for (const auto &line : lines)
        got.emplace_back(line.name, line.cents);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::int64_t>>{
                       {"Write", 1000}, {"Paid", -150}, {"Void", -200}, {"Cash", 650}, {"Net Handle", 800}}));
}

// The expected figures in the tests are sums of the rows set up here, so changing one amount
// shifts several of them.
class ReportCatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Terminal 4 belongs to OTHER but shares the name North, so a report that grouped by name
        // without checking the location would show wrong sums.
        for (const char *row : {"(1, 'MAIN', 'North')", "(2, 'MAIN', 'North')", "(3, 'MAIN', 'South')",
                                "(4, 'OTHER', 'North')"})
            db.exec(std::string("INSERT INTO keno_terminal_config (TerminalNum, GameLocation, TerminalLocation) VALUES ")
                    + row);
        // Cy is inactive and Dee works at OTHER, so neither may appear among MAIN's active
        // writers.
        for (const char *row : {"(10, 'ann', 'Ann', 'Lee', 200, 'A', 'MAIN', 1)", "(11, 'bob', 'Bob', 'Ray', 300, 'A', 'MAIN', 0)",
                                "(12, 'cy', 'Cy', 'Old', 200, 'N', 'MAIN', 0)", "(20, 'dee', 'Dee', 'Far', 400, 'A', 'OTHER', 0)"})
            db.exec(std::string("INSERT INTO keno_writer (LogId, UserName, FirstName, LastName, SecurityLevel, Active, "
                                "GameLocation, TerminalNum) VALUES ")
                    + row);
        // For MAIN, North sells 10.00, voids 2.00 and pays 7.50; South sells 5.00 and has a 3.00
        // coupon. The two sales are shift 1 and the rest shift 2. The pay is made at terminal 2 on
        // a ticket of terminal 1 and marked late, so it serves both Cross Pay and the exceptions.
        // The 100.00 of OTHER must not show up anywhere.
        const char *today[] = {
            "(1, 1, 'CT', 'MAIN', '09:00:00', 10.00, 10, 1, NULL, NULL)",
            "(3, 2, 'CT', 'MAIN', '09:05:00', 5.00, 11, 1, NULL, NULL)",
            "(1, 1, 'VT', 'MAIN', '09:10:00', -2.00, 10, 2, NULL, NULL)",
            "(1, 5, 'PT', 'MAIN', '09:20:00', -7.50, 11, 2, 'TermPaidAt = 2', 'Y')",
            "(3, NULL, 'CO', 'MAIN', '09:30:00', -3.00, 11, 2, NULL, NULL)",
            "(4, 9, 'CT', 'OTHER', '09:00:00', 100.00, 20, 1, NULL, NULL)",
        };
        for (const char *row : today)
            db.exec(std::string("INSERT INTO keno_trans_log (TerminalNum, SeqNumber, Trans_Type, GameLocation, "
                                "t_stamp_time, amount, logid, shift, notes, latepay) VALUES ")
                    + row);
        // The two dates lie on either side of a year end, so mixing up months or years would show
        // in the sums. The 999.00 of OTHER would stand out in a MAIN total.
        const char *archived[] = {
            "('2025-12-31', 12, 2025, 'CT', 'MAIN', 20.00, 10, 1)", "('2025-12-31', 12, 2025, 'PT', 'MAIN', -5.00, 10, 1)",
            "('2025-12-31', 12, 2025, 'VT', 'MAIN', -1.00, 10, 1)", "('2025-12-31', 12, 2025, 'CO', 'MAIN', -2.00, 11, 3)",
            "('2026-01-01', 1, 2026, 'CT', 'MAIN', 30.00, 10, 1)",  "('2026-01-01', 1, 2026, 'RT', 'MAIN', 10.00, 10, 1)",
            "('2026-01-01', 1, 2026, 'HP', 'MAIN', -4.00, 11, 3)",  "('2026-01-01', 1, 2026, 'QR', 'MAIN', -3.00, 10, 1)",
            "('2026-01-01', 1, 2026, 'FI', 'MAIN', 50.00, 11, 3)",  "('2026-01-01', 1, 2026, 'FO', 'MAIN', -20.00, 11, 3)",
            "('2026-01-01', 1, 2026, 'CH', 'MAIN', 6.00, 11, 3)",   "('2025-12-31', 12, 2025, 'CT', 'OTHER', 999.00, 20, 4)",
        };
        for (const char *row : archived)
            db.exec(std::string("INSERT INTO keno_archived_trans (trans_date_of_record, month_of_record, year_of_record, "
                                "Trans_Type, GameLocation, amount, logid, TerminalNum) VALUES ")
                    + row);
    }

    // The location is set first, so a test can override it through its own values. The result of
    // findReport is dereferenced unchecked, so the name must be one from the catalog.
    ReportTable run(const std::string &report, std::map<std::string, std::string> values = {})
    {
        ReportParameters parameters;
        parameters.set("GameLocation", "MAIN");
        for (const auto &[name, value] : values)
            parameters.set(name, value);
        return reports::runReport(*reports::findReport(report), parameters);
    }

    testsupport::TestDatabase db;
};

TEST_F(ReportCatalogTest, DrawerReportsGroupTheDaysRowsOfTheirLocation)
{
    // North's cash is 10.00 - 7.50 - 2.00 = 0.50 and its net handle 10.00 - 2.00 = 8.00. A group's
    // name stands on its first line only. The totals add the groups: 8.00 + 5.00 = 13.00.
    EXPECT_EQ(run("DrawerReportByOverallSatellite").rows,
              (Rows{{"North", "Write", "$10.00"}, {"", "Paid", "($7.50)"}, {"", "Void", "($2.00)"}, {"", "Cash", "$0.50"},
                    {"", "Net Handle", "$8.00"}, {"South", "Write", "$5.00"}, {"", "Coupons", "($3.00)"},
                    {"", "Cash", "$2.00"}, {"", "Net Handle", "$5.00"}, {"Total", "Write", "$15.00"},
                    {"", "Paid", "($7.50)"}, {"", "Void", "($2.00)"}, {"", "Coupons", "($3.00)"},
                    {"", "Cash", "$2.50"}, {"", "Net Handle", "$13.00"}}));
    // Ann's own rows are the 10.00 sale and the 2.00 void. The 7.50 pay on her terminal was made
    // by writer 11, so it is not in her drawer.
    EXPECT_EQ(run("DrawerReportByWriter", {{"LogId", "10"}}).rows,
              (Rows{{"10", "ann", "Write", "$10.00"}, {"", "", "Void", "($2.00)"}, {"", "", "Cash", "$8.00"},
                    {"", "", "Net Handle", "$8.00"}, {"Total", "", "Write", "$10.00"}, {"", "", "Void", "($2.00)"},
                    {"", "", "Cash", "$8.00"}, {"", "", "Net Handle", "$8.00"}}));
    const ReportTable south = run("DrawerReportBySatellite", {{"LocationName", "South"}});
    EXPECT_EQ(south.rows.front(), (Row{"3", "Write", "$5.00"}));
    // The shift just started is 2: the report is the first shift's.
    const ReportTable shift = run("ShiftSummaryOverallBySatellite", {{"Shift", "2"}});
    // Shift 1 has the two sales, 10.00 + 5.00 = 15.00. The 2.00 void belongs to shift 2 and does
    // not lower the figure.
    EXPECT_EQ(shift.rows.back(), (Row{"", "", "Net Handle", "$15.00"}));
}

TEST_F(ReportCatalogTest, SummariesAddTheArchiveByDayAndMonth)
{
    const ReportTable december = run("MonthlySummary", {{"Month", "12"}, {"Year", "2025"}});
    EXPECT_EQ(december.period, "December 2025");
    // Sales of 20.00 less 1.00 voided give 19.00; less 5.00 paid, 14.00 is kept, and 14 / 19 =
    // 73.68%. The coupon has its own column and does not enter that result.
    const Row day{"2025-12-31", "$20.00", "($1.00)", "$19.00", "($5.00)", "$14.00", "73.68%", "($2.00)", "$0.00", "$0.00"};
    EXPECT_EQ(december.rows, (Rows{day}));
    // With one day in the month, the totals row equals that day's row except for its label.
    Row total = day;
    total[0] = "Total";
    EXPECT_EQ(december.totals, total);

    const ReportTable year = run("YearSummary", {{"Year", "2026"}});
    // CT and RT make 30 + 10 = 40.00, and QR counts with the voids: 40 - 3 = 37.00. The hand pay
    // leaves 33.00, and 33 / 37 = 89.19%. The last two columns are CH with 6.00, and FI less FO,
    // 50 - 20 = 30.00.
    EXPECT_EQ(year.rows, (Rows{{"January", "$40.00", "($3.00)", "$37.00", "($4.00)", "$33.00", "89.19%", "$0.00",
                                "$6.00", "$30.00"}}));
    // One row for each of the two archived dates of MAIN.
    EXPECT_EQ(run("SevenDayHandle").rows.size(), 2u);
    // Bob sold nothing in January, so his first line is the hand pay and there is no Write line of
    // zero.
    EXPECT_EQ(run("DrawerReportByWriterArchives", {{"Month", "1"}, {"Year", "2026"}, {"LogId", "11"}}).rows.front(),
              (Row{"2026-01-01", "11", "bob", "Hand Paid", "($4.00)"}));
}

TEST_F(ReportCatalogTest, PeopleTicketsAndCodes)
{
    // Security level 200 reads Writer and 300 Game Manager. Terminal number 0 is shown as blank,
    // not as "0".
    EXPECT_EQ(run("ActiveKenoWriters").rows,
              (Rows{{"10", "ann", "Ann Lee", "Writer", "1"}, {"11", "bob", "Bob Ray", "Game Manager", ""}}));
    // After the time come the ticket's terminal and number, 1 and 5, then the terminal that paid,
    // 2, taken from the note, and the writer who paid, 11.
    EXPECT_EQ(run("CrossPay").rows, (Rows{{"09:20:00", "1", "5", "2", "11", "($7.50)"}}));
    const ReportTable exceptions = run("Exceptions");
    // An assertion that stops the test, because the next line indexes into the rows.
    ASSERT_EQ(exceptions.rows.size(), 2u); // the void and the late pay
    EXPECT_EQ(exceptions.rows[0][1], "VT");

    db.exec("INSERT INTO keno_parent (TerminalNum, SeqNumber, GameLocation, GameNumber, absGameNumber, NumberOfGames, "
            "TicketType, status) VALUES (1, 5, 'MAIN', 7, 107, 1, 'S', 'P')");
    db.exec("INSERT INTO keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation, "
            "ValueOfTicket) VALUES (1, 5, '3|17|45|', 3, 1, 'ST', 'MAIN', 7.5)");
    db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString) VALUES "
            "(7, 107, 'MAIN', '1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20')");
    // The ticket is asked for as terminal and number. Of its numbers 3, 17 and 45, the draw of 1
    // to 20 contains 3 and 17, hence two hits.
    EXPECT_EQ(run("TicketDetails", {{"Ticket", "1-5"}}).rows.at(0)[5], "2");
    EXPECT_EQ(run("TicketDetails").rows.size(), 1u);      // without a ticket: today's winners
    // A text that is not a ticket number gives an empty report; it does not fall back to today's
    // winners.
    EXPECT_TRUE(run("TicketDetails", {{"Ticket", "nonsense"}}).rows.empty());
    EXPECT_FALSE(run("TransactionTypes").rows.empty());

    // Ball 7 is given 9 and the others 1, so that the order by count differs from the order by
    // number.
    for (int ball = 1; ball <= 80; ++ball)
        db.exec("INSERT INTO keno_ball_frequency (ball_number, ball_count) VALUES (?, ?)", {ball, ball == 7 ? 9 : 1});
    // Row 81 is no ball: its count is the number of games, which the report shows in its period
    // and leaves out of its 80 rows.
    db.exec("INSERT INTO keno_ball_frequency (ball_number, ball_count) VALUES (81, 10)");
    const ReportTable frequency = run("ballfrequency");
    EXPECT_EQ(frequency.period, "Last 10 games");
    ASSERT_EQ(frequency.rows.size(), 80u);
    // Each row holds two lists side by side: balls by number on the left, here 1 drawn once, and
    // balls by count on the right, led by 7 with 9.
    EXPECT_EQ(frequency.rows[0], (Row{"1", "1", "7", "9"}));
}

// On 1 November 2026 New York's clocks run 01:00 to 01:59 twice, first in daylight time (UTC-4),
// then in standard time (UTC-5). The reports that list the night's rows one by one list them in the
// order they happened, which their local times alone do not tell, and show which run each is of.
TEST_F(ReportCatalogTest, TheFallBacksRepeatedHourIsListedInTheOrderItHappened)
{
    // Held for the whole test, since the reports need this zone when they run.
    const testsupport::LocalZone newYork("America/New_York");
    // Removes the fixture's rows of the day, whose void and late pay would otherwise be listed
    // among the night's rows.
    db.exec("DELETE FROM keno_trans_log");
    // The type and the note are what bring a row into the given report, and timeColumn is where
    // that report shows the time.
    const struct {
        const char *report, *table, *type, *notes;
        std::size_t timeColumn;
    } reports[] = {
        {"Exceptions", "keno_trans_log", "VT", "", 0},
        {"CrossPay", "keno_trans_log", "PT", "TermPaidAt = 2", 0},
        {"ArchivedTransLogByLogId", "keno_archived_trans", "VT", "", 3},
    };
    // Offsets are minutes from UTC, so -240 is daylight time and -300 standard time. The rows are
    // out of order on purpose: neither insertion order nor local time gives the right list.
    const struct {
        const char *time;
        int offset;
    } night[] = {{"01:10:00", -300}, {"01:50:00", -240}, {"01:30:00", -240}, {"01:20:00", -300}, {"02:10:00", -300}};
    for (const auto &r : reports) {
        SCOPED_TRACE(r.report);
        // The rows accumulate over the cases. When Cross Pay runs, the table also holds the five
        // voids of the case before, which must not be listed. The archive table additionally needs
        // its date of record.
        for (const auto &row : night)
            db.exec(std::string("INSERT INTO ") + r.table + " (TerminalNum, SeqNumber, Trans_Type, GameLocation, "
                    "T_stamp_date, t_stamp_time, t_stamp_offset, amount, logid, notes" +
                    (std::string(r.table) == "keno_archived_trans" ? ", trans_date_of_record) " : ") ") +
                    "VALUES (1, 7, ?, 'MAIN', '2026-11-01', ?, ?, -1.00, 10, ?" +
                    (std::string(r.table) == "keno_archived_trans" ? ", '2026-11-01')" : ")"),
                    {r.type, row.time, row.offset, r.notes});
        std::vector<std::string> listed;
        // Reading rows directly as a member keeps the returned table alive for the whole loop.
        for (const Row &row : run(r.report).rows)
            listed.push_back(row.at(r.timeColumn));
        // In UTC the times are 05:30, 05:50, 06:10, 06:20 and 07:10. The repeated hour's times
        // carry their offset; 02:10 happens once that night and is shown without one.
        EXPECT_EQ(listed, (std::vector<std::string>{"01:30:00 (UTC-04:00)", "01:50:00 (UTC-04:00)",
                                                    "01:10:00 (UTC-05:00)", "01:20:00 (UTC-05:00)", "02:10:00"}));
    }
}

// The roll-up stores each group's share of the day's sales already as a percentage, and the
// expected return as a ratio (1 is the whole stake back): the report must show both as the
// hand count gives them, not a hundred times off.
TEST_F(ReportCatalogTest, SpotActionSharesAndReturnsMatchAHandCount)
{
    // Two MAIN sales of today (2-3 and 3-2 in the log): 1.00 on one spot and 7.00 on four spots.
    db.exec("INSERT INTO keno_trans_log (TerminalNum, SeqNumber, Trans_Type, GameLocation, t_stamp_time, amount, "
            "logid, shift) VALUES (2, 3, 'CT', 'MAIN', '09:40:00', 4.00, 10, 2)");
    db.exec("INSERT INTO keno_parent (TerminalNum, SeqNumber, GameLocation, GameNumber, absGameNumber, NumberOfGames, "
            "TicketType, status) VALUES (2, 3, 'MAIN', 7, 107, 1, 'S', 'F'), (3, 2, 'MAIN', 7, 107, 1, 'S', 'F')");
    // Sales are taken from these prices: 1.00 on one spot and 3.00 + 4.00 = 7.00 on four spots,
    // 8.00 together. The log amounts of the same two tickets, 4.00 and 5.00, would make 9.00. Only
    // the ticket 3-2 won, 2.00.
    db.exec("INSERT INTO keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation, "
            "ValueOfTicket) VALUES (2, 3, '5|', 1, 1.00, 'ST', 'MAIN', 0), (2, 3, '1|2|3|4|', 4, 3.00, 'ST', 'MAIN', 0), "
            "(3, 2, '6|7|8|9|', 4, 4.00, 'ST', 'MAIN', 2.00)");
    // One spot, one unit a way, 20 balls of 80: catching it pays 3 ((3 - 1) x 1/4 = 0.5), missing
    // pays nothing ((0 - 1) x 3/4 = -0.75), so three quarters of the stake come back.
    db.exec("INSERT INTO keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, BaseUOM, PayoutPerUOM, "
            "ExpectedReturn, GameLocation) VALUES ('ST', 1, 1, 1, 3, 0.5, 'MAIN'), ('ST', 1, 0, 1, 0, -0.75, 'MAIN')");
    // The report reads what this roll-up stores, so it has to be built after the tickets and the
    // pay table are in place.
    ASSERT_EQ(core::clsExceptions().BuildKeno_RolledUp_DailyWagers("MAIN"), "0");

    const ReportTable spots = run("SpotActionReport");
    // The shares are 1 / 8 = 12.50% and 7 / 8 = 87.50%, and the four spot group keeps 5 / 7 =
    // 71.43%. The expected return of one spot is 1 + 0.5 - 0.75 = 0.75, shown as 75.00%. There is
    // no pay table for four spots, so that cell stays empty.
    EXPECT_EQ(spots.rows, (Rows{{"ST", "1", "$1.00", "$0.00", "$1.00", "12.50%", "100.00%", "75.00%"},
                                {"ST", "4", "$7.00", "$2.00", "$5.00", "87.50%", "71.43%", ""}}));
    // The total keeps 6 / 8 = 75.00%. The share and expected return columns are left blank in this
    // row.
    EXPECT_EQ(spots.totals, (Row{"Total", "", "$8.00", "$2.00", "$6.00", "", "75.00%", ""}));
}

// A casino reconciles the day's reports with each other: two $1 tickets sold and one of them voided
// are $1.00 of sales on the Spot Action report, as the drawer report's net handle says.
TEST_F(ReportCatalogTest, SpotActionSalesAgreeWithTheDrawerReportsNetHandle)
{
    // Leaves the drawer report with nothing but the three rows inserted next.
    db.exec("DELETE FROM keno_trans_log");
    db.exec("INSERT INTO keno_trans_log (TerminalNum, SeqNumber, Trans_Type, GameLocation, t_stamp_time, amount, "
            "logid, shift) VALUES (1, 21, 'CT', 'MAIN', '10:00:00', 1.00, 10, 1), "
            "(1, 22, 'CT', 'MAIN', '10:01:00', 1.00, 10, 1), (1, 22, 'VT', 'MAIN', '10:02:00', -1.00, 10, 1)");
    db.exec("INSERT INTO keno_parent (TerminalNum, SeqNumber, GameLocation, GameNumber, absGameNumber, NumberOfGames, "
            "TicketType, status) VALUES (1, 21, 'MAIN', 7, 107, 1, 'S', 'F'), (1, 22, 'MAIN', 7, 107, 1, 'S', NULL)");
    // The voided ticket 1-22 keeps its own row and price, so a roll-up that merely added up prices
    // would report 2.00.
    db.exec("INSERT INTO keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation, "
            "ValueOfTicket) VALUES (1, 21, '5|', 1, 1.00, 'ST', 'MAIN', 0), (1, 22, '6|', 1, 1.00, 'ST', 'MAIN', 0)");
    ASSERT_EQ(core::clsExceptions().BuildKeno_RolledUp_DailyWagers("MAIN"), "0");

    const ReportTable spots = run("SpotActionReport");
    EXPECT_EQ(spots.totals, (Row{"Total", "", "$1.00", "$0.00", "$1.00", "", "100.00%", ""}));
    const Rows drawer = run("DrawerReportByOverallSatellite").rows;
    // Guards the call to back() below, which is undefined on an empty list.
    ASSERT_FALSE(drawer.empty());
    EXPECT_EQ(drawer.back(), (Row{"", "Net Handle", "$1.00"}));
    // Compares the two reports with each other, beyond the fixed amounts checked above. Net Handle
    // is the last line of the last group, which is the total.
    EXPECT_EQ(spots.totals[2], drawer.back()[2]);
}

// Every report runs on this engine's SQL, with and without its parameters.
TEST_F(ReportCatalogTest, EveryReportRunsWithOrWithoutItsParameters)
{
    // Walks the catalog itself, so a report added there is covered without touching this test.
    for (const auto &report : reports::catalog()) {
        SCOPED_TRACE(report.name);
        // The location is still set by run, so "without parameters" means without the optional
        // ones.
        EXPECT_NO_THROW(run(report.name));
        // One set of values serves all reports, since each reads only the names it knows.
        EXPECT_NO_THROW(run(report.name, {{"LogId", "10"}, {"LocationName", "North"}, {"Shift", "3"}, {"Month", "1"},
                                          {"Year", "2026"}, {"Ticket", "1-5"}}));
    }
}

// A report printed at a station whose clock is a day behind the server's heads the server's day,
// the day its rows are filed under, and a monthly report left to its default covers the server's month.
TEST_F(ReportCatalogTest, AReportsPeriodIsTheServersDayWhateverTheStationsClockSays)
{
    // The station stands on the first of January, where the station's own clock would lead the
    // monthly report to December 2025. The server's second of January gives January 2026, so the
    // two sources cannot be confused.
    testsupport::MovedClocks station(2026, 1, 1, 10, 0, 0);
    testsupport::FakeSiteClock server;
    testsupport::FakeSiteClock::reading() = "2026-01-02 10:00:00";
    EXPECT_EQ(run("SpotActionReport").period, "01/02/2026");
    EXPECT_EQ(run("MonthlySummary").period, "January 2026");
}

TEST(ReportPeriod, TheFirstOfAMonthReportsTheMonthBefore)
{
    // Builds a local morning time and returns the period for it; mktime settles daylight time
    // itself because of the -1.
    const auto at = [](int year, int month, int day) {
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = 8;
        local.tm_isdst = -1;
        return reports::reportPeriod(platform::Clock::from_time_t(std::mktime(&local)));
    };
    // The first of January is the case in which the year has to move back along with the month.
    EXPECT_EQ(at(2026, 1, 1).month, 12);
    EXPECT_EQ(at(2026, 1, 1).year, 2025);
    EXPECT_EQ(at(2026, 1, 2).month, 1);
    EXPECT_EQ(at(2026, 3, 1).month, 2);
    EXPECT_EQ(at(2026, 3, 1).year, 2026);
}

} // namespace
