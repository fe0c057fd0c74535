#include <Quillmark/tests/QuillmarkFixture.h>

#include <writer/LostAnswers.h>
#include <writer/TicketSettlement.h>
#include <writer/TicketVoid.h>

#include "RecordingScreen.h"
#include "ScriptedSettlementServer.h"

#include <component/ComponentRegistry.h>
#include <composition/RandomSource.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/WriterGlobals.h>

#include <map>

namespace {

// Station 12 of location A1 (writer 5) settling tickets through the ticket server in this process.
using writertest::RecordingScreen;

class TicketSettlementTest : public QuillmarkTest {
protected:
    void SetUp() override
    {
        QuillmarkTest::SetUp();
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
        core::g_strGameLocation = kLocation;
        core::g_strTerminalNum = "0012";
        core::g_strLogId = "5";
        core::g_strTerminalType = "W";
        core::g_strPrinterParameter = "E";
        core::g_intGameRange = 999;
        core::g_fEnableScreen = true;
        std::filesystem::create_directories(m_home / "spool" / "TicketPrinter");
        game.numOfVoidsGenerated = 2;
        game.maxWager = 100;
        settlement.station.casinoName = "Lucky Star";
        settlement.station.terminalNum = "0012";
    }
    void TearDown() override
    {
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
        QuillmarkTest::TearDown();
    }

    // Sells the 4.00-a-game way ticket while absGame is open; answers its serial.
    std::string soldTicket(int games, long long absGame = 10)
    {
        openGame(absGame);
        return "0012 " + sequenceOf(sell(kWaysGCA, 3, kWaysOG, kWaysEG, 2, games));
    }
    long long seqOf(const std::string &serial) { return std::stoll(serial.substr(5)); }
    // The ticket won `won` on its 3-spot way; "F" once its games are all calculated.
    void settle(const std::string &serial, double won, const char *status = "F")
    {
        m_db.exec("update keno_child set ValueOfTicket = ? where SeqNumber = ? and NumOfNums = 3", {won, seqOf(serial)});
        if (status)
            m_db.exec("update keno_parent set status = ? where SeqNumber = ?", {status, seqOf(serial)});
    }
    std::vector<std::string> printed()
    {
        std::vector<std::string> jobs;
        std::vector<std::filesystem::path> files;
        for (const auto &entry : std::filesystem::directory_iterator(m_home / "spool" / "TicketPrinter"))
            if (entry.path().extension() == ".prn")
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto &file : files) {
            std::ifstream in(file, std::ios::binary);
            jobs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return jobs;
    }
    std::string box(writer::AccountBox which) { return screen.boxText(which); }

