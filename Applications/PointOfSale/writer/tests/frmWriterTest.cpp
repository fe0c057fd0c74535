#include "WriterFixture.h"

#include <writer/frmWriter.h>

#include <core/screens/FormRegistry.h>
#include <core/screens/Globals.h>
#include <core/screens/KeypadGlobals.h>
#include <core/screens/WriterGlobals.h>
#include <core/SYSGetComputerName.h>
#include <clock/Clock.h>
#include <component/ComponentRegistry.h>
#include <testsupport/SiteSeed.h>
#include <testsupport/TestDatabase.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QAction>
#include <QDateTime>
#include <QLocale>
#include <QApplication>
#include <QTimer>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Station 3 of "MAIN" selling "ST" by default, found by its host name.
class WriterStationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
        core::setEndProgramHandlerForTests([this] { ++endRequests; });
        // The load asks the ticket server which region wagers are active.
        writertest::registerScriptedServer();
        // Board messages on a port of the system's choosing: tests run side by side.
        std::ofstream(db.homeFolder() / "BallBoard.ini") << "[General]\nBoardMessagePort=0\nCustomerDisplayPort=/dev/no-pole-display\n";
        core::g_strGameLocation = "MAIN";
        core::g_strTerminalNum = "3";
        core::g_strLogId = "12";
        core::g_fUseHostName = true;
        db.exec("INSERT INTO keno_terminal_config (GameLocation, HostName, TerminalNum, vexaBoard, DefaultKenoType,"
                " TopTenWinnersDisplay, AllowWriterDrawerReports) VALUES ('MAIN', ?, 3, 'N', 'ST', 'N', '0')",
                {core::GetMachineName()});
        db.exec("INSERT INTO keno_wager_type (GameLocation, WagerType, Description, Active, TicketType, SpecialType,"
                " ProgressiveFlag, BaseUOM) VALUES ('MAIN', 'ST', 'STRAIGHT', 'A', 'S', 'N', 'N', 1)");
        db.exec("INSERT INTO keno_game_config (GameLocation, OffSiteArchive, BallsDrawnPerGame, MaxNumsInGroup,"
                " NumberOfBalls, MaxWager, MinWaysFifty, MinWaysQuarter, MinWaysDime, MaxGamesOnTicket,"
                " NumOfVoidsGenerated, NumOfPaidsGenerated, CasinoName, MinWinGMApproval, MinWinOfficialNotify,"
                " MinWinGMVideo, LatePayAuthRequired, GameFinishTime, GameRange, MinGameTimeOpen, Inkrolling,"
                " MaxWinSatelite, WhereDrawTicketPrinted) VALUES ('MAIN', 'N', 20, 10, 80, 1000, 50, 100, 200,"
                " 20, 2, 3, 'Lucky Star', 1500, 1200, 5000, 'Y', '23:30', 999, 300, 'N', 25000, 1)");
    }
    void TearDown() override
    {
        platform::unregisterClass("Quillmark.clsTicketCreate");
        core::setEndProgramHandlerForTests({});
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::resetWriterGlobals();
    }

    testsupport::TestDatabase db;
    platform::ScriptedUi ui;
    int endRequests = 0;
};

// The server's clock as the log-on reads it: a reading the test sets.
struct ServerClock {
    static std::string &reading()
    {
        static std::string value;
        return value;
    }
    std::string Now() { return reading(); }
};

// The site's records carry the server's time: the log-on shows the server's clock beside the
// station's, and a station more than ClockSkewSeconds off says so.
TEST_F(WriterStationTest, TheLogOnShowsTheServersClockAndSaysWhenTheStationsIsOff)
{
    platform::registerClass<ServerClock>("Keno.SiteClock", platform::TransactionAttribute::NotSupported)
        .member("Now", &ServerClock::Now);
    core::g_strMTSServer = core::GetMachineName();
    testsupport::setLocalClock(2026, 12, 12, 12, 0, 0); // the station's clock
    const struct {
        const char *server;
        const char *warning; // null: none
    } cases[] = {
        {"2026-12-12 12:05:00", "  This station's clock is 300 seconds behind the server's."},
        {"2026-12-12 11:59:00", "  This station's clock is 60 seconds ahead of the server's."},
        {"2026-12-12 12:00:05", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server);
        ServerClock::reading() = c.server;
        ui.clear();
        {
            writer::frmWriter writer;
            writer.Show();
        }
        ASSERT_FALSE(ui.boxes().empty());
        const std::string text = ui.boxes()[0].text;
        EXPECT_EQ(text.rfind("System Date and Time is ", 0), 0u) << text;
        const std::string serverShown =
            QLocale()
                .toString(QDateTime::fromString(QString::fromStdString(c.server), "yyyy-MM-dd HH:mm:ss"),
                          QLocale::ShortFormat)
                .toStdString();
        EXPECT_NE(text.find("(the server's " + serverShown + ").  Is this correct?"), std::string::npos) << text;
        const std::string tail = "If not, please contact your system administrator.";
        EXPECT_EQ(text.substr(text.find(tail) + tail.size()), c.warning ? c.warning : "") << text;
    }
    platform::setNowSourceForTests({});
    platform::unregisterClass("Keno.SiteClock");
}

