// The Print button: the station's refusals, the ticket server's codes and failures, and a sale that
// lands in the ticket printer's queue, against a scripted ticket server and the real one in kenohost.
#include <writer/frmWriter.h>

#include <composition/NumberGrid.h>
#include <core/CryptAll.h>
#include <core/Globals.h>
#include <core/KeypadGlobals.h>
#include <core/SYSGetComputerName.h>
#include <core/WriterGlobals.h>
#include <testsupport/TestDatabase.h>

#include <clock/Clock.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>
#include <ui/MsgBox.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr const char *kSiteKey = "writer-sale-key";

// The ticket server as a script: it records every write_ticket and answers what the test set.
struct ScriptedTicketServer {
    struct Call {
        int games;
        std::string gca;
        int egColumns;
        std::string specialType;
        std::string quickPick;
    };
    static inline std::vector<Call> calls;
    static inline std::string answer; // plain; enciphered on the way out

    std::string write_ticket(std::int16_t games, const std::string &gca, std::int16_t, const std::string &,
                             std::int16_t, const std::string &, std::int16_t egColumns, const std::string &,
                             const std::string &, const std::string &location, const std::string &, std::int16_t,
                             const std::string &, const std::string &, const std::string &specialType,
                             const std::string &, const std::string &, const std::string &quickPick)
    {
        core::CryptAll crypt;
        calls.push_back({games, crypt.Decrypt(gca, location), egColumns, specialType, quickPick});
        return crypt.Encrypt(answer, location);
    }
};

void registerScriptedServer()
{
    static const bool registered = [] {
        platform::registerClass<ScriptedTicketServer>("Quillmark.clsTicketCreate",
                                                      platform::TransactionAttribute::NotSupported)
            .member("write_ticket", &ScriptedTicketServer::write_ticket, platform::optionalArguments(6));
        return true;
    }();
    (void)registered;
}

// The kenohost program serving this test's site on a port of its choosing.
class Kenohost {
public:
    Kenohost()
    {
        int pipeEnds[2];
        EXPECT_EQ(::pipe(pipeEnds), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(pipeEnds[1], STDERR_FILENO);
            ::close(pipeEnds[0]);
            ::execl(KENOHOST_PATH, "kenohost", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        m_stderr = pipeEnds[0];
        std::string output;
        const std::regex said("serving components on 127\\.0\\.0\\.1 port ([0-9]+)");
        std::smatch match;
        while (!std::regex_search(output, match, said)) {
            pollfd readable{m_stderr, POLLIN, 0};
            char buffer[512];
            if (::poll(&readable, 1, 10000) <= 0)
                break;
            const ssize_t n = ::read(m_stderr, buffer, sizeof buffer);
            if (n <= 0)
                break;
            output.append(buffer, static_cast<std::size_t>(n));
        }
        serving = match.size() > 1;
    }
    ~Kenohost() { kill(); }
    Kenohost(const Kenohost &) = delete;
    Kenohost &operator=(const Kenohost &) = delete;

    void freeze() { ::kill(m_pid, SIGSTOP); }
    void kill()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_stderr >= 0)
            ::close(m_stderr);
        m_stderr = -1;
    }

    bool serving = false; // it said so before the test went on

private:
    pid_t m_pid = -1;
    int m_stderr = -1;
};

