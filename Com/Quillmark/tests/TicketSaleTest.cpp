#include "QuillmarkFixture.h"

#include <Inkroll/LogOutput.h>

#include <Winreckon/clsWinreckon.h>
#include <component/ComError.h>
#include <core/data/ConnectionPool.h>
#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>
#include <core/rules/SaleEnd.h>
#include <clock/Clock.h>

#include <unistd.h>


namespace {

std::vector<std::string> fields(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// Game 10 drawn 1 to 20 in order and closed, game 11 open, ready for game 10's calculation.
void drawGameTenInOrderAndOpenEleven(testsupport::TestDatabase &db)
{
    db.exec("update keno_game_config set BallsDrawnPerGame = 20, MaxAggregateWinAmount = 1000000, MinWinGMVideo = 2000, "
             "MinAmountInAggregateCalc = 0, AutoGame = 0");
    db.exec("update keno_terminal_config set rng = '0'");
    db.exec("update keno_wager_type set ProgressiveFlag = 'N', ProgressiveAmount = 0, DDConsolation = 0, BaseUOM = 1");
    db.exec("update keno_ball_draw set GameStatus = 'C', BallDrawString = "
             "'1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20' where absGameNumber = 10");
    db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus) values (11, 11, 'A1', 'O')");
    db.exec("insert into KENO_BDRAWPARAM2 (gamelocation, gamestatus) values ('A1', 1)");
}

} // namespace

TEST_F(QuillmarkTest, SellsAWayTicketWithItsRowsAndPrintsItsLine)
{
    const auto result = fields(sell(kWaysGCA, 3, kWaysOG, kWaysEG, 2, 5, {"S", "", "", "", "", "Y"}), '|');
    ASSERT_EQ(result.size(), 5u);
    EXPECT_EQ(result[0], "20");
    EXPECT_EQ(result[2], "2026-12-12");
    EXPECT_EQ(result[3], "12:00:00");
    EXPECT_EQ(result[4], "10");
    const platform::VariantList key{std::stoll(result[1])};
    EXPECT_EQ(count("select count(*) from keno_parent where SeqNumber = ? and GameNumber = 10 and absGameNumber = 10 "
                    "and NumberOfGames = 5 and TerminalNum = 12 and LogId = 5 and shift = 1 and status is null",
                    key),
              1);
    EXPECT_EQ(m_db.scalar("select GCAInfo from keno_ways_played where SeqNumber = ?", key).text(), kWaysGCA);
    EXPECT_EQ(m_db.scalar("select NumbersPlayed from keno_original_group where SeqNumber = ?", key).text(), kWaysOG);
    const auto children = m_db.query("select NumbersPlayed, NumOfNums, Price, WagerType from keno_child "
                                     "where SeqNumber = ? order by NumOfNums, NumbersPlayed", key);
    ASSERT_EQ(children.RecordCount(), 3);
    EXPECT_EQ(children.rows()[0][0].text(), "2|1|2|");
    EXPECT_EQ(children.rows()[2][0].text(), "3|1|2|3|"); // the array's closing "?" stays out
    EXPECT_EQ(number("select sum(Price) from keno_child where SeqNumber = ?", key), 4.0);
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'CT' and SeqNumber = ? and amount = 20 "
                    "and notes = 'QP' and GameNumber = 10 and shift = 1",
                    key),
              1);
    const std::string line = dayFile();
    EXPECT_NE(line.find("CT"), std::string::npos);
    EXPECT_NE(line.find("$20.00"), std::string::npos);
    EXPECT_NE(line.find("QP"), std::string::npos);
}

// One sale refused for each reason, each on a fresh site: the code comes back enciphered and not a row,
// not a progressive cent and not a printed line is left.
struct SaleRefusal {
    const char *name;
    const char *arrange; // a statement run on the site first, or ""
    std::string gca;
    std::string eg;
    int egColumns;
    std::string terminal;
    int games;
    std::string special;
    std::string progressive;
    const char *expected;
    int hour = 12;
    int second = 0;
};

// Failure messages name the case instead of dumping the struct's bytes.
void PrintTo(const SaleRefusal &refusal, std::ostream *out)
{
    *out << refusal.name;
}

class SaleRefusalTest : public QuillmarkTest, public testing::WithParamInterface<SaleRefusal> {};

TEST_P(SaleRefusalTest, LeavesNothingBehind)
{
    const SaleRefusal &c = GetParam();
    if (*c.arrange)
        m_db.exec(c.arrange);
    setClock(c.hour, 0, c.second);
    const platform::Variant answer =
        call("write_ticket", {c.games, enc(c.gca), 3, enc(kOneWayOG), 15, enc(c.eg), c.egColumns, c.terminal, "N",
                              kLocation, "5", 999, "S", "", c.special, c.progressive});
    EXPECT_NE(answer.text(), c.expected);
    EXPECT_EQ(dec(answer), c.expected);
    EXPECT_EQ(ticketRows(), 0);
    EXPECT_DOUBLE_EQ(number("select ProgressiveAmount from keno_wager_type"), 0);
    EXPECT_EQ(dayFile(), "");
}

const std::string kGca = QuillmarkTest::kOneWayGCA;
const std::string kEg = QuillmarkTest::kOneWayEG;

