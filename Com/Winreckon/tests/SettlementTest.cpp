#include "WinreckonFixture.h"

#include <testsupport/SiteTls.h>
#include <component/ComError.h>
#include <component/ComponentHost.h>

#include <Servers.h>
#include <Winreckon/WinreckonCodes.h>
#include <core/data/ConnectionPool.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using platform::ComError;

// Parlay PA and daily double DB, 3 spots: the full catch pays 10 a unit, carries 5 a unit on and
// pays 100 on the rollover in its last game; a catch of 2 has a payout that a parlay never sees.
class ParlayTest : public WinreckonTest {
protected:
    void SetUp() override
    {
        WinreckonTest::SetUp();
        for (const char *code : {"PA", "DB"}) {
            wagerType("A1", code, "N", 0, 3);
            payTable("A1", code, 3, {0, 0, 4, 10}, {0, 0, 0, 100}, 5);
        }
    }
};

TEST_F(ParlayTest, EachPositionOfTheGameInTheTicketHasItsRule)
{
    const struct {
        long long sequence;
        long long first;
        int games;
        const char *type;
        const char *special;
        const char *numbers;
        double valueBefore, rolloverIn;
        double value, thisGame, rollover;
    } cases[] = {
        // A last-game full catch equal to the earlier value keeps its win, wherever it sits.
        {1, 9, 2, "P", "", "3|1|2|3|", 10, 0, 10, 10, 0},
        {2, 10, 2, "P", "N", "3|1|2|3|", 0, 0, 10, 10, 5},        // first game: win and rollover
        {3, 10, 1, "P", "", "3|1|2|3|", 0, 0, 10, 10, 5},         // one game: the first-game rule
        {4, 9, 2, "P", "", "3|1|2|3|", 10, 5, 500, 500, 5},      // last game on a rollover
        {5, 9, 2, "P", "", "3|21|22|23|", 10, 5, 10, 0, 5},      // last game missed: keeps its value
        {6, 9, 3, "P", "", "3|1|2|3|", 10, 5, 10, 10, 500},      // middle game carries the rollover on
        {7, 9, 3, "P", "", "3|1|2|3|", 10, 0, 10, 10, 0},        // middle game without rollover
        {8, 10, 2, "P", "", "3|1|2|30|", 0, 0, 0, 0, 0},         // a partial catch pays a parlay nothing
        {9, 10, 2, "P", "P", "3|3|2|1|", 0, 0, 10, 10, 0},       // caught out of order: no rollover
        {10, 9, 2, "D", "", "3|1|2|3|", 0, 0, 3, 3, 0},          // daily double without rollover: consolation
        {11, 9, 2, "D", "P", "3|2|1|3|", 0, 5, 3, 3, 5},         // out of order in the last game: consolation
        {12, 9, 2, "D", "", "3|1|2|3|", 10, 5, 500, 500, 5},
        {13, 10, 2, "P", "G", "3|1|2|20|", 0, 0, 10, 10, 5},     // a card: like N, never a last-ball bonus
    };
    for (const auto &c : cases)
        ticket({.sequence = c.sequence, .firstGame = c.first, .games = c.games, .type = c.type, .special = c.special,
                .ways = {{c.numbers, c.type[0] == 'D' ? "DB" : "PA", 1, c.valueBefore, c.rolloverIn}}});
    EXPECT_EQ(calculate(), platform::Variant("0"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sequence);
        EXPECT_EQ(way(c.sequence, "ValueOfTicket"), c.value);
        EXPECT_EQ(way(c.sequence, "ValueThisGame"), c.thisGame);
        EXPECT_EQ(way(c.sequence, "RolloverValue"), c.rollover);
        EXPECT_EQ(way(c.sequence, "PrevValueOfTicket"), c.valueBefore);
        EXPECT_EQ(way(c.sequence, "LastBallBonus"), 0);
    }
    // Only last games count: 10 + 500 + 10 (missed, earlier value) + 3 + 3 + 500.
    EXPECT_EQ(number("select amount from keno_trans_log where trans_type = 'GP'"), 1026);
    EXPECT_EQ(status(2), "");
    EXPECT_EQ(status(3), "F");
    EXPECT_EQ(status(6), "");
}