    writer::GameConfiguration game;
    RecordingScreen screen;
    writer::TicketSettlement settlement{screen, game};
};

using writer::AccountBox;

TEST_F(TicketSettlementTest, AWinnerIsPaidOnceAndItsReceiptQueued)
{
    const std::string serial = soldTicket(1);
    settle(serial, 25);
    openGame(11);
    screen.boxes[AccountBox::txtTotal] = " 4";

    settlement.PaidTicket(serial, false);
    EXPECT_EQ(screen.messages, std::vector<std::string>{});
    EXPECT_EQ(screen.paidMessage, "Ticket wins = $25");
    EXPECT_EQ(screen.pole, "Ticket wins = $25");
    EXPECT_EQ(box(AccountBox::txtPaid), "-25");
    EXPECT_EQ(box(AccountBox::txtTotal), "-21");
    EXPECT_EQ(screen.paidCount, 1);
    EXPECT_TRUE(screen.totalMarked);
    ASSERT_EQ(screen.receipts.size(), 1u);
    const writer::PaidReceipt &receipt = screen.receipts[0];
    EXPECT_EQ(receipt.TicketInfo, serial);
    EXPECT_EQ(receipt.Amount, -25);
    EXPECT_EQ(receipt.NumberOfGames, 1);
    EXPECT_EQ(receipt.GameNumber, 10);
    EXPECT_EQ(receipt.LatePay, "N");
    EXPECT_EQ(receipt.ticket.ogArray, kWaysOG);
    ASSERT_GE(receipt.ticket.gca.size(), 3u);
    EXPECT_EQ(receipt.ticket.gca[1].ways, 2);
    EXPECT_EQ(receipt.ticket.gca[2].pricePerWay, 2);
    EXPECT_EQ(screen.disabled, 1);
    EXPECT_EQ(screen.enabled, 1);

    // The second attempt changes nothing.
    const std::string before = screen.account();
    settlement.PaidTicket(serial, false);
    EXPECT_EQ(screen.paidMessage, "Ticket has been paid.");
    EXPECT_EQ(screen.account(), before);
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'PT'"), 1);
}

TEST_F(TicketSettlementTest, ANonWinnerSaysSoTwice)
{
    const std::string serial = soldTicket(1);
    settle(serial, 0);
    openGame(11);
    for (int attempt = 0; attempt < 2; ++attempt) {
        settlement.PaidTicket(serial, false);
        EXPECT_EQ(screen.paidMessage, "Ticket not a winner.");
        EXPECT_EQ(screen.account(), "0/0/0/0");
    }
    EXPECT_EQ(screen.pole, "Ticket not a winner.");
}

// A manager's approval at level 300 clears a manager-sized win but not one that needs an
// administrator; the approval is used once and then forgotten.
TEST_F(TicketSettlementTest, ApprovalThenPayByTheApproversLevel)
{
    const std::string managerSized = soldTicket(1);
    settle(managerSized, 1000.01);
    const std::string adminSized = soldTicket(1);
    settle(adminSized, 5000.01);
    openGame(11);

    settlement.PaidTicket(managerSized, false);
    EXPECT_EQ(screen.paidMessage, "Ticket is a winner.  Ticket Value = 1000.01");
    EXPECT_EQ(screen.messages.back(), "Ticket requires Game Manager approval.");
    screen.approver = writer::SettlementScreen::Approver{"30", 300};
    settlement.GMAuthorizeTicket(managerSized);
    EXPECT_EQ(screen.messages.back(), "Authorization Successful");
    EXPECT_EQ(screen.approvalsShown.back(), "the big win of ticket " + managerSized + " for $1,000.01")
        << "the approval box shows the ticket and its win";
    settlement.PaidTicket(managerSized, false);
    EXPECT_EQ(screen.paidMessage, "Ticket wins = $1000.01");

    settlement.PaidTicket(adminSized, false);
    settlement.GMAuthorizeTicket(adminSized);
    settlement.PaidTicket(adminSized, false);
    EXPECT_EQ(screen.messages.back(),
              "Ticket Requires Administrator approval (i.e. Greater permissions than Gaming Manager.).");
    screen.approver = writer::SettlementScreen::Approver{"40", 400};
    settlement.GMAuthorizeTicket(adminSized);
    settlement.PaidTicket(adminSized, false);
    EXPECT_EQ(screen.paidMessage, "Ticket wins = $5000.01");
    EXPECT_EQ(box(AccountBox::txtPaid), "-6000.02");
    EXPECT_EQ(screen.receipts.size(), 2u);
}

TEST_F(TicketSettlementTest, AVoidBeforeItsGameRefundsAndPrintsItsCopies)
{
    const std::string serial = soldTicket(1);
    settlement.VoidTicket(serial);
    EXPECT_EQ(screen.messages, std::vector<std::string>{});
    EXPECT_EQ(box(AccountBox::txtVoid), "-4");
    EXPECT_EQ(box(AccountBox::txtTotal), "-4");
    EXPECT_EQ(screen.voidCount, 1);
    EXPECT_EQ(screen.paidCount, 0);
    EXPECT_TRUE(screen.receipts.empty());
    const auto jobs = printed();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_NE(jobs[0].find("VOID"), std::string::npos);
    EXPECT_NE(jobs[0].find(serial), std::string::npos);

    // A second void of the same ticket is refused and changes nothing.
    const std::string before = screen.account();
    settlement.VoidTicket(serial);
    EXPECT_EQ(screen.messages.back(),
              "Either a Game is in progress, ticket has been completed, or ticket does not exist.  Ticket Void failed.");
    EXPECT_EQ(screen.account(), before);
    EXPECT_EQ(printed().size(), 2u);
}

// A ticket writer 6 sold: the station says why a manager is needed and asks for the manager's
// approval log-on, and sends the void again naming the manager only for a game manager who logged on.
// Left without a log-on, or by an account below a game manager's, nothing is voided or booked.
TEST_F(TicketSettlementTest, AVoidOfAnotherWritersTicketAsksForAManagersApproval)
{
    const std::string serial = soldTicket(1);
    m_db.exec("update keno_parent set LogId = 6 where SeqNumber = ?", {seqOf(serial)});
    const std::string before = screen.account();
    const struct {
        const char *name;
        std::optional<writer::SettlementScreen::Approver> approver;
        std::vector<std::string> messages;
    } refused[] = {
        {"the box left", std::nullopt, {writer::kOtherWritersTicket}},
        {"a writer's log-on", writer::SettlementScreen::Approver{"5", 200},
         {writer::kOtherWritersTicket, writer::kVoidApproverNotManager}},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        screen.messages.clear();
        screen.approver = c.approver;
        settlement.VoidTicket(serial);
        EXPECT_EQ(screen.messages, c.messages);
        EXPECT_EQ(screen.account(), before);
        EXPECT_EQ(screen.enabled, screen.disabled);
    }
    EXPECT_EQ(count("select count(*) from keno_parent where status is null"), 1);
    EXPECT_TRUE(printed().empty());

    screen.messages.clear();
    screen.approver = writer::SettlementScreen::Approver{"30", 300};
    settlement.VoidTicket(serial);
    EXPECT_EQ(screen.messages, std::vector<std::string>{writer::kOtherWritersTicket});
    EXPECT_EQ(screen.approvalsAsked, 3);
    EXPECT_EQ(screen.approvalsShown.back(), "the void of ticket " + serial + " for $4.00")
        << "the approval box shows the ticket and its stake";
    EXPECT_EQ(box(AccountBox::txtVoid), "-4");
    EXPECT_EQ(screen.voidCount, 1);
    EXPECT_EQ(printed().size(), 2u);
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'VT' and logid = 5 and "
                    "notes = 'Ticket of writer 6, void approved by manager 30'"),
              1);

    // The writer's own ticket is voided without asking anybody.
    settlement.VoidTicket(soldTicket(1));
    EXPECT_EQ(screen.approvalsAsked, 3);
    EXPECT_EQ(screen.voidCount, 2);
}