// Station 3 of "MAIN", writer 12, selling "RG" (1.00 a way, pay tables for 1 to 3 spots) into the
// open game 10, which plays all day. Tickets go to spool/TicketPrinter of the site folder.
class WriterSaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
        core::setEndProgramHandlerForTests([] {});
        const fs::path home = db.homeFolder();
        for (const char *folder : {"translog", "debug", "spool/TicketPrinter"})
            fs::create_directories(home / folder);
        ::setenv("KENO_SPOOL_DIR", (home / "spool").c_str(), 1);
        ::setenv("CUPS_SERVER", (home / "no-cups.sock").c_str(), 1);
        // The ticket server calls the print server on the host the station names: that host must be
        // one of the site's servers.
        const int port = testsupport::freeTcpPort();
        hostName = "127.0.0.1:" + std::to_string(port);
        std::ofstream(home / "BallBoard.ini") << "[Components]\nAddress=127.0.0.1\nPort=" << port
                                              << "\nSiteKey=" << kSiteKey << "\nSiteServers=" << hostName << "\n";
        platform::ComponentSettings settings;
        settings.siteKey = kSiteKey;
        platform::setComponentSettings(settings);

        core::g_strGameLocation = "MAIN";
        core::g_strTerminalNum = "3";
        core::g_strLogId = "12";
        core::g_strPrinterParameter = "E";
        core::g_fUseHostName = true;
        core::g_fBallDrawRestart = 1; // no date and time notice
        db.exec("INSERT INTO keno_terminal_config (GameLocation, HostName, TerminalNum, Active, TerminalType, vexaBoard,"
                " DefaultKenoType, TopTenWinnersDisplay, AllowWriterDrawerReports)"
                " VALUES ('MAIN', ?, 3, 'A', 'W', 'N', 'RG', 'N', '0')",
                {core::GetMachineName()});
        db.exec("INSERT INTO keno_writer (LogId, SecurityLevel, Active, GameLocation, TerminalNum)"
                " VALUES (12, 200, 'A', 'MAIN', 3)");
        db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('MAIN', 1)");
        db.exec("INSERT INTO keno_wager_type (GameLocation, WagerType, Description, Active, TicketType, SpecialType,"
                " ProgressiveFlag, BaseUOM) VALUES ('MAIN', 'RG', 'STRAIGHT', 'A', 'S', 'N', 'N', 1)");
        seedPayTable();
        db.exec("INSERT INTO keno_game_config (GameLocation, ShutdownGame, GameStartTime, GameFinishTime, TransLogNum,"
                " OffSiteArchive, BallsDrawnPerGame, MaxNumsInGroup, NumberOfBalls, MaxWager, MinWaysFifty,"
                " MinWaysQuarter, MinWaysDime, MaxGamesOnTicket, NumOfVoidsGenerated, NumOfPaidsGenerated, CasinoName,"
                " MinWinGMApproval, MinWinOfficialNotify, MinWinGMVideo, LatePayAuthRequired, GameRange,"
                " MinGameTimeOpen, Inkrolling, MaxWinSatelite, WhereDrawTicketPrinted) VALUES ('MAIN', 'N', '23:30',"
                " '23:30', 3, 'N', 20, 10, 80, 100, 50, 100, 200, 20, 2, 3, 'Lucky Star', 1500, 1200, 5000, 'N', 999,"
                " 300, 'N', 25000, 1)");
        db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus)"
                " VALUES (10, 10, 'MAIN', 'O')");
        registerScriptedServer();
        ScriptedTicketServer::calls.clear();
        ScriptedTicketServer::answer.clear();
    }
    void TearDown() override
    {
        platform::setComponentSettings({});
        platform::setNowSourceForTests({});
        core::setEndProgramHandlerForTests({});
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
        ::unsetenv("KENO_SPOOL_DIR");
        ::unsetenv("CUPS_SERVER");
    }

    void load(writer::frmWriter &writer)
    {
        writer.Form_Load();
        ui.clear();
    }
    static void touch(writer::frmWriter &writer, const std::vector<int> &numbers)
    {
        for (const int n : numbers)
            writer.numberGrid()->cmdNums[std::size_t(n - 1)]->click();
    }
    std::size_t printedTickets() const
    {
        const fs::path queue = db.homeFolder() / "spool" / "TicketPrinter";
        return fs::exists(queue) ? std::size_t(std::distance(fs::directory_iterator(queue), fs::directory_iterator()))
                                 : 0;
    }
    long long soldTickets() { return db.scalar("SELECT count(*) FROM keno_parent").integer(); }

    // Pay tables of 1 to 3 spots, each catch a row, the full catch paying 10 a spot.
    void seedPayTable()
    {
        db.exec("DELETE FROM keno_pay_table");
        for (int spots = 1; spots <= 3; ++spots)
            for (int caught = 0; caught <= spots; ++caught)
                db.exec("INSERT INTO keno_pay_table (GameLocation, WagerType, NumofSpotsPlayed, NumOfSpotsPosted,"
                        " BaseUOM, PayoutPerUOM) VALUES ('MAIN', 'RG', ?, ?, 1, ?)",
                        {spots, caught, caught == spots ? 10 * spots : 0});
    }

    testsupport::TestDatabase db;
    platform::ScriptedUi ui;
    std::string hostName; // where kenohost serves this site
};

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
        return box.text == "Ticket 3 17 was sold but did not print.  Print it again?";
    });
    EXPECT_EQ(offers, 2);
    EXPECT_EQ(core::g_strLastTicketNumber, "3 17");
    EXPECT_EQ(writer.lblVend->text(), "Vend: Count =  1");
    EXPECT_EQ(writer.txtVend->text(), " 2");
    EXPECT_TRUE(writer.ticket()->groups().empty());
    EXPECT_EQ(core::g_fWriterBusy, 0);
}

// The whole road: the ticket server in kenohost writes the ticket, the station counts it, prints it
// into the ticket printer's queue and clears the screen.
TEST_F(WriterSaleTest, ASaleThroughKenohostIsWrittenCountedAndPrinted)
{
    Kenohost host;
    ASSERT_TRUE(host.serving);
    core::g_strMTSServer = hostName;
    writer::frmWriter writer;
    load(writer);
    touch(writer, {4, 9, 33});
    writer.cmdPrint->click();

    EXPECT_TRUE(ui.texts().empty()) << ui.texts().front();
    EXPECT_EQ(soldTickets(), 1);
    EXPECT_EQ(core::g_strLastTicketNumber, "3 " + std::to_string(db.scalar("SELECT max(SeqNumber) FROM keno_parent").integer()));
    EXPECT_EQ(writer.lblVend->text(), "Vend: Count =  1");
    EXPECT_EQ(writer.txtTotal->text(), " 1");
    EXPECT_EQ(printedTickets(), 1u);
    EXPECT_TRUE(writer.ticket()->groups().empty());
    EXPECT_TRUE(writer.cmdPrint->isEnabled());
}

// kenohost dies while the station waits for its answer: the writer sees the failure, nothing is
// counted or written, and the sale goes through once a host serves again.
TEST_F(WriterSaleTest, KenohostKilledDuringASaleLeavesNoTicketAndTheNextSaleWorks)
{
    auto host = std::make_unique<Kenohost>();
    ASSERT_TRUE(host->serving);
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
    EXPECT_EQ(ui.texts()[0].rfind(" 462 cmdPrint_Click: ", 0), 0u) << ui.texts()[0];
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

} // namespace
