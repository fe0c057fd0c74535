#include "QuillmarkFixture.h"

#include <testsupport/SiteTls.h>
#include <Servers.h>

#include <component/ComponentHost.h>

#include <memory>

// A station that sends what the site already knows wrongly, or a ticket no grid composes, through
// the component host as every remote station calls: the server answers from the database and
// refuses, writing nothing.
namespace {

class HostileStationTest : public QuillmarkTest {
protected:
    void SetUp() override
    {
        QuillmarkTest::SetUp();
        kenohost::registerServers();
        platform::ComponentHostOptions options;
        options.siteKey = "hostile-station-key";
        testsupport::useSiteTls(options);
        m_host = std::make_unique<platform::ComponentHost>(options);
        const std::string server = "127.0.0.1:" + std::to_string(m_host->start());
        platform::ComponentSettings settings;
        settings.siteKey = options.siteKey;
        testsupport::useSiteTls(settings);
        platform::setComponentSettings(settings);
        m_server = platform::CreateObject("Quillmark.clsTicketCreate", server);
    }
    void TearDown() override
    {
        m_server.reset();
        platform::setComponentSettings({}); // closes the idle connections, so the host stops at once
        m_host.reset();
        QuillmarkTest::TearDown();
    }

    long long seqOf(const std::string &number) { return std::stoll(number.substr(5)); }
    std::string soldWays(int games, long long absGame)
    {
        openGame(absGame);
        return "0012 " + sequenceOf(sell(kWaysGCA, 3, kWaysOG, kWaysEG, 2, games));
    }
    std::string pay(const std::string &number, int range)
    {
        return dec(call("paid_ticket", {enc(number), "5", range, "12", "N", "N", kLocation, 1e9, "M", "", 1e9, 1e9}));
    }
    std::string voidTicket(const std::string &number, int range)
    {
        return dec(call("void_ticket", {enc(number), "5", range, "12", "N", 1e9, 1e9, 1e9, "M", kLocation}));
    }
    static std::string field(const std::string &text, char separator, int index)
    {
        std::size_t start = 0;
        for (int i = 0; i < index; ++i)
            start = text.find(separator, start) + 1;
        return text.substr(start, text.find(separator, start) - start);
    }

