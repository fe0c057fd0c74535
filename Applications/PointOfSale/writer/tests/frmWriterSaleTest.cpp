// The Print button: the station's refusals, the ticket server's codes and failures, and a sale that
// lands in the ticket printer's queue, against a scripted ticket server and the real one in kenohost.
#include "WriterFixture.h"

#include <writer/WriterKeypadActions.h>

#include <composition/frmQuickPick.h>

#include <component/CallJournal.h>
#include <component/RefusedHosts.h>
#include <core/screens/frmCalculator.h>
#include <testsupport/Kenohost.h>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>


namespace {

using namespace writertest;
using testsupport::Kenohost;

using WriterSaleTest = WriterFixture;

// Each refusal is said before the ticket server is asked, and leaves the ticket and the totals as
// they were, with Print ready for the next try.
TEST_F(WriterSaleTest, TheStationsRefusalsCallNoServerAndKeepTheScreen)
{
    struct Case {
        const char *name;
        const char *arrange; // run before the load
        std::vector<int> numbers;
        const char *specialType;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"no numbers", "", {}, "", "Must select numbers before printing."},
        {"nothing to pay", "UPDATE keno_wager_type SET BaseUOM = 0", {4},  "",
         "cmdPrint_Click:  The total amount of the wager is equal to zero or there is no pay table to support this "
         "wager."},
        {"over the legal limit", "UPDATE keno_game_config SET MaxWager = 4; UPDATE keno_wager_type SET BaseUOM = 5",
         {4, 9}, "", "cmdPrint_Click:  The total amount of the wager is greater than the legal limit.  The legal "
                     "limit is $4."},
        {"card without a pay table", "DELETE FROM keno_pay_table", {4}, "B", "There is no pay table for STRAIGHT."},
        {"yesterday still open",
         "INSERT INTO keno_trans_log (GameLocation, Trans_Type, T_stamp_date) VALUES ('MAIN', 'CG', '2026-03-13');"
         " UPDATE keno_game_config SET GameFinishTime = '02:00'",
         {4}, "",
         "Transactions were found in Keno_Trans_Log.  An End of Day report must be run for yesterday."},
    };
    using namespace std::chrono;
    platform::setNowSourceForTests(
        [] { return platform::TimePoint(sys_days(year(2026) / 3 / 14) + hours(12)); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string arrange = c.arrange;
        for (std::size_t at; !arrange.empty(); arrange = at == std::string::npos ? "" : arrange.substr(at + 2)) {
            at = arrange.find("; ");
            db.exec(arrange.substr(0, at));
        }
        writer::frmWriter writer;
        load(writer);
        touch(writer, c.numbers);
        writer.ticket()->specialType = c.specialType;
        const auto before = writer.ticket()->openGroup();
        writer.cmdPrint->click();

        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(ScriptedTicketServer::calls.empty());
        EXPECT_TRUE(writer.cmdPrint->isEnabled());
        EXPECT_EQ(writer.lblVend->text(), "Vend: Count =  0");
        EXPECT_EQ(writer.txtTotal->text(), "0");
        EXPECT_EQ(core::g_fWriterBusy, 1); // the ticket is still being worked on
        EXPECT_EQ(writer.ticket()->openGroup().size() + writer.ticket()->groups().size() > 0, !c.numbers.empty());
        EXPECT_EQ(printedTickets(), 0u);
        db.exec("DELETE FROM keno_trans_log");
        db.exec("UPDATE keno_game_config SET MaxWager = 100, GameFinishTime = '23:30'");
        db.exec("UPDATE keno_wager_type SET BaseUOM = 1");
        seedPayTable();
        ui.clear();
    }
}

// The server's answers other than a ticket: a code shows its message and clears the screen; an
// answer that is no ticket is the trapped-error box and changes nothing.
TEST_F(WriterSaleTest, AServerCodeOrAMalformedAnswerCountsNothing)
{
    struct Case {
        const char *answer;
        const char *message;
        bool cleared;
    };
    const std::vector<Case> cases = {
        {"-2", "There is no game open.  Ticket write failed.", true},
        {"-13", "Wagering has been disabled for game location MAIN .", true},
        {"12.00| 17", " 9 cmdPrint_Click: Subscript out of range", false},
        {"x| 17|03/14/2026|12:00:00|10", " 13 cmdPrint_Click: Type mismatch", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        ScriptedTicketServer::answer = c.answer;
        writer::frmWriter writer;
        load(writer);
        touch(writer, {4, 9});
        writer.cmdPrint->click();
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(writer.ticket()->groups().empty(), c.cleared);
        EXPECT_EQ(writer.lblVend->text(), "Vend: Count =  0");
        EXPECT_EQ(writer.txtVend->text(), "0");
        EXPECT_TRUE(writer.cmdPrint->isEnabled());
        EXPECT_EQ(printedTickets(), 0u);
        ui.clear();
    }
}

// A database fault under the sale reaches the writer in the writer's words, saying whether the sale
// may stand; the driver's text goes to the system log only.
TEST_F(WriterSaleTest, ADatabaseFaultIsToldInTheWritersWords)
{
    const struct {
        const char *source;
        const char *opening;
    } cases[] = {
        {"ADOUtility.ExecuteSQL", "The site database cannot be reached: the sale was not made.  Try again in a moment."},
        {"ADOUtility.Commit", "The site database cannot be reached as the sale was being finished: it may have been "
                              "made.  Recall the ticket (Last Ten shows it) before doing it again."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        ScriptedTicketServer::faultSource = c.source;
        writer::frmWriter writer;
        load(writer);
        touch(writer, {4, 9});
        writer.cmdPrint->click();
        ASSERT_EQ(ui.texts().size(), 1u);
        EXPECT_EQ(ui.texts()[0].rfind(c.opening, 0), 0u) << ui.texts()[0];
        EXPECT_EQ(ui.texts()[0].find("SSL SYSCALL"), std::string::npos) << ui.texts()[0];
        EXPECT_EQ(writer.m_lngErrNum, -2147467259L); // the trapped error is kept as it came
        EXPECT_EQ(writer.lblVend->text(), "Vend: Count =  0");
        ui.clear();
    }
}

// A sale whose commit lost its link and that the server then found not kept is told as not sold, in
// the writer's words: the writer sells the same ticket again, its numbers still marked, rather than
// recall a ticket that does not stand.
TEST_F(WriterSaleTest, ASaleTheServerFoundNotKeptIsToldAsNotSold)
{
    ScriptedTicketServer::fault =
        platform::ComError(platform::kCallNotKept, "Quillmark.clsTicketCreate.write_ticket",
                           "The link to the site database was lost as the call was being committed, and the database "
                           "kept nothing of it: the call was not made; do it again. (SSL SYSCALL error: EOF detected)");
    writer::frmWriter writer;
    load(writer);
    touch(writer, {4, 9});
    writer.cmdPrint->click();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"The site database was cut off as the server was finishing the "
                                                   "sale: nothing was sold.  Sell the ticket again."});
    EXPECT_EQ(writer.m_lngErrNum, platform::kCallNotKept);
    EXPECT_EQ(writer.lblVend->text(), "Vend: Count =  0");
    EXPECT_EQ(writer.ticket()->openGroup(), (std::vector<int>{4, 9}));
}

// A server that did not answer is told in the writer's words: whether the ticket may have been sold
// and what to do; the routine, the number and the program's text go to the system log only.
TEST_F(WriterSaleTest, AServerThatDidNotAnswerIsToldInTheWritersWords)
{
    const struct {
        const char *description;
        const char *told;
    } cases[] = {
        {"The remote server machine does not exist or is unavailable",
         "The server did not answer: nothing was sold.  Sell the ticket again."},
        {"Not known whether the server at kenohost kept the call sent at 10:00:00: its answer was lost",
         "The server did not answer: the ticket may have been sold.  Recall it (Last Ten shows it) before selling it "
         "again."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.description);
        ScriptedTicketServer::fault = platform::ComError(462, "Quillmark.clsTicketCreate", c.description);
        writer::frmWriter writer;
        load(writer);
        touch(writer, {4, 9});
        writer.cmdPrint->click();
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.told});
        EXPECT_EQ(writer.m_lngErrNum, 462); // the trapped error is kept as it came
        EXPECT_EQ(writer.lblVend->text(), "Vend: Count =  0");
        EXPECT_EQ(writer.ticket()->openGroup(), (std::vector<int>{4, 9}));
        ui.clear();
    }
}