TEST_F(WinreckonTest, LotteryWaysArePaidOnTheirFirstBalls)
{
    wagerType("A1", "L4");
    payTable("A1", "L4", 4, {0, 0, 0, 2, 20}, {0, 0, 0, 0, 50});
    wagerType("A1", "L3");
    payTable("A1", "L3", 3, {0, 0, 0, 6}, {0, 0, 0, 60});
    const struct {
        long long sequence;
        const char *special;
        const char *numbers;
        const char *wagerType;
        double value;
        double posted;
    } cases[] = {
        {1, "", "4|4|3|2|1|", "L4", 50, 4},     // the first four balls in any order: the secondary prize
        {2, "N", "4|1|2|3|9|", "L4", 20, 3},    // all drawn, three among the first four
        {3, "P", "3|1|2|3|", "L3", 60, 3},      // each at its own position
        {4, "P", "3|1|3|2|", "L3", 6, 1},       // all drawn, one at its position
        {5, "", "4|1|2|30|31|", "L4", 0, 0},    // pays nothing: not written
        {6, "G", "4|1|2|3|4|", "L4", 0, 0},     // not a lottery special type: passed over
    };
    for (const auto &c : cases)
        ticket({.sequence = c.sequence, .type = "L", .special = c.special, .ways = {{c.numbers, c.wagerType}}});
    EXPECT_EQ(calculate(), platform::Variant("0"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sequence);
        EXPECT_EQ(way(c.sequence, "ValueOfTicket"), c.value);
        EXPECT_EQ(way(c.sequence, "NumbersPosted"), c.posted);
    }
    EXPECT_EQ(number("select amount from keno_trans_log where trans_type = 'GP'"), 136);
}

TEST_F(WinreckonTest, TheCapCutsEveryCountedWinByOneRatio)
{
    m_db.exec("update keno_game_config set MaxAggregateWinAmount = 800, MinAmountInAggregateCalc = 5, "
              "MinWinGMApproval = 450");
    m_db.exec("update keno_pay_table set PayoutPerUOM = 500 where NumOfSpotsPosted = 3");
    m_db.exec("update keno_pay_table set LastBallBonus = 0");
    ticket({.sequence = 1, .games = 2, .ways = {{"3|1|2|3|", "W3", 1, 200}}}); // 200 from an earlier game
    ticket({.sequence = 2, .ways = {{"3|4|5|6|"}}});
    ticket({.sequence = 3, .ways = {{"3|7|8|40|", "W3", 4}}}); // wins 4: below the smallest counted win
    EXPECT_EQ(calculate(), platform::Variant("0"));
    EXPECT_EQ(way(1, "ValueOfTicket"), 600);
    EXPECT_EQ(way(1, "AggregateImpact"), 100);
    EXPECT_EQ(way(1, "ValueThisGame"), 500); // the uncut win
    EXPECT_EQ(way(2, "ValueOfTicket"), 400);
    EXPECT_EQ(way(3, "ValueOfTicket"), 4);
    EXPECT_EQ(way(3, "AggregateImpact"), 0);
    // The GP row keeps the uncut sum; the big-win rows written after the cap carry the uncut win.
    EXPECT_EQ(number("select amount from keno_trans_log where trans_type = 'GP'"), 1004);
    EXPECT_EQ(number("select sum(WinAmount) from keno_big_wins"), 1000);
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0], "An Aggregate Calculation has been completed.  The percentage returned was 80%.  "
                            "The impacted  tickets received 80% of their published value.");
}

TEST_F(WinreckonTest, ATotalEqualToTheCapIsNotCut)
{
    m_db.exec("update keno_game_config set MaxAggregateWinAmount = 20");
    m_db.exec("update keno_pay_table set LastBallBonus = 0");
    ticket({.sequence = 1, .ways = {{"3|1|2|3|"}, {"3|4|5|6|"}}});
    EXPECT_EQ(calculate(), platform::Variant("0"));
    EXPECT_EQ(number("select sum(ValueOfTicket) from keno_child"), 20);
    EXPECT_TRUE(m_notices.empty());
}