    std::unique_ptr<platform::ComponentHost> m_host;
};

// One hostile sale per row: its code comes back and not a row or a printed line is left.
struct HostileSale {
    const char *name;
    const char *arrange; // a statement run on the site first, or ""
    std::string gca;
    int largest;
    std::string og;
    std::string eg;
    int egColumns;
    int games;
    std::string ticketType;
    std::string special;
    const char *expected;
};

class HostileSaleTest : public HostileStationTest, public testing::WithParamInterface<HostileSale> {};

TEST_P(HostileSaleTest, IsRefusedBeforeAnythingIsWritten)
{
    const HostileSale &c = GetParam();
    if (*c.arrange)
        m_db.exec(c.arrange);
    const platform::Variant answer =
        call("write_ticket", {c.games, enc(c.gca), c.largest, enc(c.og), 15, enc(c.eg), c.egColumns, "12", "N",
                              kLocation, "5", 999, c.ticketType, "", c.special});
    EXPECT_EQ(dec(answer), c.expected);
    EXPECT_EQ(ticketRows(), 0);
    EXPECT_EQ(dayFile(), "");
}

// A ZIGBO card as the grid makes it: its five columns as groups and its fourteen lines as ways,
// with the card's 4-, 5- and 8-spot rows priced.
struct Card {
    std::string og;
    std::string eg;
    static constexpr const char *kGca = "0;0;BI;?0;0;BI;?0;0;BI;?5;.1;BI;?8;.05;BI;?0;0;BI;?0;0;BI;?1;.1;BI;?";
};
Card cardOf(const int (&c)[5][5])
{
    const auto way = [](std::initializer_list<int> numbers) {
        std::string text = std::to_string(numbers.size()) + "|";
        for (const int n : numbers)
            text += std::to_string(n) + "|";
        return text + "?";
    };
    Card card;
    for (const auto &column : c) {
        card.og += "5;";
        for (const int n : column)
            card.og += std::to_string(n) + ";";
        card.og += "?";
    }
    for (const int column : {0, 1, 3, 4})
        card.eg += way({c[column][0], c[column][1], c[column][2], c[column][3], c[column][4]});
    for (const int row : {0, 1, 3, 4})
        card.eg += way({c[0][row], c[1][row], c[2][row], c[3][row], c[4][row]});
    card.eg += way({c[0][0], c[0][4], c[4][0], c[4][4]});
    card.eg += way({c[0][0], c[1][1], c[3][3], c[4][4]});
    card.eg += way({c[4][0], c[3][1], c[1][3], c[0][4]});
    card.eg += way({c[0][2], c[1][2], c[3][2], c[4][2]});
    card.eg += way({c[2][0], c[2][1], c[2][3], c[2][4]});
    card.eg += way({c[0][0], c[1][1], c[3][3], c[4][4], c[4][0], c[3][1], c[1][3], c[0][4]});
    return card;
}
// 16 stands in the first column, whose numbers run from 1 to 15.
const Card kCardOutOfItsColumns =
    cardOf({{1, 2, 3, 4, 16}, {5, 17, 18, 19, 20}, {31, 32, 33, 34, 35}, {46, 47, 48, 49, 50}, {61, 62, 63, 64, 65}});

const std::string kGca = QuillmarkTest::kOneWayGCA; // one 3-spot way at 2.00
const std::string kOg = QuillmarkTest::kOneWayOG;   // the group 5, 12, 33
const std::string kTwoWaysGca = "0;0;BI;?0;0;BI;?2;1.00;BI;?";

INSTANTIATE_TEST_SUITE_P(
    Sale, HostileSaleTest,
    testing::Values(
        HostileSale{"NumberAboveTheBoard", "", kGca, 3, kOg, "3|5|12|99|?", 0, 1, "S", "", "-22"},
        HostileSale{"NumberZero", "", kGca, 3, kOg, "3|5|12|0|?", 0, 1, "S", "", "-22"},
        HostileSale{"NegativeNumber", "", kGca, 3, kOg, "3|5|12|-5|?", 0, 1, "S", "", "-22"},
        HostileSale{"Letters", "", kGca, 3, kOg, "3|5|12|x|?", 0, 1, "S", "", "-22"},
        HostileSale{"ANumberThreeTimes", "", kGca, 3, "3;5;5;5;?", "3|5|5|5|?", 0, 1, "S", "", "-22"},
        HostileSale{"SevenNumbersOnAThreeSpotWay", "", kGca, 3, kOg, "3|5|12|33|1|2|3|4|?", 0, 1, "S", "", "-22"},
        HostileSale{"AWayTheGroupsDoNotMake", "", kGca, 3, kOg, "3|5|12|34|?", 0, 1, "S", "", "-22"},
        HostileSale{"TheGroupsInAnotherOrder", "", kGca, 3, kOg, "3|12|5|33|?", 0, 1, "S", "", "-22"},
        HostileSale{"OneWaySoldTwice", "", kTwoWaysGca, 3, kOg, "3|5|12|33|?3|5|12|33|?", 1, 1, "S", "", "-22"},
        HostileSale{"AnyTextAsTheGroups", "", kGca, 3, "whatever it likes", "3|5|12|33|?", 0, 1, "S", "", "-22"},
        HostileSale{"GroupsThatMissTheirCount", "", kGca, 3, "2;5;12;33;?", "3|5|12|33|?", 0, 1, "S", "", "-22"},
        // Charged at a cheap row's price, played at a dear row's: the ways of each row must be its own.
        HostileSale{"WaysChargedAtAnotherRowsPrice", "", "1;.10;BI;?0;0;BI;?0;5.00;BI;?", 3, kOg, "3|5|12|33|?", 0,
                    1, "S", "", "-22"},
        HostileSale{"ASpotCountTheRowsDoNotHold", "", kGca, 3, kOg, "20|1|2|?", 0, 1, "S", "", "-22"},
        HostileSale{"ASpotCountBeyondAnInteger", "", kGca, 3, kOg, "99999|1|?", 0, 1, "S", "", "-22"},
        HostileSale{"ARowMissing", "", kGca, 4, kOg, "3|5|12|33|?", 0, 1, "S", "", "-22"},
        HostileSale{"NoWayAtAll", "", "0;0;BI;?", 1, kOg, "", -1, 1, "S", "", "-22"},
        HostileSale{"UnknownWagerType", "", "0;0;BI;?0;0;BI;?1;2.00;ZZ;?", 3, kOg, "3|5|12|33|?", 0, 1, "S", "",
                    "-22"},
        HostileSale{"InactiveWagerType", "update keno_wager_type set Active = 'I'", kGca, 3, kOg, "3|5|12|33|?", 0, 1,
                    "S", "", "-22"},
        HostileSale{"ParlayOfAStraightWagerType", "update keno_wager_type set TicketType = 'S'", kGca, 3, kOg,
                    "3|5|12|33|?", 0, 5, "P", "", "-22"},
        // The pay calculation settles S, P, D and L only: another type would stop the whole game.
        HostileSale{"NoTicketType", "", kGca, 3, kOg, "3|5|12|33|?", 0, 1, "", "", "-22"},
        HostileSale{"AnUnknownTicketType", "", kGca, 3, kOg, "3|5|12|33|?", 0, 1, "X", "", "-22"},
        HostileSale{"ALowerCaseTicketType", "", kGca, 3, kOg, "3|5|12|33|?", 0, 1, "s", "", "-22"},
        HostileSale{"MoreGamesThanTheLocationAllows", "", kGca, 3, kOg, "3|5|12|33|?", 0, 26, "S", "", "-22"},
        HostileSale{"TheMostGamesAnIntegerHolds", "", kGca, 3, kOg, "3|5|12|33|?", 0, 32767, "S", "", "-22"},
        HostileSale{"ACardThatIsNoCard", "", kGca, 3, kOg, "3|5|12|33|?", 0, 1, "S", "G", "-22"},
        HostileSale{"ACardOutOfItsColumns", "", Card::kGca, 8, kCardOutOfItsColumns.og, kCardOutOfItsColumns.eg, 13,
                    1, "S", "G", "-22"},
        // A straight ticket under a region's letter would be paid on the region's numbers; under a
        // special type the pay calculation does not know it stops the verification of the game.
        HostileSale{"AStraightTicketAsTheBottomRegion", "", kGca, 3, kOg, "3|5|12|33|?", 0, 1, "S", "B", "-22"},
        HostileSale{"AOneSpotTicketAsTheTopRegion", "", "1;2.00;BI;?", 1, "1;5;?", "1|5|?", 0, 1, "S", "T", "-22"},
        HostileSale{"AnUnknownSpecialType", "", kGca, 3, kOg, "3|5|12|33|?", 0, 1, "S", "Z", "-22"},
        HostileSale{"ALowerCaseSpecialType", "", kGca, 3, kOg, "3|5|12|33|?", 0, 1, "S", "x", "-22"},
        HostileSale{"AThreeCharacterSpecialType", "", kGca, 3, kOg, "3|5|12|33|?", 0, 1, "S", "NPB", "-22"},
        HostileSale{"APlainTypeWithABlank", "", kGca, 3, kOg, "3|5|12|33|?", 0, 1, "S", "N ", "-22"},
        HostileSale{"ARegionWagerTypeOnAWayRow", "insert into keno_wager_type (WagerType, Active, GameLocation) "
                                                 "values ('SB', 'A', 'A1')",
                    "0;0;BI;?0;0;BI;?1;2.00;SB;?", 3, kOg, "3|5|12|33|?", 0, 1, "S", "", "-27"},
        HostileSale{"ARegionUnderAnotherRegion", "insert into keno_wager_type (WagerType, Active, GameLocation) "
                                                 "values ('SB', 'A', 'A1')",
                    "1;2.00;SB;?", 1, "", "", 0, 1, "S", "T", "-27"},
        HostileSale{"ARegionOfTwoWays", "insert into keno_wager_type (WagerType, Active, GameLocation) "
                                        "values ('SB', 'A', 'A1')",
                    "2;2.00;SB;?", 1, "", "", 1, 1, "S", "B", "-22"}),
    [](const testing::TestParamInfo<HostileSale> &info) { return std::string(info.param.name); });

TEST_F(HostileStationTest, ACardAndAWayTicketAsTheGridMakesThemAreSold)
{
    const Card card = cardOf(
        {{1, 2, 3, 4, 5}, {16, 17, 18, 19, 20}, {31, 32, 33, 34, 35}, {46, 47, 48, 49, 50}, {61, 62, 63, 64, 80}});
    EXPECT_EQ(field(sell(Card::kGca, 8, card.og, card.eg, 13, 1, {"S", "", "G"}), '|', 0), "1");
    // Four one-number groups: the ways are the combinations the way engine makes, any of them.
    EXPECT_EQ(field(sell(kWaysGCA, 3, kWaysOG, kWaysEG, 2), '|', 0), "4");
}

// The special types the composition sends sell their tickets, and the ticket keeps the one it was
// sold under.
TEST_F(HostileStationTest, EverySpecialTypeTheCompositionSendsIsSold)
{
    m_db.exec("insert into keno_wager_type (WagerType, Active, GameLocation) values ('SB', 'A', 'A1'), "
              "('SE', 'A', 'A1')");
    // In order ("P") is sold on a wager type of its own special type.
    m_db.exec("insert into keno_wager_type (WagerType, Active, GameLocation, SpecialType) values ('OM', 'A', 'A1', 'P')");
    seedPayTable("SB", 40);
    seedPayTable("SE", 32);
    seedPayTable("OM", 3);
    const struct {
        const char *special;
        std::string gca;
        int largest;
        std::string og;
        std::string eg;
    } cases[] = {
        {"", kGca, 3, kOg, "3|5|12|33|?"},
        {"N", kGca, 3, kOg, "3|5|12|33|?"},
        {"P", "0;0;OM;?0;0;OM;?1;2.00;OM;?", 3, kOg, "3|5|12|33|?"},
        {"N", "1;2.00;BI;?", 1, "1;5;?", "1|5|?"},
        {"B", "1;2.00;SB;?", 1, "", ""},
        {"E", "1;2.00;SE;?", 1, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("special type '") + c.special + "' on " + c.gca);
        const std::string sale = sell(c.gca, c.largest, c.og, c.eg, 0, 1, {"S", "", c.special});
        ASSERT_EQ(field(sale, '|', 0), "2");
        EXPECT_EQ(m_db.scalar("select specialtype from keno_parent where SeqNumber = ?",
                              {std::stoll(sequenceOf(sale))})
                      .text(),
                  c.special);
    }
}

// A saved ticket comes back to the grid without a special type and is sold under none: a region
// wager type among its rows is refused with the save's code, and nothing is written or printed.
TEST_F(HostileStationTest, ASavedTicketPlaysNoRegion)
{
    m_db.exec("insert into keno_wager_type (WagerType, Active, GameLocation) values ('SB', 'A', 'A1')");
    const auto save = [&](const std::string &gca, int largest, const std::string &og) {
        return call("save_ticket", {1, enc(gca), largest, enc(og), 15, "N", kLocation, "12", "5", "S"}).text();
    };
    EXPECT_EQ(save("1;2.00;SB;?", 1, ""), "-1");
    EXPECT_EQ(save("0;0;BI;?0;0;BI;?1;2.00;SB;?", 3, kOg), "-1");
    EXPECT_EQ(count("select count(*) from keno_parent_saved") + count("select count(*) from keno_trans_log"), 0);
    EXPECT_EQ(dayFile(), "");

    // The same layouts of a plain wager type are saved (with the groups a ticket of ways has).
    EXPECT_NE(save("1;2.00;BI;?", 1, "1;5;?"), "-1");
    EXPECT_NE(save(kGca, 3, kOg), "-1");
    EXPECT_EQ(count("select count(*) from keno_parent_saved"), 2);
}

// The location's game range decides the game numbers, whatever range a station passes.
TEST_F(HostileStationTest, ACallersGameRangeChangesNothing)
{
    m_db.exec("update keno_game_config set LatePayAuthRequired = 'Y'");
    for (const int range : {999, 0, 1, 3, -1}) {
        SCOPED_TRACE(range);
        // A sale for absolute game 11 is displayed game 11.
        openGame(11);
        const std::string sale = dec(call("write_ticket", {1, enc(kOneWayGCA), 3, enc(kOneWayOG), 15,
                                                           enc(kOneWayEG), 0, "12", "N", kLocation, "5", range, "S"}));
        EXPECT_EQ(count("select GameNumber from keno_parent where SeqNumber = ?", {std::stoll(sequenceOf(sale))}), 11);

        // A 5-game ticket with 4 games drawn refunds its last game.
        const std::string voided = soldWays(5, 10);
        openGame(14);
        EXPECT_EQ(field(voidTicket(voided, range), '+', 0), "-4");

        // A late winner needing approval is flagged, not paid.
        const std::string late = soldWays(1, 10);
        m_db.exec("update keno_child set ValueOfTicket = 50 where SeqNumber = ? and NumOfNums = 3", {seqOf(late)});
        m_db.exec("update keno_parent set status = 'F' where SeqNumber = ?", {seqOf(late)});
        openGame(12);
        EXPECT_EQ(pay(late, range), "-20");

        // A replay counts the games left on the location's range.
        const std::string replayed = soldWays(1, 20);
        openGame(20);
        EXPECT_EQ(dec(call("replay_ticket", {enc(replayed), "N", kLocation, "12", "5", std::to_string(range)})), "-21");
    }
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'PT'"), 0);
}

// Two ways that won 6.1725 each have won 12.345 together: 12.35 once rounded, not 2 x 6.17.
TEST_F(HostileStationTest, WinningsAreRoundedToCentsOnceOnTheirSum)
{
    if (m_db.isPostgreSQL())
        GTEST_SKIP() << "PostgreSQL keeps ValueOfTicket in whole cents";
    const auto winTwoWays = [&](const std::string &number) {
        m_db.exec("update keno_child set ValueOfTicket = 6.1725 where SeqNumber = ? and NumOfNums = 2",
                  {seqOf(number)});
    };
    const std::string paid = soldWays(1, 10);
    winTwoWays(paid);
    openGame(11);
    EXPECT_EQ(pay(paid, 999), "-27+12.35"); // not yet finished
    m_db.exec("update keno_parent set status = 'F' where SeqNumber = ?", {seqOf(paid)});
    EXPECT_EQ(field(pay(paid, 999), '+', 0), "-12.35");
    EXPECT_EQ(pay(paid, 999), "-25+12.35");

    const std::string voided = soldWays(5, 20);
    winTwoWays(voided);
    openGame(22);
    EXPECT_EQ(field(voidTicket(voided, 999), '+', 1), "-12.35");
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'PT' and amount = -12.35"), 2);
}

// Money is written only against the writer whose log-on holds the station: a log id of no account,
// of an inactive one, of another location's, or of a manager logged on at another station is
// refused with the code the station shows for an inactive terminal (for a coupon or check: the
// writer is not logged in), and nothing is written, printed or changed. A hand pay may be charged
// to any active account of the location, logged on or not.
TEST_F(HostileStationTest, MoneyIsChargedOnlyToTheWriterLoggedOnAtTheStation)
{
    m_db.exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation, TerminalNum) values "
              "(31, 200, 'I', 'A1', 12), (32, 200, 'A', 'B2', 12)");
    m_db.exec("update keno_writer set TerminalNum = 2 where LogId = 30");
    const std::string toPay = soldWays(1, 10);
    const std::string toVoid = soldWays(5, 10);
    const std::string toReplay = soldWays(1, 10);
    m_db.exec("update keno_child set ValueOfTicket = 50 where SeqNumber = ? and NumOfNums = 3", {seqOf(toPay)});
    m_db.exec("update keno_parent set status = 'F' where SeqNumber = ?", {seqOf(toPay)});
    openGame(11);
    const long long rows = ticketRows();
    const std::string day = dayFile();
    const auto sale = [&](const char *writer) {
        return dec(call("write_ticket", {1, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, enc(kOneWayEG), 0, "12", "N",
                                         kLocation, writer, 999, "S"}));
    };
    const auto replay = [&](const char *writer) {
        return dec(call("replay_ticket", {enc(toReplay), "N", kLocation, "12", writer, "999"}));
    };
    const auto payment = [&](const char *writer) {
        return dec(call("paid_ticket", {enc(toPay), writer, 999, "12", "N", "N", kLocation, 1e9, "M", "", 1e9, 1e9}));
    };
    const auto voiding = [&](const char *writer) {
        return dec(call("void_ticket", {enc(toVoid), writer, 999, "12", "N", 1e9, 1e9, 1e9, "M", kLocation}));
    };
    const auto coupon = [&](const char *writer) {
        return call("WriteCoupon", {"-3", "12", writer, "N", kLocation}).text();
    };

    for (const char *writer : {"777", "0", "2147483647", "31", "32", "30"}) {
        SCOPED_TRACE(writer);
        // 0 and 2147483647 are no log id at all: refused with the code of a bad argument.
        const bool noLogId = std::string(writer) == "0" || std::string(writer) == "2147483647";
        EXPECT_EQ(sale(writer), noLogId ? "-22" : "-19");
        EXPECT_EQ(replay(writer), noLogId ? "-3" : "-23");
        EXPECT_EQ(payment(writer), noLogId ? "-24" : "-22");
        EXPECT_EQ(voiding(writer), noLogId ? "-3" : "-19");
        EXPECT_EQ(coupon(writer), "-5");
        if (std::string(writer) == "30")
            continue; // a manager of the location: a hand pay or a check at the station it is logged on at
        EXPECT_EQ(call("write_hand_ticket", {writer, "30", "12.50", "HP", "N", kLocation, "2"}).text(), "-3");
        EXPECT_EQ(call("WriteCheck", {"75.25", "2", writer, "N", kLocation, "40"}).text(), "-5");
    }
    EXPECT_EQ(ticketRows(), rows);
    EXPECT_EQ(dayFile(), day);
    EXPECT_EQ(count("select count(*) from keno_parent where status is not null or authorized <> 0"), 1); // toPay's 'F'

    // The writer logged on at the station does all of it.
    EXPECT_GT(sale("5").size(), 3u);
    EXPECT_GT(replay("5").size(), 3u);
    EXPECT_EQ(field(payment("5"), '+', 0), "-50");
    EXPECT_EQ(field(voiding("5"), '+', 4), "4"); // games left
    EXPECT_EQ(coupon("5"), "0");
    EXPECT_EQ(call("write_hand_ticket", {"30", "40", "12.50", "HP", "N", kLocation, "2"}).text().size(), 19u);
}