// The message line speaks of the ticket last handled: a sale leaves no earlier pay's line standing,
// and what the station says while it waits for its server, or of a refused server, fits its one line.
TEST_F(WriterSaleTest, TheMessageLineIsClearedBySaleAndHoldsTheWaitsInOneLine)
{
    writer::frmWriter writer;
    load(writer);
    writer.resize(1024, 768);
    writer.show();
    writer.lblPaidMessage->setText("Ticket wins = $3");
    ScriptedTicketServer::answer = "2.00| 17|03/14/2026|12:00:00|10";
    touch(writer, {4, 9});
    writer.cmdPrint->click();
    EXPECT_EQ(writer.lblPaidMessage->text(), "");

    const QFontMetrics metrics(writer.lblPaidMessage->font());
    for (const std::string &text :
         {platform::answerWaitText(std::chrono::seconds(599), std::chrono::seconds(600)),
          platform::lostAnswerText(std::chrono::seconds(600)), platform::refusalRepeatLine("23:59")}) {
        EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(text)), writer.lblPaidMessage->contentsRect().width())
            << text;
    }
}

// What the station sends, and a sold ticket whose label does not come out: it stays sold and
// counted, and the writer may print it again without a second sale.
TEST_F(WriterSaleTest, ASoldTicketThatDoesNotPrintIsOfferedAgainWithoutASecondSale)
{
    ScriptedTicketServer::answer = "2| 17|03/14/2026|12:00:00|10";
    fs::remove_all(db.homeFolder() / "spool" / "TicketPrinter");
    writer::frmWriter writer;
    load(writer);
    touch(writer, {4, 9});
    core::g_intNumOfGames = 2;
    for (const auto answer : {platform::vbOK, platform::vbYes, platform::vbOK, platform::vbNo})
        ui.answer(answer); // the printer's failure, the offer; again
    writer.cmdPrint->click();

    ASSERT_EQ(ScriptedTicketServer::calls.size(), 1u);
    const auto &sent = ScriptedTicketServer::calls[0];
    EXPECT_EQ(sent.games, 2);
    EXPECT_EQ(sent.gca, "0;1;RG;?1;1;RG;?"); // no 1-spot way, one 2-spot way at 1
    EXPECT_EQ(sent.quickPick, "");
    const auto offers = std::count_if(ui.boxes().begin(), ui.boxes().end(), [](const platform::RecordedMsgBox &box) {
        return box.text == "Ticket 0003 17 was sold but did not print.  Print it again?";
    });
    EXPECT_EQ(offers, 2);
    EXPECT_EQ(core::g_strLastTicketNumber, "0003 17");
    EXPECT_EQ(writer.lblVend->text(), "Vend: Count =  1");
    EXPECT_EQ(writer.txtVend->text(), " 2");
    EXPECT_TRUE(writer.ticket()->groups().empty());
    EXPECT_EQ(core::g_fWriterBusy, 0);
}