TEST_F(WinreckonTest, AJackpotIsSharedInWholeCentsAmongTheWaysThatCaughtIt)
{
    m_db.exec("update keno_game_config set MinWinGMApproval = 300");
    wagerType("A1", "PR", "Y", 1000);
    payTable("A1", "PR", 3, {0, 0, 0, 1}, {0, 0, 0, 0});
    // A multi-way progressive ticket: two full catches and one miss; another ticket with one more.
    ticket({.sequence = 1, .progressive = "Y",
            .ways = {{"3|1|2|3|", "PR"}, {"3|4|5|6|", "PR"}, {"3|1|2|70|", "PR"}}});
    ticket({.sequence = 2, .progressive = "Y", .ways = {{"3|7|8|9|", "PR"}}});
    // Caught before its last game: neither counted nor given a share.
    ticket({.sequence = 3, .games = 2, .progressive = "Y", .ways = {{"3|10|11|12|", "PR"}}});
    // Not a progressive ticket.
    ticket({.sequence = 4, .ways = {{"3|13|14|15|", "PR"}}});
    EXPECT_EQ(calculate(), platform::Variant("0"));
    EXPECT_EQ(way(1, "ProgressiveImpact", "3|1|2|3|"), 333.33);
    EXPECT_EQ(way(1, "ValueOfTicket", "3|4|5|6|"), 334.33);
    EXPECT_EQ(way(1, "ProgressiveImpact", "3|1|2|70|"), 0);
    EXPECT_EQ(way(2, "ValueOfTicket"), 334.33);
    EXPECT_EQ(way(3, "ProgressiveImpact"), 0);
    EXPECT_EQ(way(4, "ProgressiveImpact"), 0);
    // The cent that does not divide stays in the jackpot.
    EXPECT_EQ(number("select ProgressiveAmount from keno_wager_type where WagerType = 'PR'"), 0.01);
    // One row per sharing way from the sharing, one per ticket from the game's big wins.
    EXPECT_EQ(number("select count(*) from keno_big_wins where TerminalNum = 5 and seqnumber = 1"), 2);
    EXPECT_EQ(number("select count(*) from keno_big_wins where seqnumber = 2"), 1);
    EXPECT_EQ(number("select WinAmount from keno_big_wins where seqnumber = 2"), 334.33);
    // The GP row holds the pay-table wins only.
    EXPECT_EQ(number("select amount from keno_trans_log where trans_type = 'GP'"), 5);
}

TEST_F(WinreckonTest, IdenticalWaysAreEachPaidOnce)
{
    m_db.exec("update keno_pay_table set LastBallBonus = 0");
    ticket({.sequence = 1, .ways = {{"3|1|2|3|"}, {"3|1|2|3|"}, {"3|1|2|3|", "W3", 2}}});
    EXPECT_EQ(calculate(), platform::Variant("0"));
    EXPECT_EQ(number("select count(*) from keno_child where ValueOfTicket = 10"), 2);
    EXPECT_EQ(number("select count(*) from keno_child where ValueOfTicket = 20"), 1);
    EXPECT_EQ(number("select amount from keno_trans_log where trans_type = 'GP'"), 40);
}

TEST_F(WinreckonTest, AWayTicketOfMoreWaysThanOneReadHoldsIsSettledWhole)
{
    m_db.exec("update keno_pay_table set LastBallBonus = 0");
    ticket({.sequence = 1, .ways = {{"3|1|2|3|"}}});
    // 25,000 ways of 0.01, two in five catching 2 of 3.
    m_db.exec("insert into keno_parent (TerminalNum, SeqNumber, GameLocation, GameNumber, absGameNumber, NumberOfGames, "
              "TicketType) values (5, 2, 'A1', 10, 10, 1, 'S')");
    m_db.exec("insert into keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation) "
              "with recursive s(n) as (select 1 union all select n + 1 from s where n < 25000) "
              "select 5, 2, '3|' || (n % 5 * 10 + 1) || '|' || (n % 5 * 10 + 2) || '|' || (n + 100) || '|', 3, 0.01, "
              "'W3', 'A1' from s");
    ticket({.sequence = 3, .ways = {{"3|4|5|6|"}}});
    EXPECT_EQ(calculate(), platform::Variant("0"));
    EXPECT_EQ(number("select count(*) from keno_child where SeqNumber = 2 and ValueOfTicket > 0"), 10000);
    EXPECT_EQ(status(2), "F");
    EXPECT_EQ(status(3), "F");
    // 10 + 10,000 ways of 2 caught x 0.01 + 10
    EXPECT_EQ(number("select amount from keno_trans_log where trans_type = 'GP'"), 120);
}

TEST_F(WinreckonTest, TicketsOfSeveralReadsAcrossStationsAreEachSettledOnce)
{
    // 24,000 one-way tickets: station 5 sold the higher sequence numbers, station 6 the lower ones,
    // so the reads go on from station 5 into station 6 and one of them stops inside station 6.
    const std::string series = "with recursive s(n) as (select 1 union all select n + 1 from s where n < 12000) ";
    for (const auto &[terminal, first] : {std::pair{5, 30000}, std::pair{6, 0}}) {
        const platform::VariantList params{static_cast<long>(terminal), static_cast<long>(first)};
        m_db.exec("insert into keno_parent (TerminalNum, SeqNumber, GameLocation, GameNumber, absGameNumber, "
                  "NumberOfGames, TicketType) " + series + "select ?, ? + n, 'A1', 10, 10, 1, 'S' from s",
                  params);
        m_db.exec("insert into keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, "
                  "GameLocation) " + series + "select ?, ? + n, '3|1|2|30|', 3, 0.01, 'W3', 'A1' from s",
                  params);
    }
    EXPECT_EQ(calculate(), platform::Variant("0"));
    EXPECT_EQ(number("select count(*) from keno_parent where status = 'F' and LastGameCalculated = 10"), 24000);
    // Each way caught 2 of 3 once: 0.01, never twice.
    EXPECT_EQ(number("select count(*) from keno_child where LastGameCalculated = 10 and ValueOfTicket = 0.01"), 24000);
    EXPECT_EQ(number("select amount from keno_trans_log where trans_type = 'GP'"), 240);
}

