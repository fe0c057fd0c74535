// A blower draw through the console: the close starts it, the blower on a pseudo-terminal answers
// byte for byte, the console records each ball, asks the keypad for what the blower could not read,
// and the game is verified.

#include "BlowerTestSupport.h"
#include "ConsoleFixture.h"

#include <balldraw/BlowerLogs.h>
#include <balldraw/StationDevices.h>
#include <core/KenoHome.h>
#include <core/screens/frmCalculator.h>
#include <core/modINIRdWr.h>
#include <gamemanager/tests/FakeKeypadActions.h>

#include <testsupport/PseudoTerminal.h>

#include <QLabel>
#include <QLineEdit>
#include <QThread>

#include <deque>
#include <fstream>
#include <sstream>

namespace {

using namespace blowertest;
using balldraw::frmBallDraw;

// The keypad's Enter hands a typed blower ball to the console, as the program's keypad does.
struct KeypadToConsole : FakeKeypadActions {
    void frmBallDraw_AkvBallDraw(std::int16_t &index, std::int16_t &position) override
    {
        balldraw::keypadAkvBallDraw(index, position);
    }
};

class BlowerGame : public consoletest::ConsoleTest {
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        balldraw::registerBallDrawDevices();
        core::frmCalculator::setDefaultInstance(&m_keypad);
        const std::string ini = (m_db.homeFolder() / "BallBoard.ini").string();
        core::WriteIniValue(ini, "General", "BallBlowerPort", m_blower.device());
        core::WriteIniValue(ini, "General", "BallBlowerReplyTimeoutSecs", "30");
        m_db.exec("UPDATE keno_game_config SET AutoGame = 1");
        // Log-ons are granted; the keypad types the next ball of the script.
        m_script.onModal([this](QDialog &dialog) {
            if (&dialog == &m_keypad) {
                m_prompts.push_back(m_keypad.lblMessage->text().toStdString());
                if (m_typed.empty())
                    return int(QDialog::Rejected);
                m_keypad.txtInput->setText(QString::number(m_typed.front()));
                m_typed.pop_front();
                m_keypad.cmdEnter_Click();
                return int(QDialog::Accepted);
            }
            ++m_logOns;
            m_purposes.push_back(core::g_intLogonPurpose);
            core::g_fAuthorized = true;
            core::g_strAuthLogId = "9";
            return int(QDialog::Accepted);
        });
    }
    void TearDown() override
    {
        balldraw::unloadBallDrawConsole();
        core::frmCalculator::setDefaultInstance(nullptr);
        ConsoleTest::TearDown();
    }

    // Closes the open game 1002 (the previous one verified): the blower draw starts.
    frmBallDraw &closeForTheBlower()
    {
        verifiedAndOpen(1001, 1002);
        frmBallDraw &console = load();
        console.lblTime->setText("00:00");
        console.cmdCloseGame_Click();
        return console;
    }

    // What the console sent, once at least count bytes came (the console answers in its events).
    std::string fromConsole(std::size_t count)
    {
        waitFor([&] {
            m_sent += m_blower.take(0, std::chrono::milliseconds(0));
            return m_sent.size() >= count;
        }, 5000);
        std::string out;
        out.swap(m_sent);
        return out;
    }

    // The twenty ball labels, joined as a draw is.
    static std::string labels(const frmBallDraw &console)
    {
        std::string shown;
        for (const QLabel *label : console.lblBall)
            shown += (shown.empty() ? "" : ",") + label->text().toStdString();
        return shown;
    }

    std::string drawOf(long game)
    {
        return text("SELECT BallDrawString FROM keno_ball_draw WHERE absGameNumber = " + std::to_string(game));
    }

    testsupport::PseudoTerminal m_blower;
    KeypadToConsole m_actions;
    core::frmCalculator m_keypad{m_actions};
    std::deque<int> m_typed;
    std::vector<std::string> m_prompts;
    std::string m_sent;
};

