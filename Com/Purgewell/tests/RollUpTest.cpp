// The daily wager roll-up the end-of-day reports read.
#include "PurgewellFixture.h"

namespace {

// A way of a ticket sold today at the location.
void soldWay(PurgewellTest &t, long long seq, int spots, double price, int games, double won,
             const std::string &location = PurgewellTest::kLocation, bool soldToday = true)
{
    // The parent row goes in with the first way of a ticket, and later calls with the same number
    // add only a child row. The lookup ignores the location, so a number already used at one
    // location gets no parent at another.
    if (t.count("select count(*) from keno_parent where SeqNumber = ?", {seq}) == 0) {
        t.m_db.exec("insert into keno_parent (TerminalNum, SeqNumber, GameLocation, NumberOfGames, status) "
                    "values (12, ?, ?, ?, 'F')",
                    {seq, location, games});
        // With soldToday false the ticket has its rows but no sale in the log, which is how the
        // tests make a ticket that the day must not count. Odd numbers are logged as CT and even
        // ones as RT, so both kinds of sale are covered.
        if (soldToday)
            t.logRow("2026-12-12", "10:00:00", seq % 2 ? "CT" : "RT", 12, seq, {}, location);
    }
    t.m_db.exec("insert into keno_child (TerminalNum, SeqNumber, NumOfNums, Price, WagerType, GameLocation, "
                "ValueOfTicket) values (12, ?, ?, ?, 'BI', ?, ?)",
                {seq, spots, price, location, won});
}

// Gives one text line per group, ordered by spots. Each value is followed by a space, the last one
// too, so expected texts need the space before the line end.
std::string groups(PurgewellTest &t, const std::string &location = PurgewellTest::kLocation)
{
    std::string all;
    platform::Recordset rs = t.m_db.query(
        "select WagerType, NumOfNums, sales, wins, netsales, PercentOfSales from Keno_RolledUp_DailyWagers "
        "where GameLocation = ? order by NumOfNums",
        {location});
    for (const auto &row : rs.rows()) {
        for (const auto &value : row)
            all += vb::CStr(value) + " ";
        all += "\n";
    }
    return all;
}

} // namespace

TEST_F(PurgewellTest, RollUpCountsEachSaleOverItsGamesWithItsShareOfTheDay)
{
    soldWay(*this, 1, 3, 1.00, 5, 3.00); // 5.00 sold, 3.00 won
    soldWay(*this, 2, 3, 5.00, 5, 0.00); // the same group: 30.00 in all
    soldWay(*this, 3, 4, 2.00, 5, 12.50); // 10.00 sold: a quarter of the day
    soldWay(*this, 4, 4, 9.00, 1, 0.00, kLocation, false); // sold on an earlier day: not today's sale
    soldWay(*this, 5, 4, 7.00, 1, 0.00, "B2");
    // No sale stands behind this row. It shows that a run for A1 leaves the rows of B2 as they
    // are.
    m_db.exec("insert into Keno_RolledUp_DailyWagers values ('XX', 1, 1, 0, 1, 'B2', 100)");
    m_db.exec("insert into keno_pay_table (WagerType, NumofSpotsPlayed, GameLocation, ExpectedReturn) values "
              "('BI', 3, 'A1', 0.25), ('BI', 3, 'A1', 0.5), ('BI', 4, 'A1', 0.125), ('BI', 4, 'B2', 0.5)");

    for (int run = 0; run < 2; ++run) { // a second run replaces the rows
        SCOPED_TRACE(run);
        EXPECT_EQ(code("BuildKeno_RolledUp_DailyWagers", {kLocation}), "0");
        // The 3-spot group sold 5.00 + 25.00 = 30 and won 3, so it nets 27 and has 30 of the day's
        // 40, or 75 percent. The 4-spot group won more than it sold: 10 - 12.5 = -2.5.
        EXPECT_EQ(groups(*this), "BI 3 30 3 27 75 \nBI 4 10 12.5 -2.5 25 \n");
        // The result is 1 plus the sum of the pay table's returns for the group: 1 + 0.25 + 0.5 =
        // 1.75.
        EXPECT_EQ(text("select ExpectedReturn from keno_ExpectedReturn where GameLocation = 'A1' and "
                       "NumofSpotsPlayed = 3"),
                  "1.75");
        // One row for each of A1's two spot counts. B2's pay table row adds none, and the second
        // run does not double them.
        EXPECT_EQ(count("select count(*) from keno_ExpectedReturn"), 2);
    }
    EXPECT_EQ(groups(*this, "B2"), "XX 1 1 0 1 100 \n");
}