TEST_F(WinreckonTest, TwoLocationsWithTheSameWagerTypesAreCalculatedApart)
{
    // B1 has its own W3 (paying differently), its own progressive PR and tickets of its own.
    wagerType("B1", "W3");
    payTable("B1", "W3", 3, {0, 0, 50, 500}, {0, 0, 0, 0});
    wagerType("A1", "PR", "Y", 100);
    wagerType("B1", "PR", "Y", 900);
    payTable("A1", "PR", 3, {0, 0, 0, 1}, {0, 0, 0, 0});
    payTable("B1", "PR", 3, {0, 0, 0, 1}, {0, 0, 0, 0});
    ticket({.sequence = 1, .progressive = "Y", .ways = {{"3|1|2|3|", "PR"}}});
    ticket({.sequence = 2, .ways = {{"3|1|2|3|"}}, .location = "B1"});
    ticket({.sequence = 3, .progressive = "Y", .ways = {{"3|1|2|3|", "PR"}}, .location = "B1"});
    EXPECT_EQ(calculate(), platform::Variant("0"));
    EXPECT_EQ(way(1, "ValueOfTicket"), 101);
    EXPECT_EQ(way(2, "ValueOfTicket"), 0);
    EXPECT_EQ(way(3, "ValueOfTicket"), 0);
    EXPECT_EQ(status(2), "");
    EXPECT_EQ(number("select ProgressiveAmount from keno_wager_type where GameLocation = 'B1' and WagerType = 'PR'"), 900);
    EXPECT_EQ(number("select ProgressiveAmount from keno_wager_type where GameLocation = 'A1' and WagerType = 'PR'"), 0);
    EXPECT_EQ(dayFile().find("B1"), std::string::npos);
}

TEST_F(WinreckonTest, BigWinRowsAreWrittenFromTheLimitUp)
{
    m_db.exec("update keno_game_config set MinWinGMApproval = 30");
    m_db.exec("update keno_pay_table set LastBallBonus = 0");
    ticket({.sequence = 1, .ways = {{"3|1|2|3|"}, {"3|4|5|6|"}, {"3|7|8|9|"}}}); // 30: exactly the limit
    ticket({.sequence = 2, .ways = {{"3|1|2|3|"}, {"3|4|5|6|"}}});                // 20: below it
    ticket({.sequence = 3, .ways = {{"3|1|2|3|", "W3", 3}}});                     // 30, but sold before today
    m_db.exec("delete from keno_trans_log where SeqNumber = 3");
    EXPECT_EQ(calculate(), platform::Variant("0"));
    const platform::Recordset rows = m_db.query("select GameNumber, TerminalNum, seqnumber, WinAmount, GameLocation "
                                                "from keno_big_wins");
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(vb::CStr(rows.rows()[0][0]) + " " + vb::CStr(rows.rows()[0][2]) + " " + vb::CStr(rows.rows()[0][3]) + " " +
                  vb::CStr(rows.rows()[0][4]),
              "10 1 30 A1");
}