// The log-on and the password change both show the writer station; it starts once, from the
// globals of the start-up log-on, and a later show only brings it to the front.
TEST_F(WriterStationTest, StartsOnceAndAShowAfterThatOnlyBringsItToTheFront)
{
    writer::frmWriter writer;
    writer.Show();
    const QString started = writer.lblStation->text();
    EXPECT_TRUE(started.contains("Writer 12"));
    EXPECT_TRUE(writer.isVisible());
    EXPECT_EQ(writer.lblVend->text(), "Vend: Count =  0");
    EXPECT_EQ(writer.cmdGames->text(), "  Games   1");
    EXPECT_FALSE(writer.cmdSpecialPrice->isVisibleTo(&writer));
    EXPECT_EQ(core::g_intMaxNumsInGroup, 10);
    EXPECT_EQ(core::g_intMaxGamesOnTicket, 20);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].text.rfind("System Date and Time is ", 0), 0u);

    core::g_strLogId = "99";
    writer.Show();
    EXPECT_EQ(writer.lblStation->text(), started);
    EXPECT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(endRequests, 0);
}

// The counts of the totals grow through a day: the writer's buttons stay where they are under the
// finger whatever number of digits the counts show.
TEST_F(WriterStationTest, TheButtonsStayPutWhateverTheCounts)
{
    writer::frmWriter writer;
    writer.Form_Load();
    // The station's screen: the form fills it as it fills a maximised one.
    writer.setWindowState(Qt::WindowNoState);
    writer.setGeometry(QRect(0, 0, 1024, 768));
    writer.show();
    QApplication::processEvents();
    const auto places = [&writer] {
        std::vector<std::string> where;
        for (const QPushButton *button : writer.findChildren<QPushButton *>()) {
            const QPoint at = button->mapTo(&writer, QPoint(0, 0));
            if (button->isVisible())
                where.push_back(QStringLiteral("\"%1\" %2x%3 at %4,%5")
                                    .arg(button->text().trimmed())
                                    .arg(button->width())
                                    .arg(button->height())
                                    .arg(at.x())
                                    .arg(at.y())
                                    .toStdString());
        }
        return where;
    };
    const std::vector<std::string> before = places();
    ASSERT_FALSE(before.empty());
    for (const int count : {9, 10, 100, 1000, 10000, 99999}) {
        SCOPED_TRACE(count);
        writer.m_intVendCount = writer.m_intPaidCount = writer.m_intVoidCount = count;
        writer.ShowCounts();
        QApplication::processEvents();
        EXPECT_EQ(places(), before);
    }
}

// What the writer may reach depends on the station and the writer's level; a reload by the
// ball-draw console skips the date and time notice.
TEST_F(WriterStationTest, TheControlsFollowTheStationTheWriterAndTheRestart)
{
    struct Case {
        const char *terminalType;
        std::int16_t securityLevel;
        std::int16_t monitors;
        std::int16_t restart;
    };
    for (const Case c : {Case{"M", 300, 2, 1}, Case{"W", 299, 1, 0}}) {
        SCOPED_TRACE(c.terminalType);
        ui.clear();
        core::g_strTerminalType = c.terminalType;
        core::g_intSecurityLevel = c.securityLevel;
        core::g_intNumOfMonitors = c.monitors;
        core::g_fBallDrawRestart = c.restart;
        writer::frmWriter writer;
        writer.Form_Load();
        EXPECT_EQ(writer.cmdBallDraw->isEnabled(), c.terminalType == std::string("M"));
        EXPECT_EQ(writer.mnuAdministrationGameManager->isEnabled(), c.securityLevel >= 300);
        EXPECT_EQ(writer.cmdBallBoard->isEnabled(), c.monitors == 2);
        EXPECT_EQ(ui.boxes().size(), c.restart ? 0u : 1u);
    }
}

// A station without its row ends at once: no log-out row, no date notice.
TEST_F(WriterStationTest, AStationWithoutItsRowEndsWithoutALogOutRow)
{
    db.exec("DELETE FROM keno_terminal_config");
    writer::frmWriter writer;
    writer.Show();
    EXPECT_EQ(endRequests, 1);
    EXPECT_FALSE(writer.isVisible());
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].text,
              "PopulateTerminalConfiguration: Could not find the Terminal Configuration  for location MAIN: "
              "Terminal Number 3.");
    EXPECT_EQ(vb::CStr(db.scalar("SELECT COUNT(*) FROM keno_trans_log")), "0");
}