// Five games, two drawn with 10 won: three games refunded, the winnings paid and queued with the
// games already drawn; no copies asked for, none printed.
TEST_F(TicketSettlementTest, AVoidAfterWinningGamesQueuesTheWinnings)
{
    game.numOfVoidsGenerated = 0;
    const std::string serial = soldTicket(5);
    settle(serial, 10, nullptr);
    openGame(12);
    settlement.VoidTicket(serial);
    EXPECT_EQ(screen.messages, std::vector<std::string>{});
    EXPECT_EQ(box(AccountBox::txtVoid), "-12");
    EXPECT_EQ(box(AccountBox::txtPaid), "-10");
    EXPECT_EQ(box(AccountBox::txtTotal), "-22");
    EXPECT_EQ(screen.paidCount, 1);
    ASSERT_EQ(screen.receipts.size(), 1u);
    EXPECT_EQ(screen.receipts[0].NumberOfGames, 2);
    EXPECT_EQ(screen.receipts[0].Amount, -10);
    EXPECT_EQ(screen.receipts[0].LatePay, "");
    EXPECT_TRUE(printed().empty());
}

// The winnings are queued before the receipts print: a printer that is gone is reported once, the
// void stands and no further copy is tried.
TEST_F(TicketSettlementTest, AVoidWhosePrinterIsGoneStandsWithItsWinningsQueued)
{
    std::filesystem::remove_all(m_home / "spool" / "TicketPrinter");
    const std::string serial = soldTicket(5);
    settle(serial, 10, nullptr);
    openGame(12);
    settlement.VoidTicket(serial);
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_NE(screen.messages[0].find("VoidTicket: "), std::string::npos);
    EXPECT_EQ(screen.voidCount, 1);
    EXPECT_EQ(screen.receipts.size(), 1u);
    EXPECT_EQ(count("select count(*) from keno_parent where status = 'V'"), 1);
    EXPECT_EQ(screen.enabled, 1);
}

