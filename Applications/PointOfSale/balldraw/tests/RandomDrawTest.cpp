#include "ConsoleFixture.h"

#include <functional>
#include <set>
#include <sstream>

namespace consoletest {
namespace {

using balldraw::frmBallDraw;

std::vector<int> ballsOf(const std::string &draw)
{
    std::vector<int> balls;
    std::stringstream in(draw);
    for (std::string part; std::getline(in, part, ',');)
        balls.push_back(std::stoi(part));
    return balls;
}

void expectAFullDraw(const std::string &draw)
{
    const auto balls = ballsOf(draw);
    EXPECT_EQ(balls.size(), 20u) << draw;
    EXPECT_EQ(std::set<int>(balls.begin(), balls.end()).size(), balls.size()) << draw;
    for (int ball : balls)
        EXPECT_TRUE(ball >= 1 && ball <= 80) << draw;
}

class RandomStation : public ConsoleTest {
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        core::g_strRng = "1";
    }
};

TEST_F(RandomStation, TheCloseDrawsVerifiesAndRestartsTheClock)
{
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    ASSERT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    console.cmdCloseGame_Click();
    EXPECT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    expectAFullDraw(gameDraw(1002));
    EXPECT_EQ(rows("VG", 1002), 1);
    EXPECT_EQ(m_logOns, 0); // a random draw verifies as the console's operator
    EXPECT_EQ(text("SELECT VCRShouldBeOn FROM keno_vcr"), "N"); // no VCR on a random station
    EXPECT_EQ(core::g_intRngSequenceStart, 21);
    EXPECT_EQ(drawnButtons(console), 20);
    EXPECT_EQ(enabledButtons(console), 0);
    EXPECT_EQ(console.lblGameStatus->text(), "Accepting Tickets");
    EXPECT_EQ(console.lblBallCount->text(), "20");
    EXPECT_FALSE(console.cmdClear->isEnabled()); // the clock's own clear takes over
    EXPECT_TRUE(console.Timer1->isActive());
    EXPECT_EQ(m_ended, 0);
    EXPECT_TRUE(boardRead("VG;5;1002;!"));
    EXPECT_TRUE(boardRead("LB;~;20;" + gameDraw(1002) + "!"));
}

// The draw takes a ball-draw delay a ball: the console shows each ball as it is recorded (its label,
// its red button, the count), not a count of 0 until the draw's end. The random source is asked for
// each next ball once the one before is recorded, so it sees what the console shows between balls.
TEST_F(RandomStation, TheConsoleShowsEachBallOfTheDrawAsItComes)
{
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    const std::vector<int> balls = {7, 80, 1, 33, 12, 45, 9, 60, 2, 71, 18, 24, 50, 66, 3, 39, 77, 41, 15, 28};
    struct Seen {
        std::string count;
        std::vector<std::string> labels;
        int red;
    };
    std::vector<Seen> seen;
    struct Source : engine::clsRand {
        Source(const std::vector<int> &balls, std::function<void()> look) : m_balls(balls), m_look(std::move(look)) {}
        std::int16_t VBkiss_rnd(std::int16_t, const std::string &, std::int16_t, std::int16_t position, std::int64_t) override
        {
            m_look();
            return static_cast<std::int16_t>(m_balls.at(std::size_t(position - 1)));
        }
        const std::vector<int> &m_balls;
        std::function<void()> m_look;
    };
    const auto look = [&] { seen.push_back({console.lblBallCount->text().toStdString(), labels(console), drawnButtons(console)}); };
    engine::setRandomSourceForTests([&] { return std::make_unique<Source>(balls, look); });
    console.cmdCloseGame_Click();
    engine::setRandomSourceForTests({});
    EXPECT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    ASSERT_EQ(seen.size(), 20u);
    for (std::size_t drawn = 1; drawn < seen.size(); ++drawn) {
        SCOPED_TRACE(drawn);
        EXPECT_EQ(seen[drawn].count, " " + std::to_string(drawn));
        EXPECT_EQ(seen[drawn].red, int(drawn));
        for (std::size_t i = 0; i < 20; ++i)
            EXPECT_EQ(seen[drawn].labels[i], i < drawn ? std::to_string(balls[i]) : "0");
    }
    // The whole draw stands once it is verified.
    EXPECT_EQ(console.lblBallCount->text(), "20");
    EXPECT_EQ(drawnButtons(console), 20);
    std::vector<std::string> all;
    for (const int ball : balls)
        all.push_back(std::to_string(ball));
    EXPECT_EQ(labels(console), all);
    EXPECT_EQ(rows("VG", 1002), 1);
}

// A verified game whose results missed the day's file: the operator is told, and the game goes on
// as after any verification.
TEST_F(RandomStation, AGameWhoseResultsWereNotPrintedIsToldAndGoesOn)
{
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    VerifyingCalculation::resultsNotPrinted() = true;
    console.cmdCloseGame_Click();
    EXPECT_EQ(m_script.texts(),
              (std::vector<std::string>{"-28 The game is verified, but its results were not printed."}));
    EXPECT_EQ(rows("VG", 1002), 1);
    EXPECT_EQ(console.lblGameStatus->text(), "Accepting Tickets");
    EXPECT_TRUE(console.Timer1->isActive());
    EXPECT_EQ(m_ended, 0);
    EXPECT_EQ(m_writerExit, 0);
    EXPECT_TRUE(boardRead("VG;5;1002;!"));
}

TEST_F(RandomStation, AStartUpCompletesTheUnverifiedGame)
{
    closedGame(999, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20", 20);
    closedGame(1001, "5,12,80,", 3);
    openGame(1002);
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameNumber = 1001, intBallCount = 3, strBallDrawString = '5,12,80,'");
    m_db.exec("INSERT INTO keno_trans_log (GameLocation, Trans_Type, absGameNumber, GameNumber) VALUES ('A1', 'CG', 1001, 1)");
    m_db.exec("INSERT INTO keno_trans_log (GameLocation, Trans_Type, absGameNumber, GameNumber) VALUES ('A1', 'VG', 999, 999)");
    core::ShowForm("frmBallDraw");
    EXPECT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    ASSERT_NE(balldraw::ballDrawConsole(), nullptr);
    frmBallDraw &console = *balldraw::ballDrawConsole();
    const std::string draw = gameDraw(1001);
    expectAFullDraw(draw);
    EXPECT_EQ(draw.substr(0, 8), "5,12,80,"); // the stored balls stay, in their places
    EXPECT_EQ(rows("VG", 1001), 1);
    EXPECT_EQ(labels(console)[0], "5");
    EXPECT_EQ(enabledButtons(console), 0);
    EXPECT_TRUE(console.Timer1->isActive());
    EXPECT_TRUE(balldraw::consoleState().m_fConsoleLoaded);
}

TEST_F(RandomStation, AFailedDrawEndsTheProgram)
{
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    struct Broken : engine::clsRand {
        std::int16_t VBkiss_rnd(std::int16_t, const std::string &, std::int16_t, std::int16_t, std::int64_t) override
        {
            throw platform::ComError(429, "clsRand.VBkiss_rnd", "ActiveX component can't create object");
        }
    };
    engine::setRandomSourceForTests([] { return std::make_unique<Broken>(); });
    console.cmdCloseGame_Click();
    ASSERT_FALSE(m_script.texts().empty());
    EXPECT_EQ(m_script.texts().front(), " 429 ActiveX component can't create object");
    EXPECT_EQ(rows("VG", 1002), 0);
    EXPECT_EQ(rows("LO", 0) + count("SELECT count(*) FROM keno_trans_log WHERE trans_type = 'LO'"), 1);
    EXPECT_EQ(m_ended, 1);
}

// The board clear for the next game: the console never shows the next game's number over the last
// game's balls, whichever of its waits it stands in.
TEST_F(RandomStation, TheNextGamesNumberNeverStandsOverTheLastGamesBalls)
{
    verifiedAndOpen(1001, 1002);
    frmBallDraw &console = load();
    console.cmdCloseGame_Click();
    ASSERT_EQ(rows("VG", 1002), 1);
    ASSERT_NE(labels(console)[0], "0");
    const std::string lastGame = console.lblGame->text().toStdString();
    std::vector<std::string> seen;
    platform::setSleeperForTests([&](std::int64_t ms) {
        m_tick += std::max<std::int64_t>(ms, 1);
        seen.push_back(console.lblGame->text().toStdString() + " " + labels(console)[0]);
    });
    balldraw::consoleState().m_fClearByProgram = true;
    console.cmdClear_Click();
    // Each of its steps, and each wait inside one.
    for (int step = 0; step < 10 && console.tmrClear->isActive(); ++step) {
        seen.push_back(console.lblGame->text().toStdString() + " " + labels(console)[0]);
        console.tmrClear_Timer();
    }
    EXPECT_FALSE(console.tmrClear->isActive());
    seen.push_back(console.lblGame->text().toStdString() + " " + labels(console)[0]);
    EXPECT_EQ(seen.back(), "3 0");
    for (const std::string &shown : seen)
        EXPECT_TRUE(shown.rfind(lastGame + " ", 0) == 0 || shown == "3 0") << shown;
}

// An unattended station plays 200 games in a range of 99: each closed, drawn, verified and
// announced once, no ball lost or doubled, and the sequence runs on past 32,767.
TEST_F(RandomStation, TwoHundredUnattendedGames)
{
    m_db.exec("UPDATE keno_game_config SET GameRange = 99");
    m_db.exec("UPDATE KENO_BDRAWPARAM2 SET intGameRange = 99");
    core::g_intGameRange = 99;
    verifiedAndOpen(98, 99);
    frmBallDraw &console = load();
    ASSERT_TRUE(m_script.texts().empty()) << m_script.texts().front();
    core::g_intRngSequenceStart = 32761;
    auto &state = balldraw::consoleState();
    std::set<long> games;
    for (int game = 0; game < 200; ++game) {
        SCOPED_TRACE(game);
        const long open = count("SELECT absGameNumber FROM keno_ball_draw WHERE GameStatus = 'O'");
        console.cmdCloseGame_Click();
        ASSERT_TRUE(m_script.texts().empty()) << m_script.texts().front();
        ASSERT_EQ(m_ended, 0);
        expectAFullDraw(gameDraw(open));
        ASSERT_EQ(rows("VG", open), 1);
        EXPECT_NE(open % 100, 0);
        games.insert(open);
        // The clock's board clear for the next game.
        state.m_fClearByProgram = true;
        console.cmdClear_Click();
        runTheClear(console);
        pass(std::chrono::minutes(1)); // the next game has been open a while
    }
    EXPECT_EQ(games.size(), 200u);
    EXPECT_EQ(count("SELECT count(*) FROM keno_trans_log WHERE trans_type = 'VG'"), 201);
    EXPECT_EQ(count("SELECT count(*) FROM keno_trans_log WHERE trans_type = 'CG'"), 201);
    EXPECT_EQ(core::g_intRngSequenceStart, 32761 + 200 * 20);
}

} // namespace
} // namespace consoletest