// The big-win rows look each listed ticket up in the day's log by its key, however PostgreSQL plans
// the statement. A fresh site's tables have no statistics yet, and looked up for every winning way in
// one join, the log was searched through its index of a terminal's rows: every sale of the terminal
// read again for each way, a time that grew with the square of the game. The calculation's reads of
// the log's indexes are counted from the server's statistics once its connections have closed.
TEST_F(WinreckonTest, TheBigWinsReadTheDaysLogByTicketOnTablesNotYetAnalysed)
{
    if (!m_db.isPostgreSQL())
        GTEST_SKIP() << "the index statistics counted are PostgreSQL's";
    constexpr long kTickets = 3000;
    const std::string series = "with recursive s(n) as (select 1 union all select n + 1 from s where n < ?) ";
    m_db.exec("insert into keno_parent (TerminalNum, SeqNumber, GameLocation, GameNumber, absGameNumber, NumberOfGames, "
              "TicketType, specialtype, progressive) " + series + "select 5, n, 'A1', 10, 10, 1, 'S', '', 'N' from s",
              {kTickets});
    m_db.exec("insert into keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation) " +
                  series + "select 5, n, '3|' || (n % 80 + 1) || '|' || ((n * 7 + 3) % 80 + 1) || '|' || "
                           "((n * 13 + 5) % 80 + 1) || '|', 3, 1, 'W3', 'A1' from s",
              {kTickets});
    m_db.exec("insert into keno_trans_log (TerminalNum, SeqNumber, GameNumber, absGameNumber, Trans_Type, GameLocation, "
              "amount) " + series + "select 5, n, 10, 10, 'CT', 'A1', 1 from s",
              {kTickets});
    const double winningWays = number("select count(*) from keno_child where "
                                      "cast(split_part(NumbersPlayed, '|', 2) as integer) <= 20 and "
                                      "cast(split_part(NumbersPlayed, '|', 3) as integer) <= 20 or "
                                      "cast(split_part(NumbersPlayed, '|', 2) as integer) <= 20 and "
                                      "cast(split_part(NumbersPlayed, '|', 4) as integer) <= 20 or "
                                      "cast(split_part(NumbersPlayed, '|', 3) as integer) <= 20 and "
                                      "cast(split_part(NumbersPlayed, '|', 4) as integer) <= 20");
    ASSERT_GT(winningWays, 100);
    core::closePooledConnections();
    EXPECT_EQ(calculate(), platform::Variant("0"));
    EXPECT_EQ(number("select count(*) from keno_child where LastGameCalculated = 10 and ValueThisGame > 0"), winningWays);
    // A server process counts what it read when it ends; the count is there once its rows are.
    core::closePooledConnections();
    const auto counted = [&] {
        return number("select n_tup_ins from pg_stat_user_tables where relname = 'keno_trans_log'") >= kTickets + 2;
    };
    for (int wait = 0; wait < 300 && !counted(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(counted());
    // The game's totals and the drawer totals read the game's rows of the log a few times over; a
    // search of the terminal's sales for each winning way would read them hundreds of times.
    EXPECT_LT(number("select sum(idx_tup_read) from pg_stat_user_indexes where relname = 'keno_trans_log'"), 10 * kTickets);
}

TEST_F(WinreckonTest, TheWinnersPrintedAreTheTicketsWithAWaySettledByTheGameAndAWayHoldingAValue)
{
    // The cap takes every win of 5 or more whole; smaller wins are not counted.
    m_db.exec("update keno_game_config set MaxAggregateWinAmount = 0, MinAmountInAggregateCalc = 5");
    m_db.exec("update keno_pay_table set LastBallBonus = 0");
    ticket({.sequence = 1, .ways = {{"3|1|2|40|"}}}); // wins 1 now
    ticket({.sequence = 2, .ways = {{"3|41|42|43|"}}}); // wins nothing
    // Running on to game 11: its win of now is capped to nothing, its value is in a way game 9 settled.
    ticket({.sequence = 3, .firstGame = 9, .games = 3, .ways = {{"3|1|2|3|"}, {"3|41|42|43|", "W3", 1, 4}}});
    // Voided while running, after a calculation of this game settled one of its ways.
    ticket({.sequence = 4, .firstGame = 9, .games = 3, .ways = {{"3|51|52|53|"}, {"3|61|62|63|", "W3", 1, 3}}});
    // Paid after game 9, its last.
    ticket({.sequence = 5, .firstGame = 9, .ways = {{"3|1|2|3|", "W3", 1, 7}}});
    // As above, but running: the ways of 41 and 61 and the paid ticket were settled by game 9.
    m_db.exec("update keno_child set LastGameCalculated = 9 where NumbersPlayed in ('3|41|42|43|', '3|61|62|63|') "
              "or SeqNumber = 5");
    m_db.exec("update keno_child set LastGameCalculated = 10 where SeqNumber = 4 and NumbersPlayed = '3|51|52|53|'");
    m_db.exec("update keno_parent set status = 'V' where SeqNumber = 4");
    m_db.exec("update keno_parent set status = 'P', LastGameCalculated = 9 where SeqNumber = 5");
    EXPECT_EQ(calculate(), platform::Variant("0"));
    ASSERT_EQ(way(3, "ValueOfTicket", "3|1|2|3|"), 0);

    // Sequence, win in the game and value so far of each winner line, in the order printed.
    std::vector<std::string> printed;
    const std::string day = dayFile();
    const auto heading = day.find("Winners for Game Number");
    ASSERT_NE(heading, std::string::npos);
    std::istringstream lines(day.substr(heading));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string terminal, sequence, won, value;
        if (!(fields >> terminal))
            continue; // the blank line under the heading
        if (terminal != "5" || !(fields >> sequence >> won >> value))
            break;
        printed.push_back(sequence + " " + won + " " + value);
    }
    EXPECT_EQ(printed, (std::vector<std::string>{"1 $1.00 $1.00", "3 $0.00 $4.00", "4 $0.00 $3.00"}));
    // The same tickets as the whole selection over every way of the location finds.
    const platform::Recordset all = m_db.query(
        "select a.SeqNumber from keno_child a where a.GameLocation = 'A1' and a.ValueOfTicket <> 0 "
        "and (a.TerminalNum, a.SeqNumber) in (select TerminalNum, SeqNumber from keno_child "
        "where GameLocation = 'A1' and LastGameCalculated = 10) group by a.TerminalNum, a.SeqNumber "
        "order by a.TerminalNum, a.SeqNumber");
    std::vector<std::string> expected;
    for (const auto &row : all.rows())
        expected.push_back(vb::CStr(row[0]));
    std::vector<std::string> printedTickets;
    for (const auto &entry : printed)
        printedTickets.push_back(entry.substr(0, entry.find(' ')));
    EXPECT_EQ(printedTickets, expected);
}

TEST_F(WinreckonTest, ARecalculationAfterAnEditReplacesTheGamesBigWinRows)
{
    m_db.exec("update keno_pay_table set LastBallBonus = 0");
    ticket({.sequence = 1, .ways = {{"3|1|2|3|", "W3", 100}}});  // 1000: a big win in either draw
    ticket({.sequence = 2, .ways = {{"3|4|5|21|", "W3", 100}}}); // 1000 only once the edit draws 21
    ticket({.sequence = 3, .games = 3, .ways = {{"3|7|8|9|", "W3", 200}}}); // 2000, goes on to later games
    EXPECT_EQ(calculate(), platform::Variant("0"));
    const auto bigWins = [&] {
        const platform::Recordset rs =
            m_db.query("select seqnumber, WinAmount from keno_big_wins where GameNumber = 10 order by seqnumber");
        std::string rows;
        for (const auto &row : rs.rows())
            rows += vb::CStr(row[0]) + ":" + vb::CStr(row[1]) + " ";
        return rows;
    };
    EXPECT_EQ(bigWins(), "1:1000 3:2000 ");
    // The edit undoes the game as the engine does, with 20 drawn in place of 21, and has it calculated
    // again; an earlier game's rows stay.
    m_db.exec("insert into keno_big_wins (GameNumber, TerminalNum, seqnumber, WinAmount, GameLocation) "
              "values (9, 5, 1, 1500, 'A1')");
    m_db.exec("update keno_trans_log set trans_type = 'EV' where trans_type = 'VG'");
    m_db.exec("update keno_child set ValueOfTicket = PrevValueOfTicket, RolloverValue = PrevRolloverValue "
              "where GameLocation = 'A1' and LastGameCalculated = 10");
    m_db.exec("update keno_parent set status = prevstatus where GameLocation = 'A1' and status <> 'P' "
              "and LastGameCalculated = 10");
    m_db.exec("update keno_parent set status = 'G' where GameLocation = 'A1' and status is null");
    m_db.exec("update keno_ball_draw set BallDrawString = '1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,21' "
              "where absGameNumber = 10");
    EXPECT_EQ(platform::CreateObject("Winreckon.clsWinreckon")->call("ReCalculateTickets", {"A1", "5", "7", 10, "", 999, "N"}),
              platform::Variant("0"));
    EXPECT_EQ(bigWins(), "1:1000 2:1000 3:2000 ");
    EXPECT_EQ(number("select count(*) from keno_big_wins where GameNumber = 9"), 1);
}

// A calculation makes its tables of the connection's own where the pooled connection has none yet,
// and the database server has nothing to say of it: every game a connection calculates after its
// first put three notices of tables that already existed into the host's log.
TEST_F(WinreckonTest, ACalculationOnAConnectionThatCalculatedBeforeLogsNothing)
{
    ticket({.sequence = 1, .ways = {{"3|1|2|3|", "W3", 100}}});
    // What the process writes to its standard error meanwhile, where the database client puts notices.
    std::fflush(stderr);
    const auto captured = m_home / "stderr.txt";
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    const platform::Variant first = calculate();
    m_db.exec("update keno_trans_log set trans_type = 'EV' where trans_type = 'VG'");
    const platform::Variant again =
        platform::CreateObject("Winreckon.clsWinreckon")->call("ReCalculateTickets", {"A1", "5", "7", 10, "", 999, "N"});
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_EQ(first, platform::Variant("0"));
    EXPECT_EQ(again, platform::Variant("0"));
    std::ifstream in(captured);
    const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(written, "");
}

// The member is served to callers on its own: calling it again for a verified game, once or more,
// leaves the game's rows as its calculation wrote them, the jackpot sharing's among them.
TEST_F(WinreckonTest, BigWinRowsWrittenAgainForAVerifiedGameAreNotDoubled)
{
    m_db.exec("update keno_game_config set MinWinGMApproval = 300");
    m_db.exec("update keno_pay_table set LastBallBonus = 0");
    wagerType("A1", "PR", "Y", 1000);
    payTable("A1", "PR", 3, {0, 0, 0, 1}, {0, 0, 0, 0});
    // Two shares of the jackpot and a straight win on one ticket; a straight win alone; a share alone.
    ticket({.sequence = 1, .progressive = "Y",
            .ways = {{"3|1|2|3|", "PR"}, {"3|4|5|6|", "PR"}, {"3|7|8|9|", "W3", 100}}});
    ticket({.sequence = 2, .ways = {{"3|10|11|12|", "W3", 50}}});
    ticket({.sequence = 3, .progressive = "Y", .ways = {{"3|13|14|15|", "PR"}}});
    m_db.exec("insert into keno_big_wins (GameNumber, TerminalNum, seqnumber, WinAmount, GameLocation) "
              "values (9, 5, 1, 1500, 'A1')");
    EXPECT_EQ(calculate(), platform::Variant("0"));
    const auto bigWins = [&] {
        const platform::Recordset rs = m_db.query(
            "select GameNumber, seqnumber, WinAmount from keno_big_wins order by GameNumber, seqnumber, WinAmount");
        std::string rows;
        for (const auto &row : rs.rows())
            rows += vb::CStr(row[0]) + "/" + vb::CStr(row[1]) + ":" + vb::CStr(row[2]) + " ";
        return rows;
    };
    const std::string calculated = "9/1:1500 10/1:334.33 10/1:334.33 10/1:1002 10/2:500 10/3:334.33 ";
    ASSERT_EQ(bigWins(), calculated);
    const auto calc = platform::CreateObject("Winreckon.clsWinreckon");
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(calc->call("InsertKenoBigWins", {"A1", "10"}), platform::Variant(0LL));
        EXPECT_EQ(bigWins(), calculated);
    }
    // A ticket's row that is missing is written again.
    m_db.exec("delete from keno_big_wins where seqnumber = 2");
    EXPECT_EQ(calc->call("InsertKenoBigWins", {"A1", "10"}), platform::Variant(0LL));
    EXPECT_EQ(bigWins(), calculated);
}