// The message line tells of the ticket last handled: a void or a replay after a pay does not leave
// the pay's outcome standing under it.
TEST_F(TicketSettlementTest, AVoidOrAReplayClearsTheLastTicketsMessage)
{
    const std::string lost = soldTicket(1);
    const std::string replayed = soldTicket(1);
    settle(lost, 0);
    settle(replayed, 0);
    openGame(11);
    settlement.PaidTicket(lost, false);
    ASSERT_EQ(screen.paidMessage, "Ticket not a winner.");
    const std::string voided = soldTicket(1, 11);
    settlement.VoidTicket(voided);
    EXPECT_EQ(screen.voidCount, 1);
    EXPECT_EQ(screen.paidMessage, "");

    screen.paidMessage = "Ticket not a winner.";
    settlement.ReplayOfTicket(replayed);
    EXPECT_EQ(screen.vendCount, 1);
    EXPECT_EQ(screen.paidMessage, "");
    // The old ticket's pay that follows a replay (the keypad's and the scanner's road) won nothing:
    // the line speaks of the replay, not of the old ticket as if it were the one in hand.
    settlement.PaidTicket(replayed, false);
    EXPECT_EQ(screen.paidMessage, "Ticket " + replayed + " replayed as " + core::g_strLastTicketNumber + ".");
    // Paid again on its own, it is the old ticket the writer asks about.
    settlement.PaidTicket(replayed, false);
    EXPECT_EQ(screen.paidMessage, "Ticket not a winner.");
}

TEST_F(TicketSettlementTest, RecallPutsTheTicketBackAndACopyPrints)
{
    const std::string serial = soldTicket(3);
    settlement.RecallOfTicket(serial, {});
    EXPECT_EQ(screen.messages, std::vector<std::string>{});
    EXPECT_EQ(core::g_strWinnerFlag, "N");
    EXPECT_EQ(screen.gamesCaption, "  Games   3");
    EXPECT_EQ(screen.ticket.groups().size(), 4u);
    EXPECT_EQ(core::g_intGroupState, 1);
    EXPECT_TRUE(printed().empty());

    // A ticket the server kept after the sale's answer was lost was never printed: its recall says
    // so, and a copy printed takes the mark away.
    writer::noteNotPrinted(serial);
    settlement.RecallOfTicket(serial, {});
    EXPECT_EQ(screen.messages, std::vector<std::string>{"Ticket " + serial + " was sold and never printed."});
    screen.messages.clear();

    settlement.RecallOfTicket(serial, "P");
    EXPECT_FALSE(writer::notPrinted(serial));
    const auto jobs = printed();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(jobs[0].find("COPY"), std::string::npos);
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'CP'"), 1);
    EXPECT_EQ(screen.replayFocus, 3);
}

TEST_F(TicketSettlementTest, AReplayIsChargedAndPrintedWithReplay)
{
    const std::string serial = soldTicket(1);
    settle(serial, 0);
    openGame(11);
    settlement.ReplayOfTicket(serial);
    EXPECT_EQ(screen.messages, std::vector<std::string>{});
    EXPECT_EQ(screen.vendCount, 1);
    EXPECT_EQ(box(AccountBox::txtVend), " 4");
    EXPECT_EQ(core::g_strLastTicketNumber.substr(0, 5), "0012 ");
    EXPECT_NE(core::g_strLastTicketNumber, serial);
    EXPECT_EQ(core::g_strWinnerFlag, "N");
    const auto jobs = printed();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(jobs[0].find("REPLAY"), std::string::npos);
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type = 'RT'"), 1);
}