// The Games button asks the keypad for the number of games, and the ticket sold is for that many:
// the entry reaches the ticket, and showing the ticket does not put its old number back.
TEST_F(WriterSaleTest, TheGamesButtonSellsATicketForTheGamesTyped)
{
    ScriptedTicketServer::answer = "6| 17|03/14/2026|12:00:00|10";
    writer::frmWriter writer;
    writer::WriterKeypadActions actions{writer};
    core::frmCalculator keypad{actions};
    core::frmCalculator::setDefaultInstance(&keypad);
    load(writer);
    touch(writer, {4, 9});
    std::string prompt;
    ui.onModal([&](QDialog &) {
        prompt = keypad.lblMessage->text().toStdString();
        keypad.cmdNumPad[3]->click();
        keypad.cmdEnter->click();
        return 0;
    });
    writer.cmdGames->click();
    EXPECT_EQ(prompt, "Enter Number of Games");
    EXPECT_EQ(writer.cmdGames->text(), "  Games   3");
    writer.cmdPrint->click();
    core::frmCalculator::setDefaultInstance(nullptr);

    EXPECT_TRUE(ui.texts().empty()) << ui.texts().front();
    ASSERT_EQ(ScriptedTicketServer::calls.size(), 1u);
    EXPECT_EQ(ScriptedTicketServer::calls[0].games, 3);
    EXPECT_EQ(writer.cmdGames->text(), "  Games   1"); // the next ticket starts at one game again
}