// Cash rows a station may not write: each refused with its code, and nothing written or printed.
TEST_F(HostileStationTest, CashRowsKeepToTheirCodesManagersAndBounds)
{
    m_db.exec("update keno_game_config set MaxAggregateWinAmount = 1000");
    m_db.exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation, TerminalNum) values "
              "(31, 300, 'I', 'A1', 0), (32, 300, 'A', 'B2', 0)");
    m_db.exec("insert into keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType) values "
              "(13, 'A1', 'N', 'W'), (14, 'B2', 'A', 'W')");
    const struct {
        const char *name;
        const char *member;
        platform::VariantList args;
        const char *expected;
    } cases[] = {
        {"a payout code", "WriteAdjustment", {"-20", "PT", "2", "5", "N", kLocation, "30"}, "-1"},
        {"a sale code", "WriteAdjustment", {"20", "CT", "2", "5", "N", kLocation, "30"}, "-1"},
        {"a check through adjustments", "WriteAdjustment", {"20", "CH", "2", "5", "N", kLocation, "30"}, "-1"},
        {"a code carrying a line", "WriteAdjustment", {"-20", "CO\r\nCT", "2", "5", "N", kLocation, "30"}, "-1"},
        {"a coupon paid in", "WriteAdjustment", {"20", "CO", "2", "5", "N", kLocation, "30"}, "-1"},
        {"a fill in taken out", "WriteAdjustment", {"-20", "FI", "2", "5", "N", kLocation, "30"}, "-1"},
        {"nothing", "WriteAdjustment", {"0", "FI", "2", "5", "N", kLocation, "30"}, "-1"},
        {"a huge fill", "WriteAdjustment", {"1e12", "FI", "2", "5", "N", kLocation, "30"}, "-1"},
        {"one cent above the bound", "WriteAdjustment", {"100000.01", "FI", "2", "5", "N", kLocation, "30"}, "-1"},
        {"a manager with no account", "WriteAdjustment", {"20", "FI", "2", "5", "N", kLocation, "999"}, "-1"},
        {"an inactive manager", "WriteAdjustment", {"20", "FI", "2", "5", "N", kLocation, "31"}, "-1"},
        {"another location's manager", "WriteAdjustment", {"20", "FI", "2", "5", "N", kLocation, "32"}, "-1"},
        {"a writer filling in", "WriteAdjustment", {"20", "FI", "2", "5", "N", kLocation, "5"}, "-1"},
        {"no manager", "WriteCheck", {"75.25", "2", "5", "N", kLocation}, "-1"},
        {"a writer's check", "WriteCheck", {"75.25", "2", "5", "N", kLocation, "5"}, "-1"},
        {"a check paid out", "WriteCheck", {"-75.25", "2", "5", "N", kLocation, "30"}, "-1"},
        {"a coupon paid in", "WriteCoupon", {"3", "2", "5", "N", kLocation}, "-1"},
        {"a huge coupon", "WriteCoupon", {"-1e12", "2", "5", "N", kLocation}, "-1"},
        {"a hand payout code", "write_hand_ticket", {"5", "30", "125.50", "PT", "N", kLocation, "2"}, "-3"},
        {"a hand code carrying a line", "write_hand_ticket", {"5", "30", "1", "HP\r\n  12  CT", "N", kLocation, "2"},
         "-3"},
        {"a hand pay by a writer", "write_hand_ticket", {"5", "5", "125.50", "HP", "N", kLocation, "2"}, "-3"},
        {"a hand pay by no account", "write_hand_ticket", {"5", "999", "125.50", "HP", "N", kLocation, "2"}, "-3"},
        {"a hand pay above what a game pays", "write_hand_ticket", {"5", "30", "1000.01", "HP", "N", kLocation, "2"},
         "-3"},
        {"a hand pay of nothing", "write_hand_ticket", {"5", "30", "0", "HV", "N", kLocation, "2"}, "-3"},
        {"a hand pay at no station", "write_hand_ticket", {"5", "30", "125.50", "HP", "N", kLocation, "9999"}, "-3"},
        {"a hand void at station 0", "write_hand_ticket", {"5", "30", "125.50", "HV", "N", kLocation, "0"}, "-3"},
        {"a hand pay at an inactive station", "write_hand_ticket", {"5", "30", "125.50", "HP", "N", kLocation, "13"},
         "-3"},
        {"a hand pay at another location's station", "write_hand_ticket",
         {"5", "30", "125.50", "HP", "N", kLocation, "14"}, "-3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(c.member, c.args).text(), c.expected);
    }
    EXPECT_EQ(count("select count(*) from keno_trans_log"), 0);
    EXPECT_EQ(dayFile(), "");

    // What the stations send is written: a writer's own coupon, a manager's fill and the largest hand pay.
    EXPECT_EQ(call("WriteAdjustment", {"-20", "CO", "12", "5", "N", kLocation, "5"}).text(), "0");
    EXPECT_EQ(call("WriteAdjustment", {"100000", "FI", "2", "5", "N", kLocation, "40"}).text(), "0");
    EXPECT_EQ(call("write_hand_ticket", {"5", "30", "1000", "HV", "N", kLocation, "2"}).text().size(), 19u);
    EXPECT_EQ(count("select count(*) from keno_trans_log"), 3);
}