TEST_F(BlowerGame, CleanDrawIsRecordedInPositionOrderAndVerifiedWithoutALogOn)
{
    frmBallDraw &console = closeForTheBlower();
    ASSERT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    EXPECT_EQ(fromConsole(6), command('f') + command('b'));
    // This station has no keno board (its port stays closed): the frame still reaches the stations.
    EXPECT_TRUE(boardRead("KB;27,11,0,0,0,0,0,0,0,0,0,0,0,0,91,0,255,0,31;~;~!"));

    const auto balls = plainDraw();
    for (int k = 1; k <= 19; ++k) {
        m_blower.send(reply(k, balls));
        EXPECT_EQ(fromConsole(3), ack(k)) << "position " << k;
        EXPECT_EQ(drawnButtons(console), k - 1) << "each ball is recorded one reply later";
    }
    m_blower.send(reply(20, balls));
    EXPECT_EQ(fromConsole(6), ack(20) + command('R'));
    waitFor([&] { return rows("VG", 1002) == 1; });

    EXPECT_EQ(drawOf(1002), "3,6,9,12,15,18,21,24,27,30,33,36,39,42,45,48,51,54,57,60");
    EXPECT_EQ(rows("VG", 1002), 1);
    EXPECT_EQ(m_logOns, 0) << "a clean blower draw authorises itself";
    EXPECT_TRUE(m_prompts.empty());
    EXPECT_FALSE(console.MSComm1().portOpen());
    EXPECT_TRUE(console.Timer1->isActive());
    EXPECT_TRUE(m_script.texts().empty()) << m_script.texts().front();
}

TEST_F(BlowerGame, UnreadableBallIsTypedAtItsPositionAndTheVerificationAsksForTheLogOn)
{
    frmBallDraw &console = closeForTheBlower();
    fromConsole(6);
    auto balls = plainDraw();
    balls[7] = 99;
    m_typed = {3, 70}; // 3 is position 1's ball: refused, and the position asked for again
    for (int k = 1; k <= 20; ++k) {
        m_blower.send(reply(k, balls));
        fromConsole(k == 20 ? 6 : 3);
    }
    waitFor([&] { return rows("VG", 1002) == 1; });

    EXPECT_EQ(m_prompts, std::vector<std::string>(2, "Please enter the ball number for position  7."));
    EXPECT_EQ(m_script.texts(),
              std::vector<std::string>{"Number 3 was already selected.  Please enter the correct ball for position 7."});
    EXPECT_EQ(drawOf(1002), "3,6,9,12,15,18,70,24,27,30,33,36,39,42,45,48,51,54,57,60");
    // The console's labels show the draw in its order: the typed ball in its own place, the balls
    // read after it in theirs.
    EXPECT_EQ(labels(console), drawOf(1002));
    EXPECT_EQ(m_purposes, std::vector<int>{2});
    EXPECT_EQ(rows("VG", 1002), 1);
    EXPECT_EQ(drawnButtons(console), 20);
    EXPECT_TRUE(core::g_fNoReadPending);
}

TEST_F(BlowerGame, SilentBlowerEndsTheDrawThroughTheKeypad)
{
    core::WriteIniValue((m_db.homeFolder() / "BallBoard.ini").string(), "General", "BallBlowerReplyTimeoutSecs", "1");
    frmBallDraw &console = closeForTheBlower();
    fromConsole(6);
    const auto balls = plainDraw();
    for (int k = 1; k <= 18; ++k) {
        m_blower.send(reply(k, balls));
        fromConsole(3);
    }
    m_typed = {79, 80};
    EXPECT_EQ(fromConsole(3), command('R'));
    waitFor([&] { return rows("VG", 1002) == 1; });
    EXPECT_EQ(m_script.texts().front(),
              "The ball blower has not answered for 1 seconds.  Enter the remaining balls on the keypad.");
    EXPECT_EQ(m_prompts.size(), 2u);
    EXPECT_EQ(drawOf(1002), "3,6,9,12,15,18,21,24,27,30,33,36,39,42,45,48,51,54,79,80");
    EXPECT_EQ(m_purposes, std::vector<int>{2});
    EXPECT_FALSE(console.MSComm1().portOpen());
}

class TakenUpDraw : public BlowerGame, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        BlowerGame::SetUp();
        // Time passes inside the console's waits as it does on the floor: its running timers fire.
        platform::setSleeperForTests([this](std::int64_t ms) {
            m_tick += std::max<std::int64_t>(ms, 1);
            frmBallDraw *console = balldraw::ballDrawConsole();
            if (!console || m_inTimers || QThread::currentThread() != qApp->thread())
                return;
            m_inTimers = true;
            if (console->Timer2->isActive())
                console->Timer2_Timer();
            if (console->tmrClearBoard->isActive())
                console->tmrClearBoard_Timer();
            m_inTimers = false;
        });
    }
    void TearDown() override
    {
        platform::setSleeperForTests([this](std::int64_t ms) { m_tick += std::max<std::int64_t>(ms, 1); });
        BlowerGame::TearDown();
    }

    // What the boards read from the closed game's clear at the start-up to its first typed ball or
    // its verification.
    std::vector<std::string> readWhileTakenUp()
    {
        const auto texts = m_board->texts();
        auto from = std::find(texts.begin(), texts.end(), "GS;2;~;~!");
        auto to = std::find_if(from, texts.end(), [](const std::string &t) {
            return t.rfind("NR;", 0) == 0 || t.rfind("LB;", 0) == 0;
        });
        return {from, to};
    }

    bool m_inTimers = false;
};