TEST_F(PurgewellTest, RollUpCountsWhatAPartlyRefundedTicketKeptAsTheDrawerDoes)
{
    // The day's money as the log has it: each sale, and what voids and quits gave back.
    const auto moneyRow = [this](long long seq, const char *type, double amount) {
        // The amounts carry their sign: money given back is negative, so a plain sum gives what
        // the drawer kept.
        m_db.exec("insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, Trans_Type, GameLocation, "
                  "t_stamp_time, shift, logid, amount) values (12, ?, '2026-12-12', ?, 'A1', '10:00:00', 3, 5, ?)",
                  {seq, type, amount});
    };
    // A 3-game ticket of a 3-spot and a 4-spot way at 1.00 each, quit after its first game.
    for (int spots : {3, 4})
        m_db.exec("insert into keno_child (TerminalNum, SeqNumber, NumOfNums, Price, WagerType, GameLocation, "
                  "ValueOfTicket) values (12, 1, ?, 1.00, 'BI', 'A1', ?)",
                  {spots, spots == 3 ? 2.00 : 0.00});
    m_db.exec("insert into keno_parent (TerminalNum, SeqNumber, GameLocation, NumberOfGames, status) "
              "values (12, 1, 'A1', 3, 'V')");
    // Two ways at 1.00 over 3 games make 6.00. Two games are given back, 4.00, so each way keeps
    // 1.00 for the game played.
    moneyRow(1, "CT", 6.00);
    moneyRow(1, "QR", -4.00);
    // soldWay is told to log nothing here, so that moneyRow alone writes this ticket's log rows,
    // with their amounts. It also stores status F, hence the update to V that follows.
    soldWay(*this, 2, 3, 1.00, 2, 0.00, kLocation, false); // voided before its first game: no sale
    m_db.exec("update keno_parent set status = 'V' where SeqNumber = 2");
    moneyRow(2, "CT", 2.00);
    moneyRow(2, "VT", -2.00);
    soldWay(*this, 3, 3, 2.00, 1, 0.00, kLocation, false); // a replay of one game, kept whole
    moneyRow(3, "RT", 2.00);

    EXPECT_EQ(code("BuildKeno_RolledUp_DailyWagers", {kLocation}), "0");
    // The 3-spot group is 1.00 kept of the quit ticket plus the 2.00 replay, and the 4-spot group
    // is the other 1.00. That makes 3 and 1 of 4, and the voided ticket adds nothing. The log
    // agrees: 6 - 4 + 2 - 2 + 2 = 4.
    EXPECT_EQ(groups(*this), "BI 3 3 2 1 75 \nBI 4 1 0 1 25 \n");
    // The drawer's handle: sales and replays less what voids and quits gave back.
    EXPECT_DOUBLE_EQ(std::stod(text("select sum(amount) from keno_trans_log where Trans_Type in "
                                    "('CT', 'RT', 'VT', 'QR')")),
                     std::stod(text("select sum(sales) from Keno_RolledUp_DailyWagers")));
}

TEST_F(PurgewellTest, RollUpOfADayWithoutSalesIsEmptyButDone)
{
    soldWay(*this, 4, 4, 9.00, 1, 0.00, kLocation, false);
    m_db.exec("insert into keno_pay_table (WagerType, NumofSpotsPlayed, GameLocation, ExpectedReturn) values "
              "('BI', 3, 'A1', 0.25)");
    EXPECT_EQ(code("BuildKeno_RolledUp_DailyWagers", {kLocation}), "0");
    EXPECT_EQ(groups(*this), "");
    // The expected returns come from the pay table and not from sales, so they are built on a day
    // without any: 1 + 0.25.
    EXPECT_EQ(text("select ExpectedReturn from keno_ExpectedReturn"), "1.25");
}

TEST_F(PurgewellTest, RollUpFailuresKeepTheRowsBefore)
{
    // Each table is refused once at its delete and once at its insert, and each of the four steps
    // has its own answer.
    const struct {
        const char *table;
        Refusal refusal;
        const char *expected;
    } cases[] = {
        {"Keno_RolledUp_DailyWagers", Refusal::Delete, "-1"},
        {"keno_ExpectedReturn", Refusal::Delete, "-8"},
        {"Keno_RolledUp_DailyWagers", Refusal::Insert, "-2"},
        {"keno_ExpectedReturn", Refusal::Insert, "-7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        FreshSite site;
        soldWay(site, 1, 3, 1.00, 5, 3.00);
        // Rows with values that no run would compute from this sale. They give the deletes
        // something to refuse, and a run that was only partly undone would show in the snapshot.
        site.m_db.exec("insert into Keno_RolledUp_DailyWagers values ('BI', 3, 99, 0, 99, 'A1', 100)");
        site.m_db.exec("insert into keno_ExpectedReturn values ('BI', 3, 'A1', 9)");
        site.m_db.exec("insert into keno_pay_table (WagerType, NumofSpotsPlayed, GameLocation, ExpectedReturn) "
                       "values ('BI', 3, 'A1', 0.25)");
        site.refuse(c.table, c.refusal);
        const std::string before = site.snapshot();
        EXPECT_EQ(site.code("BuildKeno_RolledUp_DailyWagers", {kLocation}), c.expected);
        // A refused step must also undo the steps that ran before it, or the reports would find a
        // table emptied or half rebuilt.
        EXPECT_EQ(site.snapshot(), before);
    }
}
