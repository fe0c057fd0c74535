// Payments, voids and replays against the real ticket server in kenohost: two stations paying one
// ticket at once, and a host that dies while a station waits for its answer.
#include "RecordingScreen.h"
#include "WriterFixture.h"

#include <testsupport/Kenohost.h>

#include <thread>

namespace {

using namespace writertest;
using testsupport::Kenohost;

class SettlementHostTest : public WriterFixture {
protected:
    void SetUp() override
    {
        WriterFixture::SetUp();
        host = std::make_unique<Kenohost>();
        ASSERT_TRUE(host->serving);
        logOnThroughTheHost();
        core::g_strMTSServer = hostName;
        load(writer);
    }

    // A ticket of two numbers for `games` games, sold through the host while game 10 is open; its
    // serial as printed.
    std::string sold(int games = 1)
    {
        core::g_intNumOfGames = games;
        touch(writer, {4, 9});
        writer.cmdPrint->click();
        EXPECT_TRUE(ui.texts().empty()) << ui.texts().front();
        // Settled as printed: the serial must be one the keypad takes as it stands.
        EXPECT_EQ(core::g_strLastTicketNumber.substr(0, 5), "0003 ");
        return core::g_strLastTicketNumber;
    }
    // Game 10 closes with the ticket's way winning `won`; game 11 opens.
    void settleAndOpenNext(const std::string &serial, double won)
    {
        const long long seq = std::stoll(serial.substr(serial.find(' ') + 1));
        db.exec("UPDATE keno_child SET ValueOfTicket = ? WHERE SeqNumber = ?", {won, seq});
        db.exec("UPDATE keno_parent SET status = 'F' WHERE SeqNumber = ?", {seq});
        db.exec("UPDATE keno_ball_draw SET GameStatus = 'C' WHERE absGameNumber = 10");
        db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus)"
                " VALUES (11, 11, 'MAIN', 'O')");
    }
    long long rows(const char *code)
    {
        return db.scalar("SELECT count(*) FROM keno_trans_log WHERE Trans_Type = ?", {code}).integer();
    }
    // Freezes the host so the next call reaches it and is never answered, and kills it shortly after.
    std::thread killHostDuringTheCall()
    {
        host->freeze();
        return std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            host->kill();
        });
    }

    std::unique_ptr<Kenohost> host;
    writer::frmWriter writer;
    writer::GameConfiguration game;
};

// Both stations ask at the same moment: one pays, the other is told the ticket has been paid, and
// each account holds only its own payment.
TEST_F(SettlementHostTest, TwoStationsPayOneTicketAtOnce)
{
    const std::string serial = sold();
    settleAndOpenNext(serial, 25);
    RecordingScreen first, second;
    writer::TicketSettlement firstStation(first, game), secondStation(second, game);
    std::thread a([&] { firstStation.PaidTicket(serial, false); });
    std::thread b([&] { secondStation.PaidTicket(serial, false); });
    a.join();
    b.join();

    const RecordingScreen &payer = first.paidCount == 1 ? first : second;
    const RecordingScreen &other = first.paidCount == 1 ? second : first;
    EXPECT_EQ(payer.paidCount, 1);
    EXPECT_EQ(payer.paidMessage, "Ticket wins = $25");
    EXPECT_EQ(payer.boxText(writer::AccountBox::txtPaid), "-25");
    EXPECT_EQ(payer.receipts.size(), 1u);
    EXPECT_EQ(other.paidMessage, "Ticket has been paid.");
    EXPECT_EQ(other.account(), "0/0/0/0");
    EXPECT_TRUE(payer.messages.empty() && other.messages.empty())
        << (first.messages.empty() ? std::string() : first.messages[0]) << " / "
        << (second.messages.empty() ? std::string() : second.messages[0]);
    EXPECT_EQ(rows("PT"), 1);
}

// The host dies during a void and during a replay: the error box, the screen enabled again,
// nothing counted or queued; once a host serves again the same call goes through.
TEST_F(SettlementHostTest, AHostKilledDuringAVoidOrAReplay)
{
    struct Case {
        const char *name;
        const char *procedure;
        const char *code;
    };
    for (const Case c : {Case{"void", "VoidTicket", "VT"}, Case{"replay", "ReplayOfTicket", "RT"}}) {
        SCOPED_TRACE(c.name);
        const std::string serial = sold(1);
        if (std::string(c.name) == "replay")
            settleAndOpenNext(serial, 0);
        RecordingScreen screen;
        writer::TicketSettlement station(screen, game);
        const auto run = [&] {
            if (std::string(c.name) == "void")
                station.VoidTicket(serial);
            else
                station.ReplayOfTicket(serial);
        };

        std::thread killer = killHostDuringTheCall();
        run();
        killer.join();
        ASSERT_EQ(screen.messages.size(), 1u);
        EXPECT_EQ(screen.messages[0].rfind(std::string("The server did not answer: the ") + c.name, 0), 0u)
            << screen.messages[0];
        EXPECT_EQ(screen.disabled, screen.enabled);
        EXPECT_EQ(screen.account(), "0/0/0/0");
        EXPECT_EQ(rows(c.code), 0);

        screen.messages.clear();
        host = std::make_unique<Kenohost>();
        ASSERT_TRUE(host->serving);
        run();
        EXPECT_TRUE(screen.messages.empty()) << screen.messages.front();
        EXPECT_EQ(rows(c.code), 1);
        EXPECT_EQ(screen.account().back(), '0'); // no paid receipt
        db.exec("DELETE FROM keno_ball_draw WHERE absGameNumber = 11");
        db.exec("UPDATE keno_ball_draw SET GameStatus = 'O' WHERE absGameNumber = 10");
    }
}

// The drawer settlement's roll-up is rebuilt by the host, for the writer logged on at the station and
// only for its own location: asked for another location's, the station shows the host's refusal and
// that location's roll-up is not written.
TEST_F(SettlementHostTest, TheRollUpIsRebuiltByTheHostOnlyForTheStationsOwnLocation)
{
    sold();
    db.exec("INSERT INTO keno_child (TerminalNum, SeqNumber, NumOfNums, Price, WagerType, GameLocation) "
            "VALUES (7, 1, 2, 5.00, 'RG', 'WEST')");
    db.exec("INSERT INTO keno_trans_log (TerminalNum, SeqNumber, Trans_Type, GameLocation, amount) "
            "VALUES (7, 1, 'CT', 'WEST', 5.00)");
    const auto rolledUp = [this](const char *location) {
        return db.scalar("SELECT count(*) FROM Keno_RolledUp_DailyWagers WHERE GameLocation = ?", {location}).integer();
    };
    core::g_strGameLocation = "WEST";
    writer.cmdRollUpWagers_Click();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{" 70 Permission denied: the call names location WEST, but station 3 "
                                                   "logged on at location MAIN through the server."});
    EXPECT_EQ(rolledUp("WEST"), 0);

    core::g_strGameLocation = "MAIN";
    ui.clear();
    writer.cmdRollUpWagers_Click();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Build of Keno_RolledUp_DailyWagers successful"});
    // The ticket's two spots at 1.00, all of the day's sales.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Keno_RolledUp_DailyWagers WHERE GameLocation = 'MAIN' AND "
                        "WagerType = 'RG' AND NumOfNums = 2 AND sales = 1 AND wins = 0 AND netsales = 1 AND "
                        "PercentOfSales = 100")
                  .integer(),
              1);
    EXPECT_EQ(rolledUp("MAIN"), 1);
    EXPECT_EQ(rolledUp("WEST"), 0);
}

} // namespace