INSTANTIATE_TEST_SUITE_P(
    Sale, SaleRefusalTest,
    testing::Values(
        SaleRefusal{"ShutDown", "update keno_game_config set ShutdownGame = ' Y '", kGca, kEg, 0, "12", 1, "", "",
                    "-13"},
        SaleRefusal{"TwoConfigRows",
                    "insert into keno_game_config (GameLocation, ShutdownGame, GameStartTime, GameFinishTime, "
                    "MaxWager) values ('A1', 'N', '10:00', '02:00', 100)",
                    kGca, kEg, 0, "12", 1, "", "", "-14"},
        SaleRefusal{"NoConfigRow", "delete from keno_game_config", kGca, kEg, 0, "12", 1, "", "", "-15"},
        SaleRefusal{"OutsideHours", "", kGca, kEg, 0, "12", 1, "", "", "-17", 2, 1},
        SaleRefusal{"WaysDisagree", "", kGca, kEg, 1, "12", 1, "", "", "-22"},
        SaleRefusal{"TerminalNotANumber", "", kGca, kEg, 0, "12 or 1=1", 1, "", "", "-22"},
        SaleRefusal{"NoGames", "", kGca, kEg, 0, "12", 0, "", "", "-22"},
        SaleRefusal{"ProgressiveTypeUnknown", "update keno_wager_type set WagerType = 'XX'", kGca, kEg, 0, "12", 1,
                    "", "Y", "-20"},
        SaleRefusal{"UnknownTerminal", "", kGca, kEg, 0, "99", 1, "", "", "-18"},
        SaleRefusal{"InactiveTerminal", "update keno_terminal_config set Active = 'N' where TerminalNum = 12", kGca,
                    kEg, 0, "12", 1, "", "", "-19"},
        SaleRefusal{"OneCentOverMaxWager", "update keno_game_config set MaxWager = 1.99", kGca, kEg, 0, "12", 1, "",
                    "", "-25"},
        SaleRefusal{"TwoOpenGames",
                    "insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus) "
                    "values (11, 11, 'A1', 'O')",
                    kGca, kEg, 0, "12", 1, "", "", "-1"},
        SaleRefusal{"NoOpenGame", "delete from keno_ball_draw", kGca, kEg, 0, "12", 1, "", "", "-2"},
        // The console's clock ran out: the players were told the game is closed, before its close.
        SaleRefusal{"OpenGameWhoseTimeRanOut",
                    "update keno_ball_draw set t_stamp_finish = '2026-01-01 10:05:00' where GameStatus = 'O'", kGca,
                    kEg, 0, "12", 1, "", "", "-28"},
        SaleRefusal{"TwoShifts", "insert into keno_shift (GameLocation, Shift) values ('A1', 2)", kGca, kEg, 0, "12",
                    1, "", "", "-11"},
        SaleRefusal{"NoShift", "delete from keno_shift", kGca, kEg, 0, "12", 1, "", "", "-12"},
        SaleRefusal{"RegionWithoutRegion", "", "1;2.00;SB;?0;0;BI;?0;0;BI;?", "", 0, "12", 1, "", "", "-27"},
        // Met after the header, group and ways rows were written, which the refusal takes back.
        SaleRefusal{"WayWithoutPrice", "", kGca, "2|5|12|?", 0, "12", 1, "", "", "-26"},
        // Tickets the game's calculation could not settle, and with them no other ticket of the game.
        SaleRefusal{"NoPayTableRowForItsSpotCount", "delete from keno_pay_table where NumofSpotsPlayed = 3", kGca,
                    kEg, 0, "12", 1, "", "", "-22"},
        SaleRefusal{"NoPayTableRowForACatchItsWayCanMake",
                    "delete from keno_pay_table where NumofSpotsPlayed = 3 and NumOfSpotsPosted = 2", kGca, kEg, 0,
                    "12", 1, "", "", "-22"},
        SaleRefusal{"PayTableOfAnotherLocation", "update keno_pay_table set GameLocation = 'B2'", kGca, kEg, 0, "12",
                    1, "", "", "-22"},
        SaleRefusal{"InOrderOnAWagerTypeThatIsNot", "", kGca, kEg, 0, "12", 1, "P", "", "-22"},
        SaleRefusal{"InOrderOnAnOrderMattersTypeWithoutPayTable",
                    "update keno_wager_type set SpecialType = 'P', WagerType = 'OM'", "0;0;OM;?0;0;OM;?1;2.00;OM;?",
                    kEg, 0, "12", 1, "P", "", "-22"},
        // PostgreSQL kept "Y" of "Y\0" and paid the ticket from the pool it never fed.
        SaleRefusal{"ProgressiveFlagWithANulByte", "", kGca, kEg, 0, "12", 1, "", std::string("Y\0", 2), "-22"}),
    [](const testing::TestParamInfo<SaleRefusal> &info) { return std::string(info.param.name); });