// A master station started again during a blower draw, at any point of it, takes the draw up where
// the database has it: the balls recorded (and shown on the boards) stay the game's first ones, the
// blower is not told to draw again (a real blower would give another draw), the operator types what
// remains, and the game is verified; the next game's clock then runs and closes it on time.
TEST_P(TakenUpDraw, IsVerifiedAndTheClockRunsOn)
{
    const int kept = GetParam();
    const std::string whole = "3,6,9,12,15,18,21,24,27,30,33,36,39,42,45,48,51,54,57,60";
    // Stored as the engine stores a draw: each ball followed by a comma until the last.
    std::string stored;
    for (int k = 1; k <= kept; ++k)
        stored += std::to_string(3 * k) + (k < 20 ? "," : "");
    for (int k = kept + 1; k <= 20; ++k)
        m_typed.push_back(3 * k);
    m_db.exec("UPDATE keno_game_config SET AutoStart = 30, MinGameTimeOpen = 20, AutoBoardClear = 5");
    closedGame(1002, stored, kept);
    openGame(1003);
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = 1002, intBallCount = ?, strBallDrawString = ?",
              {kept, stored});
    m_db.exec("INSERT INTO keno_trans_log (GameLocation, Trans_Type, absGameNumber, GameNumber) VALUES ('A1', 'CG', 1002, 2)");
    m_db.exec("INSERT INTO keno_trans_log (GameLocation, Trans_Type, absGameNumber, GameNumber) VALUES ('A1', 'VG', 1001, 1)");
    frmBallDraw &console = load();
    core::g_fBallDrawShown = true;

    ASSERT_EQ(rows("VG", 1002), 1);
    ASSERT_FALSE(m_script.texts().empty());
    EXPECT_EQ(m_script.texts().front(), balldraw::takenUpMessage(kept));
    EXPECT_EQ(fromConsole(6), command('f') + command('R')) << "the draw command never went";
    EXPECT_EQ(m_prompts.size(), static_cast<std::size_t>(20 - kept));
    EXPECT_EQ(drawOf(1002), whole);
    EXPECT_EQ(m_purposes, std::vector<int>{2}) << "a draw taken up is verified under a log-on";
    // The boards keep the closed game closed with the balls they show: no clock of the next game,
    // no clear. Each typed ball then comes as the next of the draw.
    const std::string next = std::to_string(3 * kept + 3);
    EXPECT_TRUE(boardRead(kept < 20 ? "NR;" + next + ";" + std::to_string(kept + 1) + ";" + stored + next +
                                          (kept < 19 ? "," : "") + "!"
                                    : "LB;~;~;~!"));
    for (const std::string &read : readWhileTakenUp())
        EXPECT_TRUE(read.rfind("TM;", 0) != 0 && read.rfind("CL;", 0) != 0) << read;
    EXPECT_EQ(m_ended, 0);
    EXPECT_FALSE(console.MSComm1().portOpen());
    ASSERT_TRUE(console.Timer1->isActive()) << "the clock stood after the take-up";

    for (int second = 0; second < 60 && rows("CG", 1003) == 0; ++second) {
        pass(std::chrono::seconds(1));
        if (console.Timer1->isActive())
            console.Timer1_Timer();
        runTheClear(console);
        runTheClose(console);
    }
    EXPECT_EQ(rows("CG", 1003), 1) << "the next game closes when its time runs out";
    EXPECT_EQ(m_ended, 0);
}

INSTANTIATE_TEST_SUITE_P(BlowerGame, TakenUpDraw, testing::Values(5, 19, 20),
                         [](const testing::TestParamInfo<int> &info) {
                             return "After" + std::to_string(info.param) + "Balls";
                         });

TEST_F(BlowerGame, MenuStartIsRefusedForTheGameOnSale)
{
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    console.mnuStartBallBlower_Click();
    EXPECT_EQ(m_script.texts(), std::vector<std::string>{balldraw::kBlowerDrawRefused});
    EXPECT_EQ(m_purposes, std::vector<int>{4});
    EXPECT_EQ(m_blower.take(0, std::chrono::milliseconds(50)), "");
    EXPECT_EQ(drawOf(1002), "");
}