TEST_F(WinreckonTest, TheMembersNoOperationCallsDoTheirWork)
{
    m_db.exec("insert into keno_big_wins (GameNumber, TerminalNum, seqnumber, WinAmount, GameLocation) values "
              "(10, 5, 1, 999, 'A1'), (10, 5, 2, 1000, 'A1'), (10, 5, 3, 2500, 'A1'), (10, 5, 4, 5000, 'A1')");
    ticket({.sequence = 9, .ways = {{"3|1|2|3|"}}});
    winreckon::clsWinreckon calc;
    calc.pstrGameLocation = "A1";
    calc.PopulateGameConfiguration("A1");
    calc.BigWinNotification(10);
    EXPECT_EQ(m_notices, (std::vector<std::string>{
                             "Winner greater than 1000 .  Paperwork must be completed.",
                             "Winner greater than 2000 .  Video must be observed and paperwork completed.",
                             "Winner greater than 5000 .  Video must be observed and paperwork completed.  Email "
                             "message will be sent to public official.  Code must be developed, when email installed on server.",
                         }));
    EXPECT_EQ(calc.updateKenoChild(1200, 10, 3, "5", "9", "3|1|2|3|"), 0);
    EXPECT_EQ(way(9, "ValueOfTicket"), 1200);
    EXPECT_EQ(way(9, "NumbersPosted"), 3);
    EXPECT_EQ(number("select WinAmount from keno_big_wins where seqnumber = 9"), 1200);
    EXPECT_THROW(calc.updateKenoChild(1, 10, 3, "5 or 1=1", "9", "3|1|2|3|"), ComError);
}