// A writer busy with a ticket gets the console only once the ticket is done; the console opens
// through the form registry and the writer steps back.
TEST_F(WriterStationTest, BallDrawWhileBusyWaitsForTheWriter)
{
    core::clearFormsForTests();
    int consoleShown = 0;
    core::registerForm("frmBallDraw", [&consoleShown] { ++consoleShown; });
    core::g_strTerminalType = "M";
    writer::frmWriter writer;
    writer.Show();

    core::g_fWriterBusy = 1;
    writer.cmdBallDraw->click();
    EXPECT_TRUE(writer.tmrBallDraw->isActive());
    writer.tmrBallDraw_Timer();
    EXPECT_EQ(consoleShown, 0);
    EXPECT_TRUE(writer.tmrBallDraw->isActive());

    core::g_fWriterBusy = 0;
    writer.tmrBallDraw_Timer();
    EXPECT_EQ(consoleShown, 1);
    EXPECT_FALSE(writer.tmrBallDraw->isActive());
    EXPECT_FALSE(writer.isVisible());
    core::clearFormsForTests();
}

// Exit writes the log-out row and ends the program; a failure code keeps the writer running.
TEST_F(WriterStationTest, ExitLogsOutOrSaysWhyNot)
{
    writer::frmWriter writer;
    writer.Show();
    ui.clear();
    writer.cmdExit->click();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"There is no record in the keno_shift table."});
    EXPECT_EQ(endRequests, 0);
    EXPECT_TRUE(writer.isVisible());

    db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES ('MAIN', 1)");
    ui.clear();
    writer.cmdExit->click();
    EXPECT_TRUE(ui.texts().empty());
    EXPECT_EQ(endRequests, 1);
    EXPECT_EQ(vb::CStr(db.scalar("SELECT COUNT(*) FROM keno_trans_log WHERE Trans_Type = 'LO'")), "1");
}

TEST_F(WriterStationTest, TheHardwareMenuNamesTheTerminalAndSaysWhatCannotStart)
{
    core::g_strTerminalNum = "0012";
    core::g_strDisplayExe = "/nonexistent/ballboard";
    writer::frmWriter writer;
    ui.clear();
    writer.mnuHardwareTerminalNumber->trigger();
    writer.cmdBallBoard_Click();
    writer.mnuHardwareCalibrateScreen->trigger(); // no TouchScreenPath on this site
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{
                              "Terminal Number is 0012",
                              "The display board program \"/nonexistent/ballboard\" could not be started on this station.",
                              "The touch-screen calibration program is not set up on this station.",
                          }));
}

// A refused manager log-on leaves the writer where it was, with the purpose still set.
TEST_F(WriterStationTest, ARefusedGameManagerLogOnKeepsTheWriter)
{
    core::g_intSecurityLevel = 300;
    writer::frmWriter writer;
    writer.Show();
    ui.onModal([](QDialog &) { return 0; });
    writer.mnuAdministrationGameManager->trigger();
    EXPECT_EQ(core::g_intLogonPurpose, 5);
    EXPECT_TRUE(writer.isVisible());
}

std::string fileText(const std::filesystem::path &path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Both items ask, and either answer selects an environment: its data source becomes KENO.DSN and
// its host the component host. A source that cannot be copied changes nothing.
TEST_F(WriterStationTest, TheEnvironmentSwitchCopiesTheChosenDataSource)
{
    const auto folder = db.dsnFolder();
    const std::string original = fileText(db.dsnFile());
    std::ofstream(folder / "kenoprod.dsn") << original;
    std::ofstream(folder / "kenodev.dsn") << original << "; development\n";
    core::g_strProdMTSServer = "prod-host";
    core::g_strDevMTSServer = "dev-host";

    struct Case {
        bool development;
        platform::MsgBoxResult answer;
        const char *environment;
        const char *host;
        const char *stayed;
    };
    for (const Case c : {Case{true, platform::vbYes, "D", "dev-host", ""},
                         Case{true, platform::vbNo, "P", "prod-host", "You are still in the production environment."},
                         Case{false, platform::vbNo, "D", "dev-host", "You are still in the development environment."},
                         Case{false, platform::vbYes, "P", "prod-host", ""}}) {
        SCOPED_TRACE(std::string(c.development ? "development " : "production ") + (c.answer == platform::vbYes ? "yes" : "no"));
        writer::frmWriter writer;
        ui.clear();
        ui.answer(c.answer);
        (c.development ? writer.mnuOpenDevelopment : writer.mnuOpenProduction)->trigger();
        EXPECT_EQ(core::g_strEnvironment, c.environment);
        EXPECT_EQ(core::g_strMTSServer, c.host);
        EXPECT_EQ(fileText(db.dsnFile()) == original, c.environment == std::string("P"));
        ASSERT_EQ(ui.boxes().size(), c.stayed[0] ? 2u : 1u);
        if (c.stayed[0]) {
            EXPECT_EQ(ui.boxes()[1].text, c.stayed);
        }
    }
    EXPECT_EQ(vb::CStr(db.scalar("SELECT COUNT(*) FROM keno_terminal_config")), "1"); // the database still answers

    std::filesystem::remove(folder / "kenodev.dsn");
    writer::frmWriter writer;
    ui.clear();
    ui.answer(platform::vbYes);
    writer.mnuOpenDevelopment->trigger();
    EXPECT_EQ(core::g_strEnvironment, "P");
    EXPECT_EQ(fileText(db.dsnFile()), original);
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_NE(ui.boxes()[1].text.find("Nothing was changed."), std::string::npos);
}

} // namespace