// Text that reaches the daily file may arrive with control characters in it: it is refused before
// anything is written, and every line there is still one line of the server's own, one heading for
// each row written.
TEST_F(HostileStationTest, NoValueForgesALineOfTheDailyFile)
{
    EXPECT_EQ(dec(call("write_ticket", {1, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, enc(kOneWayEG), 0, "12",
                                        "N\r\n  12  CT", kLocation, "5", 999, "S"})),
              "-22");
    EXPECT_EQ(call("write_hand_ticket", {"5", "30", "12.5", "HP\r\n  12  CT", "N", kLocation, "2"}).text(), "-3");
    EXPECT_EQ(call("WriteAdjustment", {"-20", "CO\r\n  12  CT", "12", "5", "N", kLocation, "5"}).text(), "-1");
    EXPECT_EQ(call("WriteAdjustment", {"-20\t", "CO", "12", "5", "N\r\n", kLocation, "5"}).text(), "-1");
    EXPECT_GT(dec(call("write_ticket", {1, enc(kOneWayGCA), 3, enc(kOneWayOG), 15, enc(kOneWayEG), 0, "12", "N",
                                        kLocation, "5", 999, "S"}))
                  .size(),
              3u);
    EXPECT_EQ(call("WriteAdjustment", {"-20", "CO", "12", "5", "N", kLocation, "5"}).text(), "0");

    std::string text = dayFile();
    long long headings = 0;
    for (std::size_t at = 0; (at = text.find("Term TCode", at)) != std::string::npos; ++at)
        ++headings;
    EXPECT_EQ(headings, count("select count(*) from keno_trans_log"));
    EXPECT_EQ(headings, 2);
    // Each item ends "\n\r\r\n"; no other control character stands anywhere.
    for (std::size_t at; (at = text.find("\n\r\r\n")) != std::string::npos;)
        text.erase(at, 4);
    for (const char c : text)
        EXPECT_GE(static_cast<unsigned char>(c), 0x20) << text;
}

