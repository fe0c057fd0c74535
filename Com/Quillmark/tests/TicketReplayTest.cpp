#include "QuillmarkFixture.h"

namespace {

class ReplayTest : public QuillmarkTest {
protected:
    std::string soldTicket(const char *gca, int largest, const char *og, const char *eg, int columns, int games,
                           long long absGame, const platform::VariantList &optional = {"S"})
    {
        openGame(absGame);
        return "0012 " + sequenceOf(sell(gca, largest, og, eg, columns, games, optional));
    }
    std::string replay(const std::string &number, const char *terminal = "12", const char *customer = "")
    {
        return dec(call("replay_ticket", {enc(number), "N", kLocation, terminal, "5", "999", customer}));
    }
    static std::vector<std::string> fields(const std::string &text)
    {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (auto at = text.find('|'); ; at = text.find('|', start)) {
            parts.push_back(text.substr(start, at - start));
            if (at == std::string::npos)
                return parts;
            start = at + 1;
        }
    }
};

} // namespace

TEST_F(ReplayTest, ReplaysOnlyTicketsWhoseGamesAreAllDrawn)
{
    const struct {
        const char *name;
        int games;
        long long soldAt;
        long long replayedAt;
        bool replayed;
    } cases[] = {
        {"its only game still open", 1, 10, 10, false},
        {"the next game open", 1, 10, 11, true},
        {"ten games, three left across the wrap", 10, 995, 1003, false},
        {"ten games, all drawn across the wrap", 10, 995, 1006, true},
        // The displayed numbers have come round to the same game a cycle later.
        {"an earlier cycle's ticket", 1, 10, 1010, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string number = soldTicket(kWaysGCA, 3, kWaysOG, kWaysEG, 2, c.games, c.soldAt, {"S", "77"});
        openGame(c.replayedAt);
        const long long before = ticketRows();
        const std::string result = replay(number, "12", "99");
        if (!c.replayed) {
            EXPECT_EQ(result, "-21");
            EXPECT_EQ(ticketRows(), before);
            continue;
        }
        const auto f = fields(result);
        ASSERT_EQ(f.size(), 11u) << result;
        EXPECT_EQ(f[0], " " + std::to_string(4 * c.games));
        EXPECT_EQ(f[4], std::to_string(c.replayedAt));
        EXPECT_EQ(f[5], std::to_string(c.games));
        EXPECT_EQ(f[6], kWaysGCA);
        EXPECT_EQ(f[7], kWaysOG);
        EXPECT_EQ(f[10], "N");
        const platform::VariantList seq{std::stoll(f[1])};
        EXPECT_EQ(count("select count(*) from keno_parent where SeqNumber = ? and Customer = '77' and GameNumber = ? "
                        "and absGameNumber = ? and LogId = 5",
                        {seq[0], c.replayedAt % 1000, c.replayedAt}),
                  1);
        EXPECT_EQ(count("select count(*) from keno_child where SeqNumber = ?", seq), 3);
        EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'RT' and SeqNumber = ? and notes = ?",
                        {seq[0], "Replay of " + number}),
                  1);
    }
}

TEST_F(ReplayTest, ReplaysArchivedAndRegionTickets)
{
    m_db.exec("insert into keno_wager_type (WagerType, Active, GameLocation) values ('SB', 'A', 'A1')");
    seedPayTable("SB", 40);
    const std::string region = soldTicket("1;2.00;SB;?", 1, "", "", 0, 3, 10, {"S", "", "B"});
    openGame(20);
    const auto f = fields(replay(region));
    ASSERT_EQ(f.size(), 11u);
    EXPECT_EQ(f[0], " 6"); // a straight ticket is charged each game
    std::string bottom;
    for (int n = 41; n <= 80; ++n)
        bottom += std::to_string(n) + ";";
    EXPECT_EQ(f[7], bottom + "?");

    const std::string archived = soldTicket(kWaysGCA, 3, kWaysOG, kWaysEG, 2, 2, 20, {"P"});
    for (const char *table : {"keno_parent", "keno_child", "keno_ways_played", "keno_original_group"}) {
        m_db.exec(std::string("create table moved as select * from ") + table + " where SeqNumber = ?",
                  {std::stoll(archived.substr(5))});
        m_db.exec(std::string("delete from ") + table + " where SeqNumber = ?", {std::stoll(archived.substr(5))});
        const auto columns = m_db.query(std::string("select * from ") + table + " where 1 = 0").columns();
        std::string list;
        for (const auto &column : columns)
            list += (list.empty() ? "" : ", ") + column;
        m_db.exec(std::string("insert into ") + table + "_archive (" + list + ") select " + list + " from moved");
        m_db.exec("drop table moved");
    }
    openGame(22);
    const auto g = fields(replay(archived));
    ASSERT_EQ(g.size(), 11u);
    EXPECT_EQ(g[0], " 4"); // a parlay is charged one game
    EXPECT_EQ(g[10], "Y");
}