// The master's console started the game's clock for five minutes at 12:00:00 and has not stopped
// the sale (a box open on it): the server refuses the sale itself from the clock's end, as it
// refuses a game whose sale the console stopped.
TEST_F(QuillmarkTest, TheServerStopsTheSaleAtTheEndOfTheGamesClockWhateverTheConsoleDoes)
{
    setClock(12, 0, 0);
    m_db.exec("update keno_ball_draw set t_stamp_sale_end = ? where GameStatus = 'O'",
              {core::saleEndAfter(platform::now(), 300)});
    const struct {
        int minute, second;
        bool sells;
    } moments[] = {{4, 59, true}, {5, 0, false}, {9, 0, false}};
    for (const auto &m : moments) {
        SCOPED_TRACE(std::to_string(m.minute) + ":" + std::to_string(m.second));
        setClock(12, m.minute, m.second);
        const std::string answer = sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0);
        if (m.sells)
            EXPECT_GT(answer.size(), 3u) << answer;
        else
            EXPECT_EQ(answer, "-28");
    }
    EXPECT_EQ(count("select count(*) from keno_parent"), 1) << "the sale before the end, and nothing after it";
}

// The pay table must hold every catch a way can make: up to its spots, or to the balls the
// location's game draws where that is fewer (20 where the location names none).
TEST_F(QuillmarkTest, ThePayTableIsCheckedForTheCatchesTheLocationsDrawCanMake)
{
    m_db.exec("delete from keno_pay_table where NumofSpotsPlayed = 3 and NumOfSpotsPosted = 3");
    struct Draw {
        const char *balls;
        bool sells;
    };
    for (const Draw draw : {Draw{"2", true}, Draw{"3", false}, Draw{"null", false}, Draw{"0", false}}) {
        SCOPED_TRACE(draw.balls);
        m_db.exec(std::string("update keno_game_config set BallsDrawnPerGame = ") + draw.balls);
        const std::string answer = sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0);
        EXPECT_EQ(answer.size() > 3, draw.sells) << answer;
        if (!draw.sells) {
            EXPECT_EQ(answer, "-22");
        }
    }
    EXPECT_EQ(count("select count(*) from keno_parent"), 1) << "the one sale, and nothing of the refused ones";
}

// The database refuses every transaction row: the sale's last write fails after the progressive share
// was added, and the refusal takes the share back with the ticket.
TEST_F(QuillmarkTest, ARefusedSaleRowTakesBackTheProgressiveShare)
{
    if (m_db.isPostgreSQL()) {
        m_db.exec("create function refuse_row() returns trigger as $$ begin raise exception 'refused' "
                  "using errcode = '23000'; end $$ language plpgsql");
        m_db.exec("create trigger refuse_log before insert on keno_trans_log for each row execute function refuse_row()");
    } else {
        m_db.exec("create trigger refuse_log before insert on keno_trans_log begin select raise(abort, 'refused'); end");
    }
    EXPECT_EQ(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0, 1, {"S", "", "", "Y"}), "-10");
    EXPECT_EQ(ticketRows(), 0);
    EXPECT_DOUBLE_EQ(number("select ProgressiveAmount from keno_wager_type"), 0);
    EXPECT_EQ(dayFile(), "");
}

// A ticket's rows go to the database together: whichever the database refuses, the header among
// them, the sale answers that row's own code, and nothing of it stays, its line unprinted.
struct RefusedTicketRow {
    const char *name;
    const char *table;
    const char *eg; // the ticket's ways
    const char *expected;
};

void PrintTo(const RefusedTicketRow &refusal, std::ostream *out)
{
    *out << refusal.name;
}

class RefusedTicketRowTest : public QuillmarkTest, public testing::WithParamInterface<RefusedTicketRow> {};

