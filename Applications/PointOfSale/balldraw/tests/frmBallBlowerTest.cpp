/*
 * Runs the ball blower's manual panel against a pseudo-terminal that stands in for the device. The
 * port's path reaches the panel through BallBoard.ini, so the file has to be written before
 * instance() creates the panel. Tests then compare the bytes arriving at the other end with the
 * expected frames, along with the panel's label and message boxes. The panel is a single shared
 * object, which each test must leave unloaded.
 */
#include <balldraw/frmBallBlower.h>

#include "BlowerTestSupport.h"

#include <core/screens/Globals.h>

#include <clock/Clock.h>
#include <serial/SerialPort.h>
#include <testsupport/PseudoTerminal.h>
#include <testsupport/TestDatabase.h>
#include <ui/MsgBox.h>

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace {

using namespace blowertest;
using balldraw::frmBallBlower;
using testsupport::PseudoTerminal;

class frmBallBlowerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::resetGlobals();
        std::ofstream(db.homeFolder() / "BallBoard.ini") << "[General]\r\nBallBlowerPort=" << blower.device() << "\r\n";
    }
    void TearDown() override
    {
        // A panel left loaded would be handed to the next test, still tied to this test's port.
        if (frmBallBlower *panel = frmBallBlower::loaded())
            panel->cmdClose_Click();
        // The polling test's sleeper refers to that test's local variables, so it must not stay
        // installed.
        platform::setSleeperForTests({});
        core::resetGlobals();
    }

    testsupport::TestDatabase db; // the site folder holding BallBoard.ini
    PseudoTerminal blower;
    platform::ScriptedUi ui;
};

TEST_F(frmBallBlowerTest, OpensWithThePowerUpAcknowledgementAndEachButtonSendsItsFrame)
{
    frmBallBlower &panel = frmBallBlower::instance();
    EXPECT_EQ(panel.windowTitle().toStdString(), "AVK 2100PC");
    EXPECT_EQ(blower.take(3), command('f'));
    EXPECT_EQ(panel.lblDisplay->text().toStdString(), "cPowerUpAcknowledgment");

    const struct { QPushButton *button; char letter; const char *shown; } cases[] = {
        {panel.cmdMoveAhead, '@', "cMove_Wheel_To_Next_Position"},
        {panel.cmdMoveBack, 'B', "cReverse_Wheel_One_Position"},
        {panel.cmdDumpWheel, 'D', "cDump_Wheel"},
        {panel.cmdBlowerOn, 'P', "cStart_Blower_Motor"},
        {panel.cmdBlowerOff, 'R', "cStop_Blower_Motor"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        blower.send("reply to discard");
        // Waits until the stale bytes have really arrived; otherwise the count of 0 after the
        // click would prove nothing.
        waitFor([&] { return panel.MSComm1.bytesWaiting() > 0; }, 500);
        c.button->click();
        EXPECT_EQ(blower.take(3), command(c.letter));
        EXPECT_EQ(panel.lblDisplay->text().toStdString(), c.shown);
        EXPECT_EQ(panel.MSComm1.bytesWaiting(), 0) << "what the blower answered is read and dropped";
    }
    EXPECT_FALSE(panel.cmdDraw20->isVisibleTo(&panel));
    // The button is hidden, so its handler is called directly: it sends no bytes and shows no box.
    panel.cmdDraw20_Click();
    EXPECT_EQ(blower.take(0, std::chrono::milliseconds(50)), "");
    EXPECT_TRUE(ui.boxes().empty());

    panel.cmdClose->click();
    EXPECT_EQ(frmBallBlower::loaded(), nullptr);
    platform::SerialPort console;
    console.setCommPort(blower.device());
    EXPECT_NO_THROW(console.setPortOpen(true)) << "the panel let the port go";
}

TEST_F(frmBallBlowerTest, PortHeldByTheConsoleOpensThePanelAndEachCommandSaysSo)
{
    // This port object stays open for the whole test, which is what makes the panel's own open
    // fail.
    platform::SerialPort console;
    console.setCommPort(blower.device());
    console.setPortOpen(true);
    frmBallBlower &panel = frmBallBlower::instance();
    EXPECT_TRUE(ui.boxes().empty()) << "the failed open is ignored";
    panel.cmdBlowerOn->click();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"8018 Operation valid only when the port is open"});
    EXPECT_TRUE(panel.cmdBlowerOff->isEnabled());
    EXPECT_EQ(blower.take(0, std::chrono::milliseconds(50)), "");
}

TEST_F(frmBallBlowerTest, MissingBlowerStillOpensThePanel)
{
    std::ofstream(db.homeFolder() / "BallBoard.ini") << "[General]\r\nBallBlowerPort=/dev/no-such-blower\r\n";
    frmBallBlower &panel = frmBallBlower::instance();
    // The label shows the acknowledgement with no device there, so it is no sign that a blower
    // answered.
    EXPECT_EQ(panel.lblDisplay->text().toStdString(), "cPowerUpAcknowledgment");
    EXPECT_TRUE(ui.boxes().empty());
    panel.reject(); // the window's close button unloads it like Close
    EXPECT_EQ(frmBallBlower::loaded(), nullptr);
}

TEST_F(frmBallBlowerTest, PollingDrawSkipsTheAcknowledgementAfterAnUnreadableBall)
{
    frmBallBlower &panel = frmBallBlower::instance();
    // Takes the opening frame off the line, so that the comparison below starts at the draw's own
    // command.
    blower.take(3);
    panel.setPollIntervalMsForTests(1);
    auto balls = plainDraw();
    // Position 4 carries the unreadable 99: the draw names position 4, keeps 0 for it and leaves
    // out acknowledgement 5, while positions up to 20 are still read.
    balls[4] = 99;
    int next = 1;
    // Each wait of the draw is one reply of the blower, on the line before the draw reads it.
    platform::setSleeperForTests([&](std::int64_t) {
        // After the twentieth reply further waits return at once and send nothing.
        if (next > 20)
            return;
        blower.send(reply(next++, balls));
        // Waits for 24 bytes, so the draw does not find half a reply.
        waitFor([&] { return panel.MSComm1.bytesWaiting() >= 24; }, 2000);
        // Long enough that the wait is over: one reply per read.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    panel.PollBlowerDraw();

    std::string expected = command('b');
    for (int k = 1; k <= 20; ++k)
        if (k != 5)
            expected += ack(k);
    EXPECT_EQ(blower.take(expected.size()), expected);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"No Read Position =  4"});
    EXPECT_EQ(panel.polledBalls()[4], 0);
    EXPECT_EQ(panel.polledBalls()[20], 60);
    EXPECT_EQ(panel.lblDisplay->text().toStdString(), "g_cBallsDrawnAck  20");
}

} // namespace