TEST_F(WinreckonTest, AConfigurationValueIsTheNumberItsTextBeginsWith)
{
    if (m_db.isPostgreSQL())
        GTEST_SKIP() << "the columns hold numbers only on PostgreSQL";
    winreckon::clsWinreckon calc;
    const struct {
        const char *text;
        double approval;
        int balls;
    } cases[] = {{" 1500.00 ", 1500, 20}, {"", 0, 20}, {"abc", 0, 21}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        m_db.exec("update keno_game_config set MinWinGMApproval = ?, BallsDrawnPerGame = ?",
                  {std::string(c.text), c.balls == 21 ? 21.5 : 20.5});
        calc.PopulateGameConfiguration("A1");
        EXPECT_EQ(calc.MinWinGMApproval, c.approval);
        EXPECT_EQ(calc.BallsDrawnPerGame, c.balls == 21 ? 22 : 20);
    }
}

// ---- Through the component host, as the writer's evaluation calls it ----------------------------

TEST_F(WinreckonTest, AnswersAndFailsThroughTheComponentHostAsInProcess)
{
    kenohost::registerServers();
    platform::ComponentHostOptions options;
    options.siteKey = "winreckon-test-key";
    testsupport::useSiteTls(options);
    platform::ComponentHost host(options);
    const int port = host.start();
    platform::ComponentSettings settings;
    settings.siteKey = options.siteKey;
    testsupport::useSiteTls(settings);
    platform::setComponentSettings(settings);
    ticket({.sequence = 1, .ways = {{"3|1|2|3|"}}});

    const auto remote = platform::CreateObject("winreckon.clswinreckon", "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(remote->call("calculatetickets", {"A1", "5", "7", "", 999, "N"}), platform::Variant("0"));
    EXPECT_EQ(way(1, "ValueOfTicket"), 10);
    try {
        remote->call("CalculateTickets", {"A1", "5", "7", "", 999, "N"});
        FAIL() << "a second verification must fail";
    } catch (const ComError &error) {
        EXPECT_EQ(error.number(), -24);
        EXPECT_EQ(error.source(), "clsWinreckon.CalculateTickets");
        EXPECT_EQ(error.description(), std::string(winreckon::codes::kFailurePrefix) +
                                           "  This game has already been verified.  Calculate tickets failed.");
    }
    EXPECT_EQ(remote->call("InsertKenoBigWins", {"A1", "10"}), platform::Variant(0LL));
    host.stop();
}

} // namespace