TEST_P(RefusedTicketRowTest, AnswersThatRowsCode)
{
    const RefusedTicketRow &c = GetParam();
    const std::string table = c.table;
    if (m_db.isPostgreSQL()) {
        m_db.exec("create function refuse_row() returns trigger as $$ begin raise exception 'refused' "
                  "using errcode = '23000'; end $$ language plpgsql");
        m_db.exec("create trigger refuse_row before insert on " + table +
                  " for each row execute function refuse_row()");
    } else {
        m_db.exec("create trigger refuse_row before insert on " + table + " begin select raise(abort, 'refused'); end");
    }
    EXPECT_EQ(sell(kOneWayGCA, 3, kOneWayOG, c.eg, 0, 1, {"S", "", "", "Y"}), c.expected);
    EXPECT_EQ(ticketRows(), 0);
    EXPECT_DOUBLE_EQ(number("select ProgressiveAmount from keno_wager_type"), 0);
    EXPECT_EQ(dayFile(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sale, RefusedTicketRowTest,
    testing::Values(RefusedTicketRow{"Header", "keno_parent", QuillmarkTest::kOneWayEG, "-6"},
                    RefusedTicketRow{"Group", "keno_original_group", QuillmarkTest::kOneWayEG, "-7"},
                    RefusedTicketRow{"Ways", "keno_ways_played", QuillmarkTest::kOneWayEG, "-8"},
                    RefusedTicketRow{"Way", "keno_child", QuillmarkTest::kOneWayEG, "-9"},
                    RefusedTicketRow{"SaleRow", "keno_trans_log", QuillmarkTest::kOneWayEG, "-10"}),
    [](const testing::TestParamInfo<RefusedTicketRow> &info) { return std::string(info.param.name); });

TEST_F(QuillmarkTest, RegionWagersWriteOneWayOfTheirRegion)
{
    const struct {
        const char *gca;
        const char *special;
        long long numOfNums;
    } cases[] = {{"1;2.00;SE;?", "E", 32}, {"1;2.00;SB;?", "B", 40}, {"1;2.00;RT;?", "R", 40}};
    m_db.exec("insert into keno_wager_type (WagerType, Active, GameLocation) values ('SE', 'A', 'A1'), "
              "('SB', 'A', 'A1'), ('RT', 'A', 'A1'), ('DT', 'A', 'A1'), ('PR', 'A', 'A1')");
    seedPayTable("SE", 32);
    for (const char *type : {"SB", "RT"})
        seedPayTable(type, 40);
    for (const char *type : {"DT", "PR"})
        for (int spots = 1; spots <= 15; ++spots)
            seedPayTable(type, spots);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.gca);
        const std::string sale = sell(c.gca, 1, "", "", 0, 1, {"S", "", c.special});
        const auto rows = m_db.query("select NumbersPlayed, NumOfNums from keno_child where SeqNumber = ?",
                                     {std::stoll(sequenceOf(sale))});
        ASSERT_EQ(rows.RecordCount(), 1);
        EXPECT_EQ(rows.rows()[0][0].text(), " ");
        EXPECT_EQ(rows.rows()[0][1].integer(), c.numOfNums);
    }
    // Wager types that only look like regions are sold way by way from the exploded rows (under a
    // plain special type: a region's letter plays only its region's wager types).
    for (const char *type : {"DT", "PR"}) {
        SCOPED_TRACE(type);
        const std::string t = type;
        const std::string gca = "0;0;" + t + ";?0;0;" + t + ";?1;2.00;" + t + ";?";
        const std::string sale = sell(gca, 3, kOneWayOG, kOneWayEG, 0, 1, {"S", "", ""});
        const auto rows = m_db.query("select NumbersPlayed, NumOfNums, WagerType from keno_child where SeqNumber = ?",
                                     {std::stoll(sequenceOf(sale))});
        ASSERT_EQ(rows.RecordCount(), 1);
        EXPECT_EQ(rows.rows()[0][0].text(), "3|5|12|33|");
        EXPECT_EQ(rows.rows()[0][1].integer(), 3);
        EXPECT_EQ(rows.rows()[0][2].text(), type);
    }
}

TEST_F(QuillmarkTest, ChargesParlaysOneGameAndFeedsTheProgressive)
{
    const struct {
        const char *ticketType;
        const char *progressive;
        const char *amount;
        double progressiveAmount;
    } cases[] = {{"P", "", "2", 0}, {"S", "", "10", 0}, {"S", "Y", "10", 0.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.ticketType) + c.progressive);
        m_db.exec("update keno_wager_type set ProgressiveAmount = 0");
        const std::string sale = sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0, 5, {c.ticketType, "", "", c.progressive});
        EXPECT_EQ(fields(sale, '|')[0], c.amount);
        EXPECT_DOUBLE_EQ(number("select ProgressiveAmount from keno_wager_type"), c.progressiveAmount);
    }
    m_db.exec("update keno_game_config set MaxWager = 2");
    EXPECT_EQ(fields(sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0), '|')[0], "2"); // equal to the maximum is sold
}

// A progressive ticket of two wager types, two 2-spot ways at 1.00 on the first and one 3-spot way
// at 2.00 on the second: each progressive type's pool takes its own percentage of what is played on
// that type, over the ticket's games, and a type that is not progressive feeds nothing; the replay
// of the ticket feeds the same again.
TEST_F(QuillmarkTest, EachProgressivePoolGrowsByItsOwnShareOfTheStakesPlayedOnItsType)
{
    m_db.exec("insert into keno_wager_type (WagerType, Active, GameLocation, Progressive, ProgressiveFlag, "
              "ProgressiveAmount) values ('NP', 'A', 'A1', 0, 'N', 0), ('TP', 'A', 'A1', 10, 'Y', 0)");
    for (const char *type : {"NP", "TP"})
        for (int spots = 2; spots <= 3; ++spots)
            seedPayTable(type, spots);
    const struct {
        const char *first;  // the 2-spot ways' type
        const char *second; // the 3-spot way's type
        int games;
        double bi, np, tp;  // the pools afterwards
    } cases[] = {
        {"NP", "BI", 1, 0.10, 0, 0},    // the first row's type is not progressive
        {"BI", "NP", 3, 0.30, 0, 0},    // the first row's type is progressive, the other's stakes not its own
        {"BI", "TP", 2, 0.20, 0, 0.40}, // two pools, each by its own percentage
    };
    long long game = 10;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        m_db.exec("update keno_wager_type set ProgressiveAmount = 0");
        openGame(game);
        const std::string gca = std::string("0;0;") + c.first + ";?2;1.00;" + c.first + ";?1;2.00;" + c.second + ";?";
        const std::string sale = sell(gca, 3, kWaysOG, kWaysEG, 2, c.games, {"S", "", "", "Y"});
        ASSERT_GT(sale.size(), 3u) << sale;
        const auto pool = [&](const char *type) {
            return number("select ProgressiveAmount from keno_wager_type where WagerType = ?", {type});
        };
        EXPECT_DOUBLE_EQ(pool("BI"), c.bi);
        EXPECT_DOUBLE_EQ(pool("NP"), c.np);
        EXPECT_DOUBLE_EQ(pool("TP"), c.tp);

        game += c.games;
        openGame(game);
        const std::string replayed =
            dec(call("replay_ticket", {enc("0012 " + sequenceOf(sale)), "N", kLocation, "12", "5", "999", ""}));
        ASSERT_GT(replayed.size(), 3u) << replayed;
        EXPECT_DOUBLE_EQ(pool("BI"), 2 * c.bi);
        EXPECT_DOUBLE_EQ(pool("NP"), 2 * c.np);
        EXPECT_DOUBLE_EQ(pool("TP"), 2 * c.tp);
        game += c.games;
    }
}