// A closed game is never left without balls: a VCR that does not record is logged, and the draw
// the blower cannot make is typed on the keypad; the station goes on.
TEST_F(BlowerGame, VcrThatNeverRecordsIsLoggedAndTheDrawIsTypedOnTheKeypad)
{
    m_db.exec("UPDATE keno_game_config SET AutoGame = 2");
    closedGame(1001, "", 0);
    openGame(1002);
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = 1001, intBallCount = 0, strBallDrawString = ''");
    m_db.exec("INSERT INTO keno_trans_log (GameLocation, Trans_Type, absGameNumber, GameNumber) VALUES ('A1', 'VG', 999, 999)");
    frmBallDraw &console = load();
    m_script.clear();
    m_db.exec("UPDATE keno_vcr SET VCRIsOn = 'N'");
    for (int ball = 61; ball <= 80; ++ball)
        m_typed.push_back(ball);
    console.mnuStartBallBlower_Click();

    ASSERT_FALSE(m_script.texts().empty());
    EXPECT_EQ(m_script.texts().front(), balldraw::kVcrFailedKeypadDraw);
    std::ifstream in(balldraw::vcrLogFile(), std::ios::binary);
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_EQ(log.str(), "VCR Failed at 12/12/2026 12:00:00 PM\r\n");
    EXPECT_EQ(fromConsole(6), command('f') + command('R'))
        << "the port was opened and the motor stopped; the draw command never went";
    EXPECT_EQ(m_prompts.size(), 20u);
    EXPECT_EQ(drawOf(1001), "61,62,63,64,65,66,67,68,69,70,71,72,73,74,75,76,77,78,79,80");
    EXPECT_EQ(rows("VG", 1001), 1);
    EXPECT_EQ(m_ended, 0);
}

// A VCR that stops while the blower draws: every ball the blower draws is recorded and
// acknowledged, the stop is written to the VCR log and told to the operator once, the verification
// asks for a log-on, and the station goes on.
TEST_F(BlowerGame, VcrStoppingDuringTheDrawLosesNoBallAndTheStationGoesOn)
{
    frmBallDraw &console = closeForTheBlower();
    fromConsole(6);
    const auto balls = plainDraw();
    for (int k = 1; k <= 20; ++k) {
        if (k == 10)
            m_db.exec("UPDATE keno_vcr SET VCRIsOn = 'N'");
        m_blower.send(reply(k, balls));
        EXPECT_EQ(fromConsole(k == 20 ? 6 : 3), k == 20 ? ack(20) + command('R') : ack(k)) << "position " << k;
    }
    waitFor([&] { return rows("VG", 1002) == 1; });

    EXPECT_EQ(drawOf(1002), "3,6,9,12,15,18,21,24,27,30,33,36,39,42,45,48,51,54,57,60");
    EXPECT_EQ(drawnButtons(console), 20);
    EXPECT_EQ(m_script.texts(), std::vector<std::string>{balldraw::kVcrStoppedDuringBlowerDraw});
    std::ifstream in(balldraw::vcrLogFile(), std::ios::binary);
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_EQ(log.str(), "VCR Failed at 12/12/2026 12:00:00 PM\r\n");
    EXPECT_EQ(m_purposes, std::vector<int>{2});
    EXPECT_EQ(rows("VG", 1002), 1);
    EXPECT_EQ(m_ended, 0);
    EXPECT_TRUE(console.Timer1->isActive());
}

// A blower that is not there (its port cannot be opened) gets the keypad too: the closed game is
// drawn and verified, and the station goes on.
TEST_F(BlowerGame, UnpluggedBlowerIsTypedOnTheKeypad)
{
    core::WriteIniValue((m_db.homeFolder() / "BallBoard.ini").string(), "General", "BallBlowerPort",
                        (m_db.homeFolder() / "no-blower").string());
    for (int ball = 1; ball <= 20; ++ball)
        m_typed.push_back(ball);
    frmBallDraw &console = closeForTheBlower();
    waitFor([&] { return rows("VG", 1002) == 1; });
    EXPECT_EQ(m_prompts.size(), 20u);
    EXPECT_EQ(drawOf(1002), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
    EXPECT_EQ(rows("VG", 1002), 1);
    EXPECT_EQ(m_ended, 0);
    EXPECT_TRUE(console.Timer1->isActive());
}

} // namespace