// A serial is the terminal's four digits, one blank and the sequence's digits. Keyed without its
// blank, "0012 9<n>" read as terminal 0012, any fifth character and sequence <n> named another
// ticket of the station: every member that takes a serial refuses such a text with its code for an
// unknown ticket and writes nothing.
TEST_F(HostileStationTest, EveryMemberTakesOnlyASerialsOwnForm)
{
    const std::string winner = soldWays(1, 10);
    m_db.exec("update keno_child set ValueOfTicket = 40 where SeqNumber = ? and NumOfNums = 3", {seqOf(winner)});
    m_db.exec("update keno_parent set status = 'F' where SeqNumber = ?", {seqOf(winner)});
    const std::string running = soldWays(3, 10);
    openGame(11); // the running ticket's first game is drawn: a void would refund its other two
    const long long rows = ticketRows();
    const std::string day = dayFile();

    const auto member = [&](const std::string &name, const std::string &serial) -> std::string {
        if (name == "pay" || name == "hand pay")
            return dec(call("paid_ticket", {enc(serial), "5", 999, "12", "N", "N", kLocation, 1e9, "M",
                                            name == "hand pay" ? "Y" : "", 1e9, 1e9}));
        if (name == "partial refund")
            return dec(call("void_ticket", {enc(serial), "5", 999, "12", "N", 1e9, 1e9, 1e9, "M", kLocation}));
        if (name == "recall")
            return dec(call("recall_ticket", {enc(serial), kLocation}));
        if (name == "copy")
            return dec(call("recall_ticket", {enc(serial), kLocation, "P", "N", "12", "5", ""}));
        if (name == "replay")
            return dec(call("replay_ticket", {enc(serial), "N", kLocation, "12", "5", "999", ""}));
        return call("gmauthorize_ticket", {enc(serial), "30", "12", 300, kLocation}).text(); // approval
    };
    const struct {
        const char *member;
        const std::string &ticket;
        const char *unknown;
    } cases[] = {
        {"pay", winner, "-24"},    {"hand pay", winner, "-24"},   {"approval", winner, "-3"},
        {"recall", winner, "-3"},  {"copy", winner, "-3"},        {"partial refund", running, "-3"},
        {"replay", running, "-3"},
    };
    for (const auto &c : cases) {
        const std::string sequence = c.ticket.substr(5);
        for (const std::string &keyed : {"00129" + sequence, "0012-" + sequence, "0012  " + sequence,
                                         "0012 +" + sequence, " 012 " + sequence}) {
            SCOPED_TRACE(std::string(c.member) + " of '" + keyed + "'");
            EXPECT_EQ(member(c.member, keyed), c.unknown);
        }
    }
    EXPECT_EQ(ticketRows(), rows);
    EXPECT_EQ(dayFile(), day);
    EXPECT_EQ(count("select count(*) from keno_parent where status is null or status = 'F'"), 2);
    // The serials themselves are still read.
    EXPECT_EQ(member("recall", winner).substr(0, 4), "1+S+");
}