namespace {

// The ball-draw server verifies the game through the component host, with this calculation behind it.
TEST_F(WinreckonTest, TheBallDrawServerVerifiesAGameWithTheRealCalculation)
{
    kenohost::registerServers();
    platform::ComponentHostOptions options;
    options.siteKey = "winreckon-drumlink-key";
    testsupport::useSiteTls(options);
    platform::ComponentHost host(options);
    const int port = host.start();
    platform::ComponentSettings settings;
    settings.siteKey = options.siteKey;
    testsupport::useSiteTls(settings);
    platform::setComponentSettings(settings);
    m_db.exec("update keno_game_config set NumberOfBalls = 80, MinGameTimeOpen = 5, AutoStart = 1, AutoClose = 0, "
              "AutoBoardClear = 1, BallDrawDelaySecs = 2, GameStartTime = '00:00', GameFinishTime = '00:00', "
              "ShutdownGame = 'N', GamesNotArchived = 10");
    m_db.exec("update KENO_BDRAWPARAM2 set strGameLocation = 'A1', fEdit = 0, fReset = 0, fGameExists = 0, fOpenGame = 0, "
              "intBallCount = 20, strBallDrawString = ?, intSelected = 0, intBallFound = 0, intGameNumber = 10, "
              "intTerminalNum = 5, strLogId = '7', intMinGameTime = 0, intAutoStart = 0, intAutoClose = 0, "
              "intAutoBoardClear = 0, intGameRange = 999, intNumGames = 0, MaxBallsDrawn = 20, StartTime = '10:00:00'",
              {kDraw});
    ticket({.sequence = 1, .ways = {{"3|1|2|3|"}}});

    const auto server = platform::CreateObject("prjDrumlink.clsDrumlink", "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(server->call("VerifyGame", {"A1", "5", "7", "", 999, false, "N"}), platform::Variant("0"));
    EXPECT_EQ(way(1, "ValueOfTicket"), 10);
    EXPECT_EQ(status(1), "F");
    EXPECT_EQ(number("select count(*) from keno_trans_log where trans_type = 'VG' and absGameNumber = 10"), 1);
    EXPECT_EQ(number("select intGameNumber from KENO_BDRAWPARAM2"), 11);
    EXPECT_NE(dayFile().find("Winners for Game Number  10"), std::string::npos);
    platform::setComponentSettings({});
}

} // namespace