// Quik Pik Way: the keypad asks for the number of groups, and the count picked next fills that many
// groups; the count dialog stands where the plain Quik Pik's stands.
TEST_F(WriterSaleTest, TheQuikPikWayMakesTheGroupsTheKeypadWasGiven)
{
    writer::frmWriter writer;
    writer::WriterKeypadActions actions{writer};
    core::frmCalculator keypad{actions};
    core::frmCalculator::setDefaultInstance(&keypad);
    load(writer);
    writer.show();
    ui.onModal([&](QDialog &) {
        keypad.cmdNumPad[3]->click();
        keypad.cmdEnter->click();
        return 0;
    });
    writer.cmdQuickPickWay->click();
    composition::frmQuickPick *picker = writer.quickPickDialog();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isVisible());
    // The window says that the count picked is the numbers of each group.
    EXPECT_EQ(picker->windowTitle(), "Quik Pik Way");
    EXPECT_EQ(picker->lblPrompt->text(), "How many numbers in each of the 3 groups?");
    const QPoint wayPlace = picker->pos();
    picker->cmdQuckPick[1]->click();
    core::frmCalculator::setDefaultInstance(nullptr);
    EXPECT_TRUE(ui.texts().empty()) << ui.texts().front();
    ASSERT_EQ(writer.ticket()->groups().size(), 3u);
    for (const auto &group : writer.ticket()->groups())
        EXPECT_EQ(group.size(), 2u);

    picker->show();
    EXPECT_EQ(picker->pos(), wayPlace);
    picker->hide();
}

// The whole road: the ticket server in kenohost writes the ticket, the station counts it, prints it
// into the ticket printer's queue and clears the screen.
TEST_F(WriterSaleTest, ASaleThroughKenohostIsWrittenCountedAndPrinted)
{
    Kenohost host;
    ASSERT_TRUE(host.serving);
    logOnThroughTheHost();
    core::g_strMTSServer = hostName;
    writer::frmWriter writer;
    load(writer);
    touch(writer, {4, 9, 33});
    writer.cmdPrint->click();

    EXPECT_TRUE(ui.texts().empty()) << ui.texts().front();
    EXPECT_EQ(soldTickets(), 1);
    EXPECT_EQ(core::g_strLastTicketNumber, "0003 " + std::to_string(db.scalar("SELECT max(SeqNumber) FROM keno_parent").integer()));
    EXPECT_EQ(writer.lblVend->text(), "Vend: Count =  1");
    EXPECT_EQ(writer.txtTotal->text(), " 1");
    EXPECT_EQ(printedTickets(), 1u);
    EXPECT_TRUE(writer.ticket()->groups().empty());
    EXPECT_TRUE(writer.cmdPrint->isEnabled());
}

// The station is ended while the writer reads the box of a sold ticket that did not print: what it
// leaves on its disk then tells its next start that the ticket stands unprinted. Once the writer has
// seen the sale, nothing is left to tell.
TEST_F(WriterSaleTest, AStationEndedBeforeItShowedASaleIsToldAtItsNextStart)
{
    Kenohost host;
    ASSERT_TRUE(host.serving);
    logOnThroughTheHost();
    core::g_strMTSServer = hostName;
    const fs::path calls = db.homeFolder() / "unsettled-calls";
    const fs::path leftByTheEnd = db.homeFolder() / "left-by-the-end";
    platform::keepUnsettledCallsIn(calls.string());
    fs::remove_all(db.homeFolder() / "spool" / "TicketPrinter");
    writer::frmWriter writer;
    load(writer);
    touch(writer, {4, 9});
    ui.onBox([&](const platform::RecordedMsgBox &) {
        if (!fs::exists(leftByTheEnd))
            fs::copy(calls, leftByTheEnd);
    });
    ui.answer(platform::vbOK); // the printer's failure
    ui.answer(platform::vbNo); // not printed again
    writer.cmdPrint->click();
    ASSERT_EQ(soldTickets(), 1);
    EXPECT_TRUE(fs::is_empty(calls));

    ui.onBox({});
    ui.clear();
    platform::keepUnsettledCallsIn(leftByTheEnd.string());
    EXPECT_TRUE(platform::settleUnsettledCalls(std::chrono::seconds(10)).empty());
    ASSERT_EQ(ui.texts().size(), 1u);
    EXPECT_NE(ui.texts()[0].find("was kept by the server: ticket " + core::g_strLastTicketNumber +
                                 " stands in the draw and was never printed"),
              std::string::npos)
        << ui.texts()[0];
    EXPECT_TRUE(fs::is_empty(leftByTheEnd));
}

