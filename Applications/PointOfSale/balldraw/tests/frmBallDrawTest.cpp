#include "ConsoleFixture.h"

#include <testsupport/SiteTls.h>

#include <component/CreateObject.h>

#include <QAction>
#include <QMenu>
#include <QThread>
#include <QTimer>

namespace consoletest {
namespace {

using balldraw::frmBallDraw;

// --- start-up by the state of the location's games

TEST_F(ConsoleTest, StartsOnTheOpenGameWhenThePreviousIsVerified)
{
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    EXPECT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    EXPECT_TRUE(balldraw::consoleState().m_fConsoleLoaded);
    EXPECT_EQ(stateNumber("intGameNumber"), 1002);
    EXPECT_EQ(stateNumber("intBallCount"), 0);
    EXPECT_EQ(console.lblGame->text(), "2");
    EXPECT_EQ(console.lblGameStatus->text(), "Clearing Board");
    EXPECT_FALSE(console.cmdCloseGame->isEnabled());
    EXPECT_EQ(text("SELECT VCRShouldBeOn FROM keno_vcr"), "N"); // nothing to resume: no VCR flag
    EXPECT_EQ(devices(console).calls, std::vector<std::string>{"open"});
    EXPECT_TRUE(core::g_fBallDrawShown);
    EXPECT_TRUE(boardRead("GM;2;~;~!")); // the displayed number after the last verified game
}

TEST_F(ConsoleTest, WithoutAnOpenGameOpensTheNext)
{
    verifiedAndOpen(1001, 1002);
    m_db.exec("DELETE FROM keno_ball_draw WHERE absGameNumber = 1002");
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = 1001");
    frmBallDraw &console = load();
    EXPECT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    EXPECT_EQ(count("SELECT absGameNumber FROM keno_ball_draw WHERE GameStatus = 'O'"), 1002);
    EXPECT_EQ(stateNumber("intGameNumber"), 1002);
    EXPECT_TRUE(console.cmdClear->isEnabled() == false);
}

// A new site's first start: no game was ever closed, so there is nothing to complete or verify.
// Its first game opens and stays undrawn, and no query's empty answer is shown as a failure.
TEST_F(ConsoleTest, ANewSitesFirstStartOpensItsFirstGameAndDrawsNothing)
{
    for (const char *rng : {"1", "2"}) {
        SCOPED_TRACE(rng);
        balldraw::unloadBallDrawConsole();
        m_db.exec("DELETE FROM keno_ball_draw");
        m_db.exec("DELETE FROM keno_trans_log");
        m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = 1, intBallCount = 0, strBallDrawString = ''");
        m_script.clear();
        core::g_strRng = rng;
        load();
        EXPECT_TRUE(m_script.texts().empty()) << m_script.texts().front();
        EXPECT_EQ(count("SELECT count(*) FROM keno_ball_draw"), 1);
        const long open = count("SELECT absGameNumber FROM keno_ball_draw WHERE GameStatus = 'O'");
        EXPECT_GT(open, 0);
        EXPECT_EQ(gameDraw(open), "");
        EXPECT_EQ(m_ended, 0);
    }
}

// The first game after a start-up (of the day, or of the program again) sells for its whole
// countdown: Close Game stays greyed until the clock reaches 00:00, also when the board clear is due
// at once (a new site's AutoBoardClear of 0) and runs on the clock's first tick.
struct FirstGame {
    const char *name;
    bool newSite;
};

class FirstGameAfterStartUp : public ConsoleTest, public testing::WithParamInterface<FirstGame> {};

TEST_P(FirstGameAfterStartUp, OffersCloseGameOnlyAtTheEndOfItsSellingTime)
{
    m_db.exec("UPDATE keno_game_config SET AutoStart = 0, AutoBoardClear = 0");
    core::g_intMinGameTimeOpen = 300;
    core::g_strRng = "1";
    if (GetParam().newSite) {
        m_db.exec("DELETE FROM keno_ball_draw");
        m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = 1, intBallCount = 0, strBallDrawString = ''");
    } else {
        verifiedAndOpen(1001, 1002);
    }
    frmBallDraw &console = load();
    ASSERT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    // The count runs on the steady clock, the console's own waits (its board clear's) included.
    for (int second = 1; second < 300 && console.lblTime->text() != "00:01"; ++second) {
        pass(std::chrono::seconds(1));
        console.Timer1_Timer();
        runTheClear(console);
        ASSERT_FALSE(console.cmdCloseGame->isEnabled()) << "with " << console.lblTime->text().toStdString()
                                                        << " of selling left";
    }
    ASSERT_EQ(console.lblTime->text(), "00:01");
    EXPECT_TRUE(balldraw::consoleState().m_fBoardClearedByClock);
    pass(std::chrono::seconds(1));
    console.Timer1_Timer();
    runTheClose(console);
    EXPECT_EQ(console.lblTime->text(), "00:00");
    EXPECT_TRUE(console.cmdCloseGame->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Console, FirstGameAfterStartUp,
                         testing::Values(FirstGame{"OfANewSite", true}, FirstGame{"AfterARestart", false}),
                         [](const testing::TestParamInfo<FirstGame> &info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, ResumesAnUnverifiedManualDrawWithItsBalls)
{
    // Game 1001 closed with three balls and not verified; 1002 open.
    closedGame(1001, "5,12,80,", 3);
    openGame(1002);
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = 1001, intBallCount = 3, strBallDrawString = '5,12,80,'");
    m_db.exec("INSERT INTO keno_trans_log (GameLocation, Trans_Type, absGameNumber, GameNumber) VALUES ('A1', 'CG', 1001, 1)");
    m_db.exec("INSERT INTO keno_trans_log (GameLocation, Trans_Type, absGameNumber, GameNumber) VALUES ('A1', 'VG', 999, 999)");
    frmBallDraw &console = load();
    EXPECT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    const auto shown = labels(console);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 4), (std::vector<std::string>{"5", "12", "80", "0"}));
    EXPECT_TRUE(console.isDrawn(4) && console.isDrawn(11) && console.isDrawn(79));
    EXPECT_EQ(drawnButtons(console), 3);
    EXPECT_EQ(enabledButtons(console), 80);
    const auto &s = balldraw::consoleState();
    EXPECT_EQ(s.m_intBallCount, 3);
    EXPECT_EQ(s.m_intQueueHead, 3);
    EXPECT_EQ(s.m_intQueueTail, 3);
    EXPECT_TRUE(s.m_fVerifyLogonRequired);
    EXPECT_EQ(stateNumber("intGameNumber"), 1001);
    EXPECT_EQ(text("SELECT VCRShouldBeOn FROM keno_vcr"), "Y");
    EXPECT_FALSE(console.Timer1->isActive());
    EXPECT_TRUE(vb::CStr(m_db.scalar("SELECT t_stamp_sale_end FROM keno_ball_draw WHERE absGameNumber = 1002")).empty())
        << "the open game's sale has no end while the clock waits for the draw";
    EXPECT_TRUE(boardRead("GM;1;~;~!")); // the last closed game's displayed number

    // The operator draws the rest: seventeen more balls complete the game.
    std::vector<int> rest;
    for (int ball = 20; rest.size() < 17; ++ball)
        rest.push_back(ball);
    click(console, rest);
    EXPECT_EQ(m_logOns, 1);
    EXPECT_EQ(rows("VG", 1001), 1);
    EXPECT_EQ(gameDraw(1001).substr(0, 9), "5,12,80,2");
    EXPECT_FALSE(vb::CStr(m_db.scalar("SELECT t_stamp_sale_end FROM keno_ball_draw WHERE absGameNumber = 1002")).empty())
        << "the verification starts the open game's clock";
}

enum class Arrangement { TwoOpenGames, NoConfiguration };
struct Refusal {
    const char *name;
    Arrangement arrangement;
    std::string message;
    bool unloaded;
};

class StartUpRefusal : public ConsoleTest, public testing::WithParamInterface<Refusal> {};

TEST_P(StartUpRefusal, ShowsItsMessageAndLeavesTheConsoleNotLoaded)
{
    verifiedAndOpen(1001, 1002);
    switch (GetParam().arrangement) {
    case Arrangement::TwoOpenGames:
        openGame(1003);
        break;
    case Arrangement::NoConfiguration:
        m_db.exec("DELETE FROM keno_game_config");
        break;
    }
    core::ShowForm("frmBallDraw");
    ASSERT_FALSE(m_script.texts().empty());
    EXPECT_EQ(m_script.texts().front(), GetParam().message);
    EXPECT_EQ(balldraw::ballDrawConsole() == nullptr, GetParam().unloaded);
    EXPECT_FALSE(balldraw::consoleState().m_fConsoleLoaded);
    EXPECT_EQ(m_ended, 0);
    EXPECT_EQ(count("SELECT count(*) FROM keno_ball_draw WHERE GameStatus = 'O'"),
              GetParam().arrangement == Arrangement::TwoOpenGames ? 2 : GetParam().arrangement == Arrangement::NoConfiguration);
}

INSTANTIATE_TEST_SUITE_P(
    Console, StartUpRefusal,
    testing::Values(
        Refusal{"TwoOpenGames", Arrangement::TwoOpenGames,
                "There is more than one game open for this location.  Contact your Game Manager. ", true},
        Refusal{"NoConfiguration", Arrangement::NoConfiguration,
                "pubPopulateGameConfig must return one and only one row.  Check game configuration for this "
                "location.",
                false}),
    [](const testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

// --- a manual game from the close to the verification

class ManualGame : public ConsoleTest {
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        verifiedAndOpen(1001, 1002);
        m_console = &load();
        ASSERT_TRUE(m_script.texts().empty());
        m_console->lblTime->setText("00:00");
        m_console->cmdCloseGame_Click();
        ASSERT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    }
    frmBallDraw *m_console = nullptr;
};

TEST_F(ManualGame, TheCloseTellsTheBoardsAndWaitsForTheOperator)
{
    EXPECT_EQ(m_console->lblGameStatus->text(), "Game in Progress");
    EXPECT_EQ(enabledButtons(*m_console), 80);
    EXPECT_FALSE(m_console->cmdCloseGame->isEnabled());
    EXPECT_FALSE(m_console->Timer1->isActive());
    EXPECT_EQ(text("SELECT VCRShouldBeOn FROM keno_vcr"), "Y");
    EXPECT_EQ(count("SELECT count(*) FROM keno_ball_draw WHERE GameStatus = 'O'"), 1);
    EXPECT_EQ(count("SELECT absGameNumber FROM keno_ball_draw WHERE GameStatus = 'O'"), 1003);
    EXPECT_TRUE(boardRead("GS;2;~;~!"));
    EXPECT_TRUE(boardRead("GC;2;3;~!"));
    EXPECT_EQ(devices(*m_console).calls.back(), "closed");
}

TEST_F(ManualGame, TwentyBallsWithRemovalsAreVerifiedUnderTheLogOn)
{
    click(*m_console, {12, 5, 40, 77});
    EXPECT_EQ(labels(*m_console)[3], "77");
    click(*m_console, {5}); // taken out again: the later labels move forward
    const auto shown = labels(*m_console);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 4), (std::vector<std::string>{"12", "40", "77", "0"}));
    EXPECT_FALSE(m_console->isDrawn(4));
    EXPECT_EQ(m_console->lblBallCount->text(), " 3");
    std::vector<int> more;
    for (int ball = 50; more.size() < 17; ++ball)
        more.push_back(ball);
    click(*m_console, more);