TEST_F(QuillmarkTest, AFaultRaisedInsideASaleUndoesItUnderTheMembersSource)
{
    try {
        call("write_ticket", {1, enc(kOneWayGCA), 3, enc(kOneWayOG), -1, enc(kOneWayEG), 0, "12", "N", kLocation,
                              "5", 999, "S"});
        FAIL() << "a negative group size must fail the sale";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.number(), 9);
        EXPECT_EQ(error.source(), "clsTerminalConfig.write_ticket");
    }
    EXPECT_EQ(ticketRows(), 0);
}

TEST_F(QuillmarkTest, ASaleWhoseLineCannotBePrintedFailsAndLeavesNothing)
{
    // Log printing is on, but the site has no log printer: the station must not be told the sale
    // failed while the ticket stays sold.
    std::filesystem::remove_all(m_home / "spool" / "Inkroller");
    try {
        call("write_ticket", {1, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, enc(kOneWayEG), 0, "12", "Y", kLocation,
                              "5", 999, "S"});
        FAIL() << "a sale whose line cannot be printed must fail";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.source(), "clsTerminalConfig.write_ticket");
    }
    EXPECT_EQ(ticketRows(), 0);
    const auto translog = m_home / "translog" / "A1~3.txt";
    EXPECT_TRUE(!std::filesystem::exists(translog) || std::filesystem::file_size(translog) == 0);
}

// The sale's line is printed before the sale commits, while its transaction holds the location's
// lock and its rows: printing it must not take a second connection to the database. At a site whose
// account may hold one connection at a time, a station still sells and its line is in the day's file.
TEST_F(QuillmarkTest, ASaleAndItsLineTakeOneDatabaseConnection)
{
    if (!m_db.isPostgreSQL())
        GTEST_SKIP() << "a connection limit is the PostgreSQL server's";
    const std::string account = "keno_one_link_" + std::to_string(::getpid());
    m_db.exec("create role " + account + " login connection limit 1");
    m_db.exec("grant select, insert, update, delete on all tables in schema public to " + account);
    m_db.exec("grant usage, select, update on all sequences in schema public to " + account);
    const auto owner = m_home / "owner.dsn";
    std::ofstream(owner, std::ios::binary) << m_db.dataSourceText();
    std::ifstream site(m_db.dsnFile(), std::ios::binary);
    std::string text;
    for (std::string line; std::getline(site, line);)
        text += (line.rfind("Username=", 0) == 0 ? "Username=" + account : line) + "\n";
    site.close();
    std::ofstream(m_db.dsnFile(), std::ios::binary | std::ios::trunc) << text;
    // No connection is kept idle, so each counts only while it is in use: the fixture's own and the
    // server's reach the database by two names of one file, each with an idle list of its own.
    core::closePooledConnections();
    const std::size_t idleLimit = core::ConnectionPool::idleLimit();
    core::ConnectionPool::setIdleLimit(0);
    struct Restore {
        std::filesystem::path owner;
        std::string account;
        std::size_t idleLimit;
        ~Restore()
        {
            core::ConnectionPool::setIdleLimit(idleLimit);
            core::closePooledConnections();
            const auto direct = core::DatabaseConnection::open(core::resolveDataSource("FILEDSN=" + owner.string()));
            direct->execute("drop owned by " + account);
            direct->execute("drop role " + account);
        }
    } restore{owner, account, idleLimit};
    const std::string sale = sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0);
    ASSERT_GT(sale.size(), 3u) << sale;
    const std::string sequence = sequenceOf(sale);
    const auto lines = transactionLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const DayLine &line) {
        return std::find(line.fields.begin(), line.fields.end(), sequence) != line.fields.end();
    })) << dayFile();
}

