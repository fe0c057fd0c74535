// The writer's one-step tickets and the customer's account on the form: region wagers, Save
// Ticket, the coupon, the pole display, Clear Total and the cash-out's receipts.
#include "WriterFixture.h"

#include <testsupport/PseudoTerminal.h>
#include <serial/SerialPort.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>

namespace {

using namespace writertest;

class WriterAccountForm : public WriterFixture {};

// Each region puts its one way on the ticket and marks its numbers with its letter; a second
// region needs a cleared screen. Sold, it sends its code and special type without groups.
TEST_F(WriterAccountForm, ARegionWagerMarksItsNumbersAndSellsAsOneWay)
{
    db.exec("INSERT INTO keno_wager_type (GameLocation, WagerType, Description, Active, TicketType, SpecialType,"
            " ProgressiveFlag, BaseUOM) VALUES ('MAIN', 'ST', 'TOP S', 'A', 'S', 'T', 'N', 5)");
    db.exec("INSERT INTO keno_pay_table (GameLocation, WagerType, NumofSpotsPlayed, NumOfSpotsPosted, BaseUOM,"
            " PayoutPerUOM) VALUES ('MAIN', 'ST', 40, 20, 5, 100)");
    ScriptedTicketServer::answer = "5.00|21|03/14/2026|12:00:00|10";
    writer::frmWriter writer;
    load(writer);
    writer.mnuPreProgRegion[1]->trigger(); // Top
    EXPECT_EQ(writer.numberGrid()->cmdNums[6]->text(), "7 T");
    EXPECT_EQ(writer.numberGrid()->cmdNums[39]->text(), "40 T");
    EXPECT_EQ(writer.numberGrid()->cmdNums[40]->text(), "41");
    EXPECT_TRUE(writer.cmdSpecialPrice->isVisibleTo(&writer));
    EXPECT_EQ(writer.cmdSpecialDescription->text(), "TOP S");
    EXPECT_FALSE(writer.cmdWagerType->isEnabled());

    writer.mnuPreProgRegion[0]->trigger(); // Bottom, without clearing
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"You must select clear screen before selecting a pre-programmed wager."});
    EXPECT_EQ(writer.numberGrid()->cmdNums[6]->text(), "7 T");

    ui.clear();
    writer.cmdPrint->click();
    EXPECT_TRUE(ui.texts().empty()) << ui.texts().front();
    ASSERT_EQ(ScriptedTicketServer::calls.size(), 1u);
    EXPECT_EQ(ScriptedTicketServer::calls[0].gca, "1;5;ST;?");
    EXPECT_EQ(ScriptedTicketServer::calls[0].egColumns, 0);
    EXPECT_EQ(ScriptedTicketServer::calls[0].specialType, "T");
    EXPECT_EQ(writer.txtTotal->text(), " 5");
    EXPECT_FALSE(writer.cmdSpecialPrice->isVisibleTo(&writer));
}

// Save Ticket stores the ticket and says its number; a code keeps the ticket on the screen.
TEST_F(WriterAccountForm, SaveTicketSaysTheNumberOrTheCode)
{
    struct Case {
        const char *answer;
        const char *message;
        bool cleared;
    };
    for (const Case c : {Case{" 12", "The saved ticket number is  12.  You will need to remember this number to recall "
                                     "this pre-programmed ticket.", true},
                         Case{"-8", "There are no records in the keno_shift  table for this location.", false}}) {
        SCOPED_TRACE(c.answer);
        ScriptedTicketServer::saveAnswer = c.answer;
        writer::frmWriter writer;
        load(writer);
        touch(writer, {4, 9});
        writer.mnuPreProgSaveTicket->trigger();
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(ScriptedTicketServer::saved, "0;1;RG;?1;1;RG;?");
        EXPECT_EQ(writer.ticket()->groups().empty(), c.cleared);
        if (!c.cleared) { // the ticket's own texts stay plain
            EXPECT_EQ(writer.ticket()->GCArrayString(), "0;1;RG;?1;1;RG;?");
        }
        ui.clear();
    }
}

// The writer's coupon goes out negated with the writer as the manager; a code clears the screen.
TEST_F(WriterAccountForm, TheCouponIsTheWritersOwnAndSaysItsOutcome)
{
    writer::frmWriter writer;
    load(writer);
    writer.WriteAdjustment(5, "CO");
    ASSERT_EQ(ScriptedTicketServer::adjustment.size(), 7u);
    EXPECT_DOUBLE_EQ(ScriptedTicketServer::adjustment[0].real(), -5);
    EXPECT_EQ(ScriptedTicketServer::adjustment[1].text(), "CO");
    EXPECT_EQ(ScriptedTicketServer::adjustment[6].text(), "12");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Coupon for writer 12 for ($5.00) was successful."});

    ui.clear();
    ScriptedTicketServer::adjustmentAnswer = "-4";
    touch(writer, {4});
    writer.WriteAdjustment(5, "CO");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Writer is logged into multiple terminals.  Cannot write the transaction."});
    EXPECT_TRUE(writer.ticket()->openGroup().empty());
}