// The sale sells a ticket type only under a special type the pay calculation can pay: a region
// played as a parlay or daily double pays only a full catch of its 40 numbers, which 20 balls never
// make, and a lottery ticket is paid on its numbers, never as a region or a card. Each refusal
// writes nothing.
TEST_F(HostileStationTest, ATicketTypeIsSoldOnlyUnderASpecialTypeItCanWinUnder)
{
    m_db.exec("insert into keno_wager_type (WagerType, Active, GameLocation) values ('SB', 'A', 'A1')");
    seedPayTable("SB", 40);
    const Card card = cardOf(
        {{1, 2, 3, 4, 5}, {16, 17, 18, 19, 20}, {31, 32, 33, 34, 35}, {46, 47, 48, 49, 50}, {61, 62, 63, 64, 80}});
    const struct {
        const char *ticketType;
        const char *special;
        bool sold;
    } cases[] = {
        {"S", "B", true},  {"P", "B", false}, {"D", "B", false}, {"L", "B", false}, // the bottom region
        {"S", "G", true},  {"P", "G", true},  {"D", "G", true},  {"L", "G", false}, // a ZIGBO card
        {"L", "", true},   {"L", "N", true},  {"P", "", true},                      // a way ticket
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.ticketType) + " under '" + c.special + "'");
        const std::string special = c.special;
        const bool region = special == "B";
        const bool isCard = special == "G";
        const int games = std::string(c.ticketType) == "P" || std::string(c.ticketType) == "D" ? 2 : 1;
        const long long rows = ticketRows();
        const std::string sale =
            region ? sell("1;2.00;SB;?", 1, "", "", 0, games, {c.ticketType, "", c.special})
            : isCard ? sell(Card::kGca, 8, card.og, card.eg, 13, games, {c.ticketType, "", c.special})
                     : sell(kGca, 3, kOg, "3|5|12|33|?", 0, games, {c.ticketType, "", c.special});
        if (c.sold) {
            EXPECT_GT(sale.size(), 3u) << sale;
        } else {
            EXPECT_EQ(sale, "-22");
            EXPECT_EQ(ticketRows(), rows);
        }
    }
}