// A disk too full for the sale's whole line: the sale is refused as for any line that cannot be
// printed, and the day's file keeps no part of the line, so it still ends with the last whole one.
TEST_F(QuillmarkTest, ASaleOnAFullDiskIsRefusedAndLeavesNoPartOfItsLine)
{
    const auto sell = [&] {
        return call("write_ticket", {1, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, enc(kOneWayEG), 0, "12", "N",
                                     kLocation, "5", 999, "S"});
    };
    sell();
    const auto rowsBefore = ticketRows();
    const auto translog = m_home / "translog" / "A1~3.txt";
    const auto readDay = [&] {
        std::ifstream in(translog, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string whole = readDay();
    inkroll::setFreeSpaceForTests(100); // less than a sale's heading and line
    try {
        sell();
        ADD_FAILURE() << "a sale whose line does not fit on the disk must fail";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.source(), "clsTerminalConfig.write_ticket");
        EXPECT_EQ(error.number(), 61);
    }
    inkroll::setFreeSpaceForTests(std::nullopt);
    EXPECT_EQ(ticketRows(), rowsBefore);
    EXPECT_EQ(readDay(), whole);
    sell(); // room again
    EXPECT_GT(ticketRows(), rowsBefore);
}

TEST_F(QuillmarkTest, GameHoursHoldADayOrRunPastMidnight)
{
    const struct {
        int h, m, s;
        const char *start;
        const char *finish;
        const char *shutdown;
        const char *expected;
    } cases[] = {
        {2, 0, 0, "10:00", "02:00", "N", "10"},   {2, 0, 1, "10:00", "02:00", "N", "-17"},
        {9, 59, 59, "10:00", "02:00", "N", "-17"}, {10, 0, 0, "10:00", "02:00", "N", "10"},
        // A day's hours hold only the day: the old reading left them open around the clock.
        {3, 0, 0, "08:00", "23:00", "N", "-17"},   {12, 0, 0, "08:00", "23:00", "N", "10"},
        {23, 0, 1, "08:00", "23:00", "N", "-17"},  {12, 0, 0, "10:00:59", "02:00", "y", "10"},
        {12, 0, 0, "10:00", "02:00", " Y ", "-13"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.h) + ":" + std::to_string(c.m) + ":" +
                     std::to_string(c.s));
        setClock(c.h, c.m, c.s);
        m_db.exec("update keno_game_config set GameStartTime = ?, GameFinishTime = ?, ShutdownGame = ?",
                  {c.start, c.finish, c.shutdown});
        const std::string sale = sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0);
        EXPECT_EQ(sale.size() > 3 ? fields(sale, '|')[4] : sale, c.expected);
    }
}

// A game hour no reader can take refuses the sale with the setting and its text named, so the
// manager knows what to correct, and nothing is sold.
TEST_F(QuillmarkTest, AnUnreadableGameHourNamesItsSetting)
{
    const struct {
        const char *start;
        const char *finish;
        const char *named;
    } cases[] = {
        {"00:00:00", ":00:00", "The Game Finish Time of this location, \":00:00\", is not a time of day."},
        {":30", "02:00", "The Game Start Time of this location, \":30\", is not a time of day."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.named);
        m_db.exec("update keno_game_config set GameStartTime = ?, GameFinishTime = ?", {c.start, c.finish});
        const auto before = ticketRows();
        try {
            sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0);
            ADD_FAILURE() << "sold";
        } catch (const platform::ComError &error) {
            EXPECT_EQ(error.number(), 13);
            EXPECT_EQ(error.description().rfind(c.named, 0), 0u) << error.description();
        }
        EXPECT_EQ(ticketRows(), before);
    }
}

TEST_F(QuillmarkTest, QueriesAnswerTheOpenGameStateAndWagerTypes)
{
    EXPECT_EQ(call("GetGameNumber", {kLocation}).integer(), 10);
    m_db.exec("insert into keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus) values (11, 11, 'A1', 'O')");
    EXPECT_EQ(call("GetGameNumber", {kLocation}).integer(), -1);
    m_db.exec("delete from keno_ball_draw");
    EXPECT_EQ(call("GetGameNumber", {kLocation}).integer(), -2);

    EXPECT_EQ(call("GetGameStatus", {kLocation}).integer(), -2);
    m_db.exec("insert into KENO_BDRAWPARAM2 (gamelocation, gamestatus) values ('A1', 1)");
    EXPECT_EQ(call("GetGameStatus", {kLocation}).integer(), 1);

    m_db.exec("insert into keno_wager_type (WagerType, Active, GameLocation) values ('TA', 'A ', 'A1'), "
              "('LO', 'a', 'A1'), ('DU', 'A', 'A1'), ('DU', 'A', 'A1')");
    const struct {
        const char *type;
        long long expected;
    } cases[] = {{"TA", 0}, {"LO", -3}, {"DU", -3}, {"XX", -3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(call("IsWagerTypeActive", {kLocation, c.type}).integer(), c.expected);
    }
}

TEST_F(QuillmarkTest, RecallsLiveAndArchivedTicketsAndRecordsCopies)
{
    const std::string seq = sequenceOf(sell(kWaysGCA, 3, kWaysOG, kWaysEG, 2, 5, {"S", "77"}));
    const std::string number = "0012 " + seq;
    EXPECT_EQ(dec(call("recall_ticket", {enc(number), kLocation})),
              std::string("5+S+77+") + kWaysOG + "+" + kWaysGCA + "+3+10++N");

    m_db.exec("insert into keno_parent_archive select TerminalNum, SeqNumber, GameLocation, Customer, GameNumber, "
              "absGameNumber, NumberOfGames, LogId, TicketType, shift, specialtype, progressive, status, prevstatus, "
              "authorized, excisetax, LastGameCalculated, unclaimed_date, unclaimed_month, unclaimed_year "
              "from keno_parent");
    m_db.exec("delete from keno_parent");
    EXPECT_EQ(dec(call("recall_ticket", {enc(number), kLocation})).back(), 'Y');

    const long long before = count("select count(*) from keno_trans_log");
    dec(call("recall_ticket", {enc(number), kLocation, "P", "N", "7", "5"}));
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'CP' and TerminalNum = 7 and notes = ?",
                    {"Ticket copied = 0012 " + seq}),
              1);
    const std::string printed = dayFile();
    EXPECT_NE(printed.find("Ticket copied = 0012 " + seq), std::string::npos);
    dec(call("recall_ticket", {enc(number), kLocation, "X", "N", "7", "5"}));
    EXPECT_EQ(count("select count(*) from keno_trans_log"), before + 1);
    EXPECT_EQ(dayFile(), printed);

    const struct {
        const char *ticket;
        const char *expected;
    } refusals[] = {{"0012 99999", "-1.5"}, {"12", "-3"}, {"0012 1;drop", "-3"}};
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.ticket);
        const auto answer = call("recall_ticket", {enc(r.ticket), kLocation});
        EXPECT_NE(answer.text(), r.expected); // enciphered
        EXPECT_EQ(dec(answer), r.expected);
    }
}