// The pole display shows the welcome after a reset and the balance after a sale; Clear Total keeps
// the customer, the cash-out forgets it.
TEST_F(WriterAccountForm, ThePoleDisplayFollowsTheAccount)
{
    testsupport::PseudoTerminal pole;
    std::ofstream(db.homeFolder() / "BallBoard.ini") << "[General]\nBoardMessagePort=0\nCustomerDisplayPort=" << pole.device() << "\n";
    const std::string clear = std::string(29, ' ') + "\r";
    ScriptedTicketServer::answer = "2.00|17|03/14/2026|12:00:00|10";
    writer::frmWriter writer;
    load(writer);
    EXPECT_EQ(pole.take(clear.size() + 22), clear + "Welcome to Lucky Star\r");

    touch(writer, {4, 9});
    writer.cmdPrint->click();
    EXPECT_EQ(pole.take(clear.size() + 16), clear + " Total Owed:  2\r");
    EXPECT_EQ(writer.lblTotal->text(), "Customer Owes");

    core::g_strCustomerID = "777";
    writer.cmdClearTotal->click();
    EXPECT_EQ(core::g_strCustomerID, "777");
    EXPECT_EQ(writer.txtTotal->text(), "0");
    EXPECT_EQ(writer.lblVend->text(), "Vend: Count =  0");
    EXPECT_EQ(writer.lblTotal->text(), "Customer Wins");
    writer.cmdCashOut_Click();
    EXPECT_EQ(core::g_strCustomerID, "");
    EXPECT_TRUE(ui.texts().empty()) << ui.texts().front();
}

// A pole display that cannot be opened (another program holds its port, as the VCR program did
// where both were given port 1) never stops a sale with a box: the ticket sells and the system log
// is told once; once a line reached the display again, a new failure is told again.
TEST_F(WriterAccountForm, APoleDisplayThatCannotBeOpenedIsToldOnceAndNeverStopsASale)
{
    testsupport::PseudoTerminal pole;
    std::ofstream(db.homeFolder() / "BallBoard.ini") << "[General]\nBoardMessagePort=0\nCustomerDisplayPort=" << pole.device() << "\n";
    auto holder = std::make_unique<platform::SerialPort>();
    holder->setCommPort(pole.device());
    holder->setPortOpen(true);
    ScriptedTicketServer::answer = "2.00|17|03/14/2026|12:00:00|10";
    writer::frmWriter writer;
    std::vector<std::string> logged;
    writer.m_poleDisplay = writer::PoleDisplay([&logged](const std::string &text) { logged.push_back(text); });
    load(writer);
    for (int sale = 0; sale < 2; ++sale) {
        touch(writer, {4, 9});
        writer.cmdPrint->click();
    }
    EXPECT_TRUE(ui.texts().empty()) << ui.texts().front();
    EXPECT_EQ(ScriptedTicketServer::calls.size(), 2u);
    EXPECT_EQ(writer.txtTotal->text(), " 4");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("CustomerDisplayPort " + pole.device() + " cannot be written (8005 "), std::string::npos)
        << logged[0];

    holder.reset();
    writer.cmdClearTotal->click(); // the welcome reaches the display
    const std::string clear = std::string(29, ' ') + "\r";
    EXPECT_EQ(pole.take(clear.size() + 22), clear + "Welcome to Lucky Star\r");
    std::ofstream(db.homeFolder() / "BallBoard.ini") << "[General]\nBoardMessagePort=0\nCustomerDisplayPort="
                                                      << (db.homeFolder() / "no-pole-display").string() << "\n";
    touch(writer, {4, 9});
    writer.cmdPrint->click();
    EXPECT_TRUE(ui.texts().empty()) << ui.texts().front();
    EXPECT_EQ(logged.size(), 2u);
}

// The cash-out prints every queued receipt its number of copies, oldest first, and empties the queue.
TEST_F(WriterAccountForm, TheCashOutPrintsTheQueuedReceipts)
{
    db.exec("UPDATE keno_game_config SET NumOfPaidsGenerated = 2");
    writer::frmWriter writer;
    load(writer);
    for (const char *ticket : {"3 41", "3 42"}) {
        writer::PaidReceipt receipt;
        receipt.TicketInfo = ticket;
        receipt.PaidDate = "03/14/2026";
        receipt.PaidTime = "12:00:00";
        receipt.NumberOfGames = 1;
        receipt.GameNumber = 10;
        receipt.Amount = -20;
        receipt.LatePay = "N";
        receipt.ticket.ogArray = "2;4;9;?";
        receipt.ticket.gca = writer.ticket()->gca();
        writer.m_PaidReceipts.push_back(receipt);
    }
    writer.cmdCashOut_Click();
    EXPECT_TRUE(ui.texts().empty()) << ui.texts().front();
    EXPECT_EQ(printedTickets(), 4u);
    EXPECT_TRUE(writer.m_PaidReceipts.empty());
}

} // namespace