    EXPECT_EQ(m_logOns, 1);
    EXPECT_EQ(m_purposes, std::vector<int>{2});
    EXPECT_EQ(rows("VG", 1002), 1);
    EXPECT_EQ(testsupport::FakeCalculation::calls().size(), 1u);
    EXPECT_EQ(drawnButtons(*m_console), 20);
    EXPECT_EQ(enabledButtons(*m_console), 0);
    EXPECT_EQ(m_console->lblGameStatus->text(), "Accepting Tickets");
    EXPECT_TRUE(m_console->cmdClear->isEnabled());
    EXPECT_TRUE(m_console->Timer1->isActive());
    EXPECT_TRUE(m_console->mnuEditLastBallDraw->isEnabled());
    EXPECT_FALSE(core::g_fAuthorized);
    EXPECT_EQ(core::g_strAuthLogId, "");
    EXPECT_EQ(text("SELECT VCRShouldBeOn FROM keno_vcr"), "N");
    EXPECT_TRUE(boardRead("VG;5;1002;!"));
    EXPECT_TRUE(m_script.texts().empty()) << m_script.texts().front();
}

TEST_F(ManualGame, ARefusedLogOnLeavesTheDrawCompleteAndUnverified)
{
    m_grant = false;
    std::vector<int> balls;
    for (int ball = 1; ball <= 20; ++ball)
        balls.push_back(ball);
    click(*m_console, balls);
    EXPECT_EQ(m_logOns, 1);
    EXPECT_EQ(rows("VG", 1002), 0);
    EXPECT_EQ(drawnButtons(*m_console), 20);
    EXPECT_EQ(enabledButtons(*m_console), 0);
    EXPECT_TRUE(balldraw::consoleState().m_fReset);
    EXPECT_EQ(stateText("fReset"), "-1");
    EXPECT_EQ(devices(*m_console).calls.back(), "last");
}

// An operator's click waits for the VCR, on a blower's station too (a ball the blower could not
// read finished on the buttons): the station and its half-drawn game stay.
TEST_F(ManualGame, WithoutTheVcrRecordingNoBallIsDrawn)
{
    m_db.exec("UPDATE keno_vcr SET VCRIsOn = 'N'");
    const std::string drawSource = core::g_strAutoGame;
    for (const char *source : {"2", "1"}) {
        SCOPED_TRACE(source);
        m_script.clear();
        core::g_strAutoGame = source;
        click(*m_console, {7});
        EXPECT_EQ(m_script.texts(),
                  std::vector<std::string>{"The VCR is not recording.  You cannot draw another ball, until the VCR is recording."});
        EXPECT_EQ(drawnButtons(*m_console), 0);
        EXPECT_EQ(enabledButtons(*m_console), 80);
        EXPECT_EQ(stateNumber("intBallCount"), 0);
        EXPECT_EQ(m_ended, 0);
    }
    core::g_strAutoGame = drawSource;
}

struct HeldCase {
    const char *name;
    bool atTheVerification; // else at the last ball
};

class NetworkHeld : public ManualGame, public testing::WithParamInterface<HeldCase> {
protected:
    void TearDown() override
    {
        platform::setSleeperForTests([this](std::int64_t ms) { m_tick += std::max<std::int64_t>(ms, 1); });
        platform::setComponentSettings({});
        ManualGame::TearDown();
    }
};

// The master's network is held in the middle of a draw: the server's host cannot be reached for a
// while. The console stays up and tries again; once the server answers, the draw goes on and the
// game is verified, nothing lost and nothing twice.
TEST_P(NetworkHeld, TheDrawGoesOnWhenTheServerAnswers)
{
    // A station that knows its site's authority, so that its calls go as far as the host's address.
    platform::ComponentSettings settings;
    testsupport::useSiteTls(settings);
    platform::setComponentSettings(settings);
    std::vector<int> balls;
    for (int ball = 1; ball <= 19; ++ball)
        balls.push_back(ball);
    click(*m_console, balls);
    const std::string unreachable = "127.0.0.1:1";
    bool held = false;
    int tries = 0;
    const auto hold = [&] {
        held = true;
        core::g_strMTSServer = unreachable;
    };
    // The verification's log-on comes just before the verification itself.
    m_script.onModal([&](QDialog &) {
        core::g_fAuthorized = true;
        core::g_strAuthLogId = "9";
        core::g_intAuthSecurityLevel = 400;
        if (GetParam().atTheVerification)
            hold();
        return int(QDialog::Accepted);
    });
    // The console's waits for the server, five seconds each: the network is back after the third.
    platform::setSleeperForTests([&](std::int64_t ms) {
        m_tick += std::max<std::int64_t>(ms, 1);
        if (QThread::currentThread() == qApp->thread() && ms == 5000 && core::g_strMTSServer == unreachable
            && ++tries == 3)
            core::g_strMTSServer.clear();
    });
    if (!GetParam().atTheVerification)
        hold();
    click(*m_console, {20});

    EXPECT_TRUE(held);
    EXPECT_EQ(tries, 3);
    EXPECT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    EXPECT_EQ(m_ended, 0);
    EXPECT_EQ(count("SELECT count(*) FROM keno_trans_log WHERE trans_type = 'LO'"), 0);
    EXPECT_EQ(gameDraw(1002), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
    EXPECT_EQ(rows("VG", 1002), 1);
    EXPECT_EQ(m_console->lblGameStatus->text(), "Accepting Tickets");
    EXPECT_TRUE(m_console->Timer1->isActive());
}

INSTANTIATE_TEST_SUITE_P(Console, NetworkHeld,
                         testing::Values(HeldCase{"AtTheLastBall", false}, HeldCase{"AtTheVerification", true}),
                         [](const testing::TestParamInfo<HeldCase> &info) { return std::string(info.param.name); });

// The operator ends the console while it waits for a server out of reach: the draw's failure is
// shown as every error of the console is, its number apart from its text, and the station is not
// logged out under the operator's feet (the program ends anyway).
TEST_F(ManualGame, AnEndWhileWaitingForTheServerShowsTheErrorNumberApart)
{
    platform::ComponentSettings settings;
    testsupport::useSiteTls(settings);
    platform::setComponentSettings(settings);
    const std::shared_ptr<void> restore(nullptr, [](void *) { platform::setComponentSettings({}); });
    core::g_strMTSServer = "127.0.0.1:1";
    platform::setSleeperForTests([&](std::int64_t ms) {
        m_tick += std::max<std::int64_t>(ms, 1);
        if (QThread::currentThread() == qApp->thread() && ms == 5000 && !core::programEnding())
            core::EndProgram();
    });
    click(*m_console, {7});
    platform::setSleeperForTests([this](std::int64_t ms) { m_tick += std::max<std::int64_t>(ms, 1); });

    ASSERT_EQ(m_script.texts().size(), 1u);
    EXPECT_EQ(m_script.texts().front(), " 462 The remote server machine does not exist or is unavailable");
    EXPECT_EQ(m_ended, 1);
    EXPECT_EQ(count("SELECT count(*) FROM keno_trans_log WHERE trans_type = 'LO'"), 0);
}

// --- the game after a draw that is not random

// The console's clock ticks inside its own waits, once for each second the wait crosses, as the
// program's one-second timer does (never inside its own tick).
class ClockInsideWaits : public ConsoleTest {
protected:
    void tickInsideWaits(frmBallDraw &console)
    {
        platform::setSleeperForTests([this, &console](std::int64_t ms) {
            m_tick += std::max<std::int64_t>(ms, 1);
            const auto before = std::chrono::floor<std::chrono::seconds>(m_now);
            m_now += std::chrono::milliseconds(ms);
            if (std::chrono::floor<std::chrono::seconds>(m_now) != before)
                tick(console);
        });
    }
    void tick(frmBallDraw &console)
    {
        if (m_ticking || !console.Timer1->isActive())
            return;
        m_ticking = true;
        console.Timer1_Timer();
        runTheClear(console);
        runTheClose(console);
        m_ticking = false;
    }
    void TearDown() override
    {
        // The console goes with the fixture: its waits no longer tick it.
        platform::setSleeperForTests([this](std::int64_t ms) { m_tick += std::max<std::int64_t>(ms, 1); });
        ConsoleTest::TearDown();
    }
    bool m_ticking = false;
};

struct NextCloseCase {
    const char *name;
    int autoBoardClear;
    int autoStart; // 0: the operator closes
};

class AfterTheOperatorsDraw : public ClockInsideWaits, public testing::WithParamInterface<NextCloseCase> {};

// A clear due at once runs inside the verification's own waits: the finished draw is then off the
// boards, and the next game still closes when its time runs out.
TEST_P(AfterTheOperatorsDraw, TheNextGameClosesAtZero)
{
    const NextCloseCase &c = GetParam();
    m_db.exec("UPDATE keno_game_config SET AutoStart = ?, MinGameTimeOpen = 20, AutoBoardClear = ?",
              {c.autoStart, c.autoBoardClear});
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    core::g_fBallDrawShown = true;
    console.lblTime->setText("00:00");
    console.cmdCloseGame_Click();
    ASSERT_EQ(rows("CG", 1002), 1);
    tickInsideWaits(console);
    std::vector<int> balls;
    for (int ball = 1; ball <= 20; ++ball)
        balls.push_back(ball);
    click(console, balls);
    ASSERT_EQ(rows("VG", 1002), 1);
    ASSERT_TRUE(m_script.texts().empty()) << m_script.texts().front();

    for (int second = 0; second < 60 && console.Timer1->isActive(); ++second) {
        pass(std::chrono::seconds(1));
        tick(console);
    }
    EXPECT_TRUE(boardRead("CL;~;~;~!"));
    EXPECT_TRUE(boardRead("GS;2;~;~!"));
    EXPECT_FALSE(console.cmdClear->isEnabled());
    if (c.autoStart == 0) {
        EXPECT_EQ(console.lblTime->text(), "00:00");
        ASSERT_TRUE(console.cmdCloseGame->isEnabled());
        console.cmdCloseGame_Click();
    }
    EXPECT_EQ(rows("CG", 1003), 1);
    EXPECT_EQ(count("SELECT absGameNumber FROM keno_ball_draw WHERE GameStatus = 'O'"), 1004);
    EXPECT_EQ(m_ended, 0);
}

INSTANTIATE_TEST_SUITE_P(Console, AfterTheOperatorsDraw,
                         testing::Values(NextCloseCase{"ClearAtOnceOperatorCloses", 0, 0},
                                         NextCloseCase{"ClearAtOnceAutomaticClose", 0, 30},
                                         NextCloseCase{"ClearLaterOperatorCloses", 5, 0}),
                         [](const testing::TestParamInfo<NextCloseCase> &info) { return std::string(info.param.name); });

// --- the edit of the last draw

TEST_F(ManualGame, AnEditReplacesABallAndVerifiesAgain)
{
    std::vector<int> balls;
    for (int ball = 1; ball <= 20; ++ball)
        balls.push_back(ball);
    click(*m_console, balls);
    ASSERT_EQ(rows("VG", 1002), 1);
    m_console->mnuEditLastBallDraw_Click();
    EXPECT_EQ(m_purposes.back(), 1);
    EXPECT_TRUE(balldraw::consoleState().m_fEditing);
    EXPECT_EQ(m_console->lblGameStatus->text(), "Editing Game");
    EXPECT_EQ(enabledButtons(*m_console), 20);
    EXPECT_EQ(rows("EG", 1002), 1);

    click(*m_console, {7}); // out, its place kept
    EXPECT_EQ(labels(*m_console)[6], "0");
    click(*m_console, {8}); // a second drawn ball before the first is replaced
    EXPECT_EQ(m_script.texts().back(), balldraw::kReplaceEditedBall);
    m_script.answer(platform::vbNo); // no other ball to edit
    click(*m_console, {52}); // the replacement takes ball 7's place
    EXPECT_EQ(labels(*m_console)[6], "52");
    EXPECT_TRUE(m_console->isDrawn(51));
    EXPECT_FALSE(m_console->isDrawn(6));
    EXPECT_EQ(gameDraw(1002), "1,2,3,4,5,6,52,8,9,10,11,12,13,14,15,16,17,18,19,20");
    EXPECT_EQ(rows("VG", 1002), 1); // the new verification row; the first became EV
    EXPECT_EQ(rows("EV", 1002), 1);
    EXPECT_FALSE(balldraw::consoleState().m_fEditing);

    m_console->mnuEditLastBallDraw_Click();
    EXPECT_EQ(m_script.texts().back(), "A game can only be edited one time.");
}

} // namespace
} // namespace consoletest