TEST_F(QuillmarkTest, SavesAndRecallsPreProgrammedTickets)
{
    const auto save = [&](const std::string &location, const std::string &shift) {
        const bool here = location == kLocation;
        return call("save_ticket", {5, core::CryptAll().Encrypt(kWaysGCA, location), 3,
                                    core::CryptAll().Encrypt(kWaysOG, location), 15, "N", location,
                                    here ? "12" : "14", here ? "5" : "6", "P"})
            .text();
    };
    const std::string first = save(kLocation, "1");
    m_db.exec("insert into keno_shift (GameLocation, Shift) values ('B2', 4)");
    m_db.exec("insert into keno_game_config (GameLocation, MaxGamesOnTicket, MaxNumsInGroup, GameRange, TransLogNum) "
              "values ('B2', 20, 15, 999, 3)");
    m_db.exec("insert into keno_wager_type (WagerType, Active, GameLocation) values ('BI', 'A', 'B2')");
    for (int spots = 2; spots <= 3; ++spots)
        seedPayTable("BI", spots, "B2");
    // The save is the writer's at a station of its location, logged on there.
    m_db.exec("insert into keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType) "
              "values (14, 'B2', 'A', 'W')");
    m_db.exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation, TerminalNum) "
              "values (6, 200, 'A', 'B2', 14)");
    const std::string second = save("B2", "4");
    EXPECT_NE(first, second);
    for (const std::string &number : {first, second}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(dec(call("recall_preprogram_ticket", {enc(number), kLocation})),
                  std::string("5+P+") + kWaysOG + "+" + kWaysGCA + "+3");
    }
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'ST' and amount = 0"), 2);
    EXPECT_EQ(dec(call("recall_preprogram_ticket", {enc("999999"), kLocation})), "-1");

    m_db.exec("delete from keno_shift where GameLocation = 'B2'");
    const long long saved = count("select count(*) from keno_parent_saved");
    EXPECT_EQ(save("B2", ""), "-8");
    EXPECT_EQ(count("select count(*) from keno_parent_saved"), saved);

    // Refused at its last row, a save takes back the saved ticket it had already written.
    refuseLogRows("ST");
    EXPECT_EQ(save(kLocation, "1"), "-5");
    EXPECT_EQ(count("select count(*) from keno_parent_saved"), saved);
    EXPECT_EQ(count("select count(*) from keno_original_group_saved") +
                  count("select count(*) from keno_ways_played_saved"),
              2 * saved);
}

TEST_F(QuillmarkTest, HandPaysAndVoidsAreChargedNegatedToTheWriter)
{
    // A writer of the location who is logged on nowhere: the manager charges any of them.
    m_db.exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation, TerminalNum) "
              "values (12, 200, 'A', 'A1', 0)");
    for (const char *code : {"HP", "HV"}) {
        SCOPED_TRACE(code);
        const std::string result = call("write_hand_ticket", {"12", "30", "125.50", code, "N", kLocation, "2"}).text();
        EXPECT_EQ(result, "2026-12-12|12:00:00");
        EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = ? and amount = -125.5 and logid = 12 "
                        "and notes = '30' and TerminalNum = 2 and shift = 1",
                        {code}),
                  1);
    }
    EXPECT_NE(dayFile().find("$125.50"), std::string::npos);

    const long long rows = count("select count(*) from keno_trans_log");
    EXPECT_EQ(call("write_hand_ticket", {"12", "30", "-5", "HP", "N", kLocation, "2"}).text(), "-3");
    EXPECT_EQ(call("write_hand_ticket", {"12", "30", "5'; --", "HP", "N", kLocation, "2"}).text(), "-3");
    m_db.exec("delete from keno_shift");
    EXPECT_EQ(call("write_hand_ticket", {"12", "30", "5", "HP", "N", kLocation, "2"}).text(), "-2");
    EXPECT_EQ(count("select count(*) from keno_trans_log"), rows);
}