TEST_F(TicketSettlementTest, AReplayOfATicketStillInPlayIsRefused)
{
    const std::string serial = soldTicket(3);
    settlement.ReplayOfTicket(serial);
    EXPECT_EQ(screen.messages, std::vector<std::string>{"Ticket is still active.  Cannot be replayed."});
    EXPECT_EQ(core::g_strWinnerFlag, "");
    EXPECT_EQ(screen.account(), "0/0/0/0");
}

// The replay scanner replays and pays; the same scan again is refused until another ticket came.
TEST_F(TicketSettlementTest, TheReplayScannerRefusesTheSameTicketTwice)
{
    const std::string serial = soldTicket(1);
    settle(serial, 25);
    openGame(11);
    settlement.ScanReplayTicket(serial);
    EXPECT_EQ(screen.vendCount, 1);
    EXPECT_EQ(screen.paidCount, 1);
    EXPECT_EQ(core::g_strLastReplayedTicket, serial);
    settlement.ScanReplayTicket(serial);
    EXPECT_EQ(screen.paidMessage, "The ticket scanned has already been replayed.");
    EXPECT_EQ(screen.vendCount, 1);
}

// A scan that is no serial (here the serial without its blank, which the server once read as
// another ticket of the station) is refused on the station as the keypad refuses it, and no
// server is asked.
TEST_F(TicketSettlementTest, TheScannersTakeOnlyASerial)
{
    const std::string winner = soldTicket(1);
    settle(winner, 25);
    openGame(11);
    const std::string misread = "00129" + winner.substr(5);
    settlement.ScanRecallTicket(misread);
    settlement.ScanReplayTicket(misread);
    const std::string noBlank = "There must be one space between the terminal number and the ticket number.";
    EXPECT_EQ(screen.messages, (std::vector<std::string>{noBlank, noBlank}));
    EXPECT_EQ(screen.paidCount, 0);
    EXPECT_EQ(screen.vendCount, 0);
    EXPECT_EQ(core::g_strLastReplayedTicket, "");
    EXPECT_EQ(count("select count(*) from keno_trans_log where Trans_Type <> 'CT'"), 0);
}

TEST_F(TicketSettlementTest, TheRecallScannerPaysALiveWinnerAndKeepsItOnTheGrid)
{
    const std::string serial = soldTicket(1);
    settle(serial, 25);
    openGame(11);
    settlement.ScanRecallTicket(serial);
    EXPECT_EQ(screen.paidMessage, "Ticket wins = $25");
    EXPECT_EQ(screen.ticket.groups().size(), 4u);
}

// ---- answers the real server seldom gives, from a scripted one

struct ScriptedCase {
    const char *name;
    const char *operation; // "pay", "void", "replay", "recall"
    const char *answer;
    const char *message;   // the box shown; "" when the answer goes to the label
    const char *label;
};

class ScriptedAnswers : public TicketSettlementTest, public testing::WithParamInterface<ScriptedCase> {
protected:
    void SetUp() override
    {
        TicketSettlementTest::SetUp();
        writertest::registerScriptedSettlementServer();
    }
    void TearDown() override
    {
        quillmark::registerQuillmark();
        TicketSettlementTest::TearDown();
    }
    void run(const std::string &operation)
    {
        if (operation == "pay")
            settlement.PaidTicket("0012 45", false);
        else if (operation == "void")
            settlement.VoidTicket("0012 45");
        else if (operation == "replay")
            settlement.ReplayOfTicket("0012 45");
        else
            settlement.RecallOfTicket("0012 45", {});
    }
};