// A wager type sells a spot count only while its pay table has the row of every catch its ways can
// make, from none to every spot (for a region: to the 20 balls a game draws): the calculation
// refuses a way whose catch has no row, and with it every ticket of the game.
TEST_F(HostileStationTest, AWagerTypeSellsOnlyWithARowForEveryCatch)
{
    m_db.exec("insert into keno_wager_type (WagerType, Active, GameLocation) values ('SB', 'A', 'A1')");
    seedPayTable("SB", 40); // catches 0 to 20
    const struct {
        const char *name;
        const char *missing; // the rows taken out of the tables
        std::string gca;
        int largest;
        std::string og;
        std::string eg;
        const char *special;
    } cases[] = {
        {"only the top catch", "WagerType = 'BI' and NumofSpotsPlayed = 3 and NumOfSpotsPosted < 3", kGca, 3, kOg,
         "3|5|12|33|?", ""},
        {"no catch", "WagerType = 'BI' and NumofSpotsPlayed = 3 and NumOfSpotsPosted = 0", kGca, 3, kOg,
         "3|5|12|33|?", ""},
        {"one of two spot counts", "WagerType = 'BI' and NumofSpotsPlayed = 2 and NumOfSpotsPosted = 1", kWaysGCA, 3,
         kWaysOG, kWaysEG, ""},
        {"the region's whole draw", "WagerType = 'SB' and NumOfSpotsPosted = 20", "1;2.00;SB;?", 1, "", "", "B"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int egColumns = c.eg == kWaysEG ? 2 : 0;
        ASSERT_GT(sell(c.gca, c.largest, c.og, c.eg, egColumns, 1, {"S", "", c.special}).size(), 3u);
        const long long rows = ticketRows();
        m_db.exec(std::string("create table taken_rows as select * from keno_pay_table where ") + c.missing);
        m_db.exec(std::string("delete from keno_pay_table where ") + c.missing);
        EXPECT_EQ(sell(c.gca, c.largest, c.og, c.eg, egColumns, 1, {"S", "", c.special}), "-22");
        EXPECT_EQ(ticketRows(), rows);
        if (*c.special == '\0') { // nor is it saved to be sold later
            EXPECT_EQ(call("save_ticket", {1, enc(c.gca), c.largest, enc(c.og), 15, "N", kLocation, "12", "5", "S"})
                          .text(),
                      "-1");
        }
        m_db.exec("insert into keno_pay_table select * from taken_rows");
        m_db.exec("drop table taken_rows");
    }
}

} // namespace
