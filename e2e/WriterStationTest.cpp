// Writer stations as the site runs them: each its own program on its own terminal, logged on
// through the log-on form, selling, paying and voiding through its writer form while the other
// does the same, against the ticket server in kenohost.
#include "MasterStationSite.h"
#include "SiteStations.h"
#include "SiteUnderTest.h"
#include "WriterStationProcess.h"

#include <core/data/ADOUtility.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/WriterGlobals.h>
#include <engine/clsMain.h>
#include <engine/clsSocket.h>

#include <Spokewire/Spokewire.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <vb/Conversions.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

namespace {

using e2e::kLocation;


class WriterStationProcesses : public e2e::MasterStationSite {
protected:
    static platform::Variant scalar(const std::string &sql, const platform::VariantList &params = {})
    {
        return e2e::scalar(sql, params);
    }
    // A ticket's keno_parent column by its printed serial ("0003 17").
    platform::Variant ticketColumn(const std::string &serial, const std::string &column)
    {
        const std::size_t blank = serial.find(' ');
        return scalar("SELECT " + column + " FROM keno_parent WHERE TerminalNum = ? AND SeqNumber = ?",
                      {std::stoll(serial.substr(0, blank)), std::stoll(serial.substr(blank + 1))});
    }
};

// A site as kenosetup alone leaves it, on either database, opens a writer station: the station the
// administrator adds takes the master station's default wager type and component host, its writer
// logs on, the writer form opens and sells that type.
TEST_F(WriterStationProcesses, AWriterSellsAtAStationOfASiteKenosetupAloneMade)
{
    const int terminal = e2e::addTerminal(site->adminPassword);
    const std::string sue = e2e::addPerson("sue", "2468", 200);
    ASSERT_GT(openGame(), 0);
    e2e::WriterStationProcess station(terminal, sue, "2468");
    ASSERT_TRUE(station.loggedOn()) << station.logOnMessage();
    const e2e::StationSale sale = station.sell({7, 8, 9}, 100);
    ASSERT_TRUE(sale.sold) << sale.message;
    EXPECT_EQ(vb::Trim(vb::CStr(scalar("SELECT c.WagerType FROM keno_child c JOIN keno_parent p ON p.SeqNumber = "
                                       "c.SeqNumber AND p.TerminalNum = c.TerminalNum WHERE p.TerminalNum = ?",
                                       {terminal}))),
              "SK");
}

// A writer and a game manager log on to stations of their own and sell at the same moment, a
// straight, a way and a multi-game ticket; the game is drawn and settled; the writer pays winners,
// a win over the approval limit is refused her and paid at the manager's station once the manager
// approved it there, and a ticket is voided. The database shows each, with the terminal and person
// that did it, and the drawer report shows the writer's day.
TEST_F(WriterStationProcesses, TwoStationsSellPayWithApprovalAndVoidOnTheirOwnTerminals)
{
    const int annTerminal = e2e::addTerminal(site->adminPassword);
    const int megTerminal = e2e::addTerminal(site->adminPassword);
    const std::string ann = e2e::addPerson("ann", "1357", 200);
    const std::string meg = e2e::addPerson("meg", "975310", 300);
    const std::int32_t game = openGame();
    ASSERT_GT(game, 0);

    auto annStarted = std::async(std::launch::async, [&] {
        return std::make_unique<e2e::WriterStationProcess>(annTerminal, ann, "1357");
    });
    auto megStarted = std::async(std::launch::async, [&] {
        return std::make_unique<e2e::WriterStationProcess>(megTerminal, meg, "975310");
    });
    const auto annStation = annStarted.get();
    const auto megStation = megStarted.get();
    ASSERT_TRUE(annStation->loggedOn()) << annStation->logOnMessage();
    ASSERT_TRUE(megStation->loggedOn()) << megStation->logOnMessage();

    // Ann: a 5-spot at $2 that will catch all five (1600, over the approval limit of 1500) and a
    // 2-spot at $1 that will catch both (12). Meg at the same time: three groups of two played as
    // 4-spot ways only at $1 a way, and a 3-spot for three games.
    auto annSales = std::async(std::launch::async, [&] {
        return std::vector<e2e::StationSale>{annStation->sell({3, 4, 5, 6, 7}, 200), annStation->sell({10, 11}, 100)};
    });
    auto megSales = std::async(std::launch::async, [&] {
        return std::vector<e2e::StationSale>{
            megStation->sell({21, 22, 23, 24, 60, 61}, 100, 1, {1, 1, 2, 2, 3, 3}, {4}),
            megStation->sell({40, 41, 42}, 100, 3)};
    });
    const std::vector<e2e::StationSale> annSold = annSales.get();
    const std::vector<e2e::StationSale> megSold = megSales.get();
    for (const auto &sale : annSold) {
        ASSERT_TRUE(sale.sold) << sale.message;
        EXPECT_EQ(std::stoi(sale.serial.substr(0, 4)), annTerminal);
        EXPECT_EQ(ticketColumn(sale.serial, "LogId").integer(), std::stoll(ann));
    }
    for (const auto &sale : megSold) {
        ASSERT_TRUE(sale.sold) << sale.message;
        EXPECT_EQ(std::stoi(sale.serial.substr(0, 4)), megTerminal);
        EXPECT_EQ(ticketColumn(sale.serial, "LogId").integer(), std::stoll(meg));
    }
    const std::string bigWinner = annSold[0].serial, smallWinner = annSold[1].serial;
    const std::string wayTicket = megSold[0].serial, multiGame = megSold[1].serial;
    EXPECT_EQ(ticketColumn(bigWinner, "absGameNumber").integer(), game);
    EXPECT_EQ(ticketColumn(multiGame, "NumberOfGames").integer(), 3);
    EXPECT_EQ(scalar("SELECT count(*) FROM keno_child WHERE TerminalNum = ? AND SeqNumber = ?",
                     {std::stoll(wayTicket.substr(0, 4)), std::stoll(wayTicket.substr(5))})
                  .integer(),
              3); // the three 4-spot ways of three groups of two

    drawAndVerify({3, 4, 5, 6, 7, 10, 11, 21, 22, 23, 24, 40, 41, 42, 50, 51, 52, 53, 54, 55});
    // The verification opened the next game: the void below is of a ticket sold for it.
    EXPECT_GT(scalar("SELECT max(absGameNumber) FROM keno_ball_draw WHERE GameStatus = 'O'").integer(), game);

    const e2e::StationAnswer small = annStation->pay(smallWinner);
    EXPECT_TRUE(small.done) << small.message << " / " << small.detail;
    const e2e::StationAnswer ways = annStation->pay(wayTicket);
    EXPECT_TRUE(ways.done) << ways.message << " / " << ways.detail;
    // The big win is refused the writer and approval asked for; the manager approves and pays it.
    const e2e::StationAnswer refused = annStation->pay(bigWinner);
    EXPECT_FALSE(refused.done) << refused.detail;
    EXPECT_EQ(ticketColumn(bigWinner, "authorized").integer(), -1);
    const e2e::StationAnswer approved = megStation->payWithApproval(bigWinner, meg, "975310");
    EXPECT_TRUE(approved.done) << approved.message << " / " << approved.detail;
    EXPECT_EQ(ticketColumn(bigWinner, "authorized").integer(), 300);

    const e2e::StationSale toVoid = annStation->sell({1, 2}, 100);
    ASSERT_TRUE(toVoid.sold) << toVoid.message;
    const e2e::StationAnswer voided = annStation->voidTicket(toVoid.serial);
    EXPECT_TRUE(voided.done) << voided.message << " / " << voided.detail;

    for (const std::string &paid : {smallWinner, wayTicket, bigWinner})
        EXPECT_EQ(ticketColumn(paid, "status").text(), "P") << paid;
    EXPECT_EQ(ticketColumn(toVoid.serial, "status").text(), "V");
    EXPECT_EQ(scalar("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = 'GA' AND LogId = ?", {std::stoll(meg)})
                  .integer(),
              1);

    const e2e::StationAnswer drawer = annStation->drawerReport();
    ASSERT_TRUE(drawer.done) << drawer.message;
    EXPECT_NE(drawer.detail.find("Write"), std::string::npos) << drawer.detail;
    EXPECT_NE(drawer.detail.find("Void"), std::string::npos) << drawer.detail;
}

// The test process is the master station to kenohost, not a server of the site: its calls are held
// to the rules a station's are. A call naming another station, or a manager the host did not check
// at the master, is refused with the host's text and changes nothing; under the administrator the
// host checked there, the master's call is taken.
TEST_F(WriterStationProcesses, TheHostHoldsTheTestsCallsToTheMasterStationsRules)
{
    const int writerTerminal = e2e::addTerminal(site->adminPassword);
    const std::string meg = e2e::addPerson("meg", "975310", 300);
    const std::string master = core::g_strTerminalNum;
    const auto purgewell = platform::CreateObject("Purgewell.clsPurgewell", site->hostName);
    const struct {
        std::string station, manager, refusal; // refusal: empty when the call is taken
    } cases[] = {
        {std::to_string(writerTerminal), site->adminId,
         "Permission denied: the call names station " + std::to_string(writerTerminal) +
             ", but it comes from station " + master + "."},
        {master, meg,
         "Permission denied: the password of manager " + meg + " was not checked by the server at station " + master +
             " for this call: the manager logs on at the station for it."},
        {master, site->adminId, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.station + " " + c.manager);
        // A refused call would switch wagering off; the one taken leaves it on.
        const platform::VariantList args{std::string(kLocation), std::string(c.refusal.empty() ? "N" : "Y"), c.station,
                                         c.manager, std::string("N")};
        try {
            EXPECT_EQ(purgewell->call("Game_On_Off", args).integer(), 0);
            EXPECT_EQ(c.refusal, "");
        } catch (const platform::ComError &error) {
            EXPECT_EQ(error.number(), 70);
            EXPECT_EQ(error.description(), c.refusal);
        }
        EXPECT_EQ(vb::Trim(scalar("SELECT ShutdownGame FROM keno_game_config WHERE GameLocation = ?",
                                  {std::string(kLocation)})
                               .text()),
                  "N");
    }
}

// A log-on the form refuses leaves a station that sells nothing, and says why; a station killed
// mid-day is gone at once.
TEST_F(WriterStationProcesses, ARefusedLogOnIsReportedAndAKilledStationIsGone)
{
    const int terminal = e2e::addTerminal(site->adminPassword);
    const std::string ann = e2e::addPerson("ann", "1357", 200);
    ASSERT_GT(openGame(), 0);
    e2e::WriterStationProcess station(terminal, ann, "7531");
    EXPECT_FALSE(station.loggedOn());
    EXPECT_EQ(station.logOnMessage(), "Invalid id and password.");
    const e2e::StationSale sale = station.sell({1, 2}, 100);
    EXPECT_FALSE(sale.sold);
    EXPECT_EQ(sale.message, "the station is not logged on");
    EXPECT_TRUE(station.running());
    station.kill();
    EXPECT_FALSE(station.running());
    EXPECT_EQ(scalar("SELECT count(*) FROM keno_parent").integer(), 0);
}

} // namespace