// A saved ticket is sold again as it was saved: one the location would not sell is not saved.
TEST_F(QuillmarkTest, ASaveOfAWagerTypeTheLocationDoesNotSellIsRefused)
{
    logOn(5, 12);
    const auto save = [&] {
        return call("save_ticket", {1, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, "N", kLocation, "12", "5", "S"}).text();
    };
    for (const char *arrange : {"delete from keno_pay_table where NumofSpotsPlayed = 3",
                                "update keno_wager_type set Active = 'I'"}) {
        SCOPED_TRACE(arrange);
        m_db.exec(arrange);
        EXPECT_EQ(save(), "-1");
        EXPECT_EQ(count("select count(*) from keno_parent_saved") + count("select count(*) from keno_trans_log"), 0);
    }
    m_db.exec("update keno_wager_type set Active = 'A'");
    seedPayTable("BI", 3);
    EXPECT_NE(save(), "-1");
}

// The tickets a game sells are the tickets its calculation settles: ways of a plain wager type,
// a region and a ticket played in order on an order-matters type all verify, and the one in order
// is paid its in-order payout.
TEST_F(QuillmarkTest, EveryTicketTheGameSoldVerifiesAndAnInOrderCatchIsPaidItsPayout)
{
    winreckon::registerWinreckon();
    m_db.exec("insert into keno_wager_type (WagerType, Active, GameLocation, SpecialType) values ('OM', 'A', 'A1', 'P'), "
              "('SB', 'A', 'A1', '')");
    seedPayTable("OM", 3);
    seedPayTable("SB", 40);
    const std::string inOrder = sell("0;0;OM;?0;0;OM;?1;2.00;OM;?", 3, "3;1;2;3;?", "3|1|2|3|?", 0, 1, {"S", "", "P"});
    const std::string plain = sell(kOneWayGCA, 3, "3;1;2;3;?", "3|1|2|3|?", 0);
    const std::string ways = sell(kWaysGCA, 3, kWaysOG, kWaysEG, 2);
    const std::string region = sell("1;2.00;SB;?", 1, "", "", 0, 1, {"S", "", "B"});
    for (const std::string &sale : {inOrder, plain, ways, region})
        ASSERT_GT(sale.size(), 3u) << sale;

    drawGameTenInOrderAndOpenEleven(m_db);
    EXPECT_EQ(platform::CreateObject("Winreckon.clsWinreckon")
                  ->call("CalculateTickets", {kLocation, "2", "30", "", 999, "N"})
                  .text(),
              "0");
    EXPECT_EQ(count("select count(*) from keno_parent where status = 'F'"), 4);
    const auto won = [&](const std::string &sale) {
        return number("select sum(ValueOfTicket) from keno_child where SeqNumber = ?", {std::stoll(sequenceOf(sale))});
    };
    EXPECT_DOUBLE_EQ(won(inOrder), 20); // the in-order payout, 10 for 1
    EXPECT_DOUBLE_EQ(won(plain), 6);    // the same catch in any order, 3 for 1
}

// No record of a game is stamped before one made earlier, whatever the server's own clock does: it
// steps back ten minutes between two sales (an NTP step, a clock set by hand) and five more before
// the game's verification, and each of the game's rows still carries a time after the one before.
TEST_F(QuillmarkTest, AGamesRecordsKeepTheirOrderWhenTheServersClockStepsBack)
{
    winreckon::registerWinreckon();
    platform::TimePoint wall = platform::now(); // noon, as the fixture set it
    platform::setNowSourceForTests([&wall] { return wall; });
    const std::string first = sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0);
    wall -= std::chrono::minutes(10);
    const std::string second = sell(kOneWayGCA, 3, kOneWayOG, kOneWayEG, 0);
    ASSERT_GT(first.size(), 3u) << first;
    ASSERT_GT(second.size(), 3u) << second;

    drawGameTenInOrderAndOpenEleven(m_db);
    wall -= std::chrono::minutes(5);
    EXPECT_EQ(platform::CreateObject("Winreckon.clsWinreckon")
                  ->call("CalculateTickets", {kLocation, "2", "30", "", 999, "N"})
                  .text(),
              "0");

    const auto stampOf = [&](const std::string &where, const platform::VariantList &params) {
        platform::Recordset rows = m_db.query(
            "select T_stamp_date, t_stamp_time from keno_trans_log where absGameNumber = 10 and " + where, params);
        EXPECT_EQ(rows.RecordCount(), 1) << where;
        return rows.RecordCount() == 0 ? std::string() : rows.field(0).text() + " " + rows.field(1).text();
    };
    // In the order they were made: the sales, the calculation's start (GP), its verification (VG).
    const std::vector<std::string> stamps{
        stampOf("SeqNumber = ?", {std::stoll(sequenceOf(first))}),
        stampOf("SeqNumber = ?", {std::stoll(sequenceOf(second))}), stampOf("Trans_Type = 'GP'", {}),
        stampOf("Trans_Type = 'VG'", {})};
    EXPECT_GE(stamps.front(), "2026-12-12 12:00:00");
    for (std::size_t i = 1; i < stamps.size(); ++i)
        EXPECT_GE(stamps[i], stamps[i - 1]) << testing::PrintToString(stamps);
}