TEST_F(ReplayTest, RefusalsWriteNothing)
{
    const std::string number = soldTicket(kWaysGCA, 3, kWaysOG, kWaysEG, 2, 1, 10);
    openGame(11);
    const long long before = ticketRows();
    EXPECT_EQ(replay(number, "99"), "-22");
    m_db.exec("update keno_terminal_config set Active = 'N' where TerminalNum = 7");
    EXPECT_EQ(replay(number, "7"), "-23");
    EXPECT_EQ(replay("0012 999999"), "-1.5");
    EXPECT_EQ(replay("0012-x"), "-3");
    // The header, group and ways rows are written before the old ways are found missing.
    m_db.exec("delete from keno_child");
    EXPECT_EQ(replay(number), "-12");
    EXPECT_EQ(ticketRows(), before - 3);
}

// From the console's 00:00 (the open game's finish stamped, the players told it is closed) until
// the close, nothing is replayed into the game; the game the close opens takes the replay.
TEST_F(ReplayTest, NothingIsReplayedIntoAGameWhoseTimeRanOut)
{
    const std::string number = soldTicket(kWaysGCA, 3, kWaysOG, kWaysEG, 2, 1, 10);
    openGame(11);
    m_db.exec("update keno_ball_draw set t_stamp_finish = '2026-01-01 10:05:00' where GameStatus = 'O'");
    const long long before = ticketRows();
    EXPECT_EQ(replay(number), "-29");
    EXPECT_EQ(ticketRows(), before);
    openGame(12);
    EXPECT_GT(replay(number).size(), 3u);
}

// The legal limit is the cost of one game, whatever the number of games or the ticket type; a
// replay over it is refused after its ways were copied, and the copies go with it.
TEST_F(ReplayTest, ComparesTheCostOfOneGameWithTheMaximumWager)
{
    const struct {
        const char *ticketType;
        double maxWager;
        const char *expected; // the amount field, or the code
    } cases[] = {{"S", 4.00, " 20"}, {"P", 4.00, " 4"}, {"S", 3.99, "-28"}, {"P", 3.99, "-28"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.ticketType) + " " + std::to_string(c.maxWager));
        m_db.exec("update keno_game_config set MaxWager = 100");
        const std::string number = soldTicket(kWaysGCA, 3, kWaysOG, kWaysEG, 2, 5, 10, {c.ticketType});
        m_db.exec("update keno_game_config set MaxWager = ?", {c.maxWager});
        openGame(20);
        const long long before = ticketRows();
        const std::string result = replay(number);
        EXPECT_EQ(result.substr(0, result.find('|')), c.expected);
        if (result.size() <= 3) {
            EXPECT_EQ(ticketRows(), before);
        }
    }
}

// A replay is a new sale of the old ticket's ways: a wager type the location no longer sells as
// the ticket plays it is refused with the code of a wager type that is not there, nothing written.
TEST_F(ReplayTest, ReplaysOnlyWagerTypesTheLocationSellsToday)
{
    const std::string number = soldTicket(kWaysGCA, 3, kWaysOG, kWaysEG, 2, 1, 10);
    openGame(11);
    const struct {
        const char *arrange;
        const char *undo;
    } cases[] = {
        {"update keno_wager_type set Active = 'I'", "update keno_wager_type set Active = 'A'"},
        {"update keno_pay_table set WagerType = 'XX' where NumofSpotsPlayed = 2",
         "update keno_pay_table set WagerType = 'BI'"},
        {"update keno_wager_type set TicketType = 'P'", "update keno_wager_type set TicketType = null"},
        // A catch its ways can make has lost its row: the game's calculation could not settle it.
        {"delete from keno_pay_table where NumofSpotsPlayed = 2 and NumOfSpotsPosted = 1",
         "insert into keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, BaseUOM, PayoutPerUOM, "
         "PayoutPerUOMSecondary, RolloverValue, LastBallBonus, GameLocation) values ('BI', 2, 1, 1, 0, 0, 0, 0, 'A1')"},
        // A lottery ticket is never paid as a card.
        {"update keno_parent set TicketType = 'L', specialtype = 'G'",
         "update keno_parent set TicketType = 'S', specialtype = ''"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arrange);
        m_db.exec(c.arrange);
        const long long before = ticketRows();
        EXPECT_EQ(replay(number), "-24");
        EXPECT_EQ(ticketRows(), before);
        m_db.exec(c.undo);
    }
    EXPECT_EQ(fields(replay(number)).size(), 11u);
}