// A code, or an answer that is neither a code nor a whole result, shows its message and leaves the
// boxes, counts, queue and the ticket on the screen as they were, with the screen enabled again.
TEST_P(ScriptedAnswers, LeaveTheStationAsItWas)
{
    const ScriptedCase &c = GetParam();
    screen.boxes[AccountBox::txtTotal] = " 4";
    screen.ticket.cmdNums_Click(4);
    const std::string before = screen.account();
    core::g_strWinnerFlag = "N";
    writertest::ScriptedSettlementServer::answer() = c.answer;

    run(c.operation);
    EXPECT_EQ(screen.account(), before);
    EXPECT_EQ(screen.ticket.state(5), composition::NumberState::Open);
    EXPECT_EQ(screen.messages, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(screen.paidMessage, c.label);
    EXPECT_EQ(screen.disabled, screen.enabled);
    EXPECT_TRUE(printed().empty());
    if (std::string(c.operation) == "replay" || std::string(c.operation) == "recall") {
        EXPECT_EQ(core::g_strWinnerFlag, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptedAnswers,
    testing::Values(
        ScriptedCase{"PayNoOpenGame", "pay", "-5", "There are no games open in the database.", ""},
        ScriptedCase{"PayStillActive", "pay", "-6+12.5", "The ticket is still active.  Current Ticket Value = 12.5", ""},
        ScriptedCase{"PayArchived", "pay", "-30", "",
                     "You have attempted to pay a ticket that is in the archives.    The ticket is either already "
                     "been paid or is a non-winner."},
        ScriptedCase{"PayLatePay", "pay", "-20", "Ticket is a Late Pay.  Requires Gaming Manager approval.", ""},
        ScriptedCase{"PayBonusRowFailed", "pay", "-29", "Failed to write Last Ball Bonus transaction.", ""},
        ScriptedCase{"PayShortAnswer", "pay", "-25+1+2", " 9 PaidTicket: Subscript out of range", ""},
        ScriptedCase{"PayAmountNotANumber", "pay", "x+d+t+1+10+og+gca++N", " 13 PaidTicket: Type mismatch", ""},
        ScriptedCase{"VoidExpired", "void", "-6", "The ticket has expired. Try to pay the ticket.", ""},
        ScriptedCase{"VoidSatellite", "void", "-22",
                     "Pay out is over the satellite maximum.  The ticket must be cashed at main game.", ""},
        ScriptedCase{"VoidParlayStarted", "void", "-23", "Cannot void an in progress parlay ticket.", ""},
        ScriptedCase{"VoidShortAnswer", "void", "-4+-1", " 9 VoidTicket: Subscript out of range", ""},
        ScriptedCase{"ReplayLegalLimit", "replay", "-28",
                     "cmdPrint_Click:  The total amount of the wager is greater than the legal limit.  The legal "
                     "limit is $100.",
                     ""},
        ScriptedCase{"ReplayNoShift", "replay", "-7",
                     "There is no record in the keno_shift tablefor this location.  Ticket replay failed.", ""},
        ScriptedCase{"ReplayShortAnswer", "replay", " 2| 45", " 9 ReplayOfTicket: Subscript out of range", ""},
        ScriptedCase{"RecallArchiveGroups", "recall", "-2.5",
                     "No ticket info found in keno_original_group_archive table.  Ticket replay failed.", ""},
        ScriptedCase{"RecallCopyRowFailed", "recall", "-4", " 9 Subscript out of range", ""}),
    [](const testing::TestParamInfo<ScriptedCase> &info) { return std::string(info.param.name); });

TEST_F(TicketSettlementTest, ARecallOfARegionTicketIsRefusedAndTheScreenCleared)
{
    writertest::registerScriptedSettlementServer();
    writertest::ScriptedSettlementServer::answer() = "1+S++1;1;?+0;0;BB;?+1+10+B+N";
    screen.ticket.cmdNums_Click(4);
    settlement.RecallOfTicket("0012 45", {});
    EXPECT_EQ(screen.messages, std::vector<std::string>{"This is a Bottom ticket.  A Bottom ticket cannot be recalled. "
                                                        "The screen will now be cleared."});
    EXPECT_EQ(screen.ticket.state(5), composition::NumberState::Unmarked);
    EXPECT_EQ(core::g_strWinnerFlag, "N"); // the keypad still tries to pay it
    quillmark::registerQuillmark();
}

} // namespace
