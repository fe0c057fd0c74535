#include <writer/frmWriter.h>

#include <core/Globals.h>
#include <core/KeypadGlobals.h>
#include <core/SYSGetComputerName.h>
#include <testsupport/TestDatabase.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Station 3 of "MAIN" selling "ST" by default, found by its host name.
class WriterStationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::resetGlobals();
        core::resetKeypadGlobals();
        core::setEndProgramHandlerForTests([this] { ++endRequests; });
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
        core::setEndProgramHandlerForTests({});
        core::resetGlobals();
        core::resetKeypadGlobals();
    }

    testsupport::TestDatabase db;
    platform::ScriptedUi ui;
    int endRequests = 0;
};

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

} // namespace