// kenohost dies while the station waits for its answer: the writer sees the failure, nothing is
// counted or written, and the sale goes through once a host serves again.
TEST_F(WriterSaleTest, KenohostKilledDuringASaleLeavesNoTicketAndTheNextSaleWorks)
{
    auto host = std::make_unique<Kenohost>();
    ASSERT_TRUE(host->serving);
    logOnThroughTheHost();
    core::g_strMTSServer = hostName;
    writer::frmWriter writer;
    load(writer);
    touch(writer, {4, 9});

    host->freeze(); // the call reaches the host, which never answers it
    std::thread killer([&host] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        host->kill();
    });
    writer.cmdPrint->click();
    killer.join();

    ASSERT_EQ(ui.texts().size(), 1u);
    EXPECT_EQ(ui.texts()[0].rfind("The server did not answer: ", 0), 0u) << ui.texts()[0];
    EXPECT_TRUE(writer.cmdPrint->isEnabled());
    EXPECT_EQ(writer.lblVend->text(), "Vend: Count =  0");
    EXPECT_EQ(soldTickets(), 0);
    EXPECT_EQ(printedTickets(), 0u);

    ui.clear();
    host = std::make_unique<Kenohost>(); // on the same port
    ASSERT_TRUE(host->serving);
    writer.cmdPrint->click();
    EXPECT_TRUE(ui.texts().empty()) << ui.texts().front();
    EXPECT_EQ(soldTickets(), 1);
    EXPECT_EQ(writer.lblVend->text(), "Vend: Count =  1");
    EXPECT_EQ(printedTickets(), 1u);
}

// A send that fails sold nothing: the ticket stays on the screen as the writer left it, not closed
// into a group and rolled up for a sale that never happened. The writer changes the numbers and
// the next Print sells the ticket now on the screen.
TEST_F(WriterSaleTest, AFailedSendLeavesTheTicketAsItWasAndTheChangedTicketSells)
{
    ScriptedTicketServer::answer = "2| 17|03/14/2026|12:00:00|10";
    // A port held bound but not listening refuses every connection, and nothing else (the
    // station's own listeners among them) can take it while the test runs.
    const struct Held {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ~Held() { ::close(fd); }
    } held;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(held.fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(held.fd, reinterpret_cast<sockaddr *>(&address), &length), 0);
    core::g_strMTSServer = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    writer::frmWriter writer;
    load(writer);
    touch(writer, {4, 9});
    writer.cmdPrint->click();

    EXPECT_EQ(ui.texts(), std::vector<std::string>{"The server did not answer: nothing was sold.  Sell the ticket again."});
    EXPECT_EQ(writer.ticket()->openGroup(), (std::vector<int>{4, 9}));
    EXPECT_TRUE(writer.ticket()->groups().empty());
    EXPECT_EQ(writer.ticket()->groupState(), 0);
    EXPECT_EQ(writer.numberGrid()->cmdNums[8]->text().toStdString(), "9"); // no group label
    EXPECT_EQ(writer.lblVend->text(), "Vend: Count =  0");

    ui.clear();
    core::g_strMTSServer.clear(); // the server answers again
    touch(writer, {9, 33});
    writer.cmdPrint->click();
    EXPECT_TRUE(ui.texts().empty()) << ui.texts().front();
    ASSERT_EQ(ScriptedTicketServer::calls.size(), 1u);
    EXPECT_EQ(ScriptedTicketServer::calls[0].gca, "0;1;RG;?1;1;RG;?"); // one 2-spot way at 1
    EXPECT_EQ(writer.lblVend->text(), "Vend: Count =  1");
    EXPECT_EQ(printedTickets(), 1u);
    EXPECT_TRUE(writer.ticket()->groups().empty());
}

} // namespace
