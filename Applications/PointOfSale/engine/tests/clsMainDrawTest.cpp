#include "EngineFixture.h"

#include <engine/GameRules.h>

#include <algorithm>
#include <set>

#include <engine/clsRand.h>

namespace enginetest {
namespace {

using engine::clsMain;

TEST_F(EngineTest, DrawBallAppendsRemovesAndFinishesTheDraw)
{
    closedGame(12, "", 0);
    clsMain engine;
    draw(engine, {5, 7, 9});
    EXPECT_EQ(gameDraw(12), "5,7,9,");
    EXPECT_EQ(stateText("strBallDrawString"), "5,7,9,");
    EXPECT_EQ(boardTexts(3), (std::vector<std::string>{"BD;5;1;5,!", "BD;7;2;5,7,!", "BD;9;3;5,7,9,!"}));

    EXPECT_TRUE(engine.DrawBall(6, "A1")); // ball 7 again: taken back
    EXPECT_EQ(gameDraw(12), "5,9,");
    EXPECT_EQ(stateNumber("intBallCount"), 2);
    EXPECT_EQ(boardTexts(2), (std::vector<std::string>{"UD;7;2;5,9,!", "XX;7;2;5,9,!"}));

    EXPECT_TRUE(engine.DrawBall(4, "A1")); // the first ball can be taken back too
    EXPECT_EQ(gameDraw(12), "9,");
    EXPECT_EQ(boardTexts(2), (std::vector<std::string>{"UD;5;1;9,!", "XX;5;1;9,!"}));

    draw(engine, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    const std::string full = "9,1,2,3,4,5,6,7,8,10,11,12,13,14,15,16,17,18,19,20";
    EXPECT_EQ(gameDraw(12), full);
    auto texts = boardTexts(20);
    EXPECT_EQ(texts.back(), "EG;~;~;~!");
    EXPECT_EQ(texts[texts.size() - 2], "BD;20;20;" + full + "!");

    EXPECT_FALSE(engine.DrawBall(40, "A1")); // a 21st ball changes nothing and says EG again
    EXPECT_FALSE(engine.DrawBall(8, "A1"));  // nor does pressing a drawn ball of a full draw
    EXPECT_EQ(gameDraw(12), full);
    EXPECT_EQ(boardTexts(2), (std::vector<std::string>{"EG;~;~;~!", "EG;~;~;~!"}));
    // The configured pause before every ball, in whole seconds, and a second before each EG.
    EXPECT_EQ(std::count(m_waitsMs.begin(), m_waitsMs.end(), 2000), 26);
}

TEST_F(EngineTest, ABallForAPositionMovesTheLaterBallsAndIsLogged)
{
    closedGame(12, "", 0);
    clsMain engine;
    draw(engine, {11, 22, 33, 44, 55});
    boardTexts(5);
    EXPECT_FALSE(engine.DrawBall(76, "A1", "7", "5", 3, "N", ""));
    EXPECT_EQ(gameDraw(12), "11,22,77,33,44,55,");
    EXPECT_EQ(boardTexts(1), std::vector<std::string>{"NR;77;3;11,22,77,33,44,55,!"});
    auto row = m_db.query("SELECT trans_type, notes, GameNumber, absGameNumber, logid FROM keno_trans_log");
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(vb::CStr(row.field("trans_type")), "NR");
    EXPECT_EQ(vb::CStr(row.field("notes")), "Ball Position =  3 Ball Number =  77");
    EXPECT_EQ(vb::CLng(row.field("GameNumber")), 12);
    ASSERT_EQ(FakePrint::lines().size(), 1u);
    EXPECT_EQ(FakePrint::lines()[0][0], "NR");

    // A place beyond the next one would leave an empty place in the draw.
    EXPECT_THROW(engine.DrawBall(1, "A1", "7", "5", 9, "N", ""), platform::ComError);
    EXPECT_EQ(gameDraw(12), "11,22,77,33,44,55,");
}

// An engine made for one ball never writes its empty ball array over the stored draw, even when
// its caller says the state was just loaded.
TEST_F(EngineTest, ABallOnANewEngineGoesOnFromTheStoredDraw)
{
    for (const bool openingGame : {false, true}) {
        SCOPED_TRACE(openingGame ? "opening game" : "ball button");
        m_db.exec("DELETE FROM keno_ball_draw");
        closedGame(12, "5,9,40,", 3);
        EXPECT_FALSE(clsMain().DrawBall(20, "A1", "", "", 0, "", "", 0, openingGame));
        EXPECT_EQ(gameDraw(12), "5,9,40,21,");
        EXPECT_TRUE(clsMain().DrawBall(8, "A1", "", "", 0, "", "", 0, openingGame)); // ball 9 is in the draw
        EXPECT_EQ(gameDraw(12), "5,40,21,");
        EXPECT_EQ(stateNumber("intBallCount"), 3);
    }
}

TEST_F(EngineTest, GetLastBallCalledReadsThePositionOfTheDraw)
{
    closedGame(3, "7,21,33", 3);
    closedGame(4, "7,21,", 2);
    clsMain engine;
    EXPECT_EQ(engine.GetLastBallCalled("A1", 3, 2), 21);
    EXPECT_EQ(engine.GetLastBallCalled("A1", 3, 3), 33);
    EXPECT_EQ(engine.GetLastBallCalled("A1", 3, 1), 7);
    EXPECT_EQ(engine.GetLastBallCalled("A1", 4, 3), 0);
    EXPECT_THROW(engine.GetLastBallCalled("A1", 4, 4), platform::ComError);
}

// Plays the random source: first the ball the draw already holds, then values off the board.
class ScriptedRand : public engine::clsRand {
public:
    explicit ScriptedRand(std::vector<int> script) : m_script(std::move(script)) {}
    std::int16_t VBkiss_rnd(std::int16_t, const std::string &, std::int16_t, std::int16_t, std::int64_t) override
    {
        return static_cast<std::int16_t>(m_next < m_script.size() ? m_script[m_next++] : 1 + (m_next++ % 80));
    }

private:
    std::vector<int> m_script;
    std::size_t m_next = 0;
};

TEST_F(EngineTest, AutoDrawDrawsDistinctBallsAndNeverTakesAStoredBallBack)
{
    closedGame(12, "", 0);
    clsMain engine;
    draw(engine, {40});
    engine::setRandomSourceForTests([] { return std::make_unique<ScriptedRand>(std::vector<int>{40, 0, 81, 3, 3, 4}); });
    engine.AutoDrawOnLoad(20, "A1", 80, 1);
    engine::setRandomSourceForTests({});
    const auto pieces = engine::splitLimited(gameDraw(12), ',', 0);
    ASSERT_EQ(pieces.size(), 20u);
    EXPECT_EQ(pieces[0], "40");
    EXPECT_EQ(pieces[1], "3");
    EXPECT_EQ(pieces[2], "4");
    EXPECT_EQ(std::set<std::string>(pieces.begin(), pieces.end()).size(), 20u);
    EXPECT_EQ(stateNumber("intBallCount"), 20);
}

TEST_F(EngineTest, AutoDrawSendsAKenoBoardFrameAfterEachBall)
{
    closedGame(12, "", 0);
    clsMain engine;
    engine::setRandomSourceForTests([] { return std::make_unique<ScriptedRand>(std::vector<int>{}); });
    engine.AutoDraw(20, "A1", 80, 1);
    engine::setRandomSourceForTests({});
    EXPECT_EQ(engine::splitLimited(gameDraw(12), ',', 0).size(), 20u);
    const auto texts = boardTexts(41);
    ASSERT_GE(texts.size(), 41u);
    EXPECT_EQ(texts[0], "BD;1;1;1,!");
    EXPECT_EQ(texts[1], "KB;18,27,11,1,0,0,0,0,0,0,0,0,0,0,91,6,0,255,31;~;~!");
}

// Each ball of a random draw is told as soon as it is stored, in its place: the console shows the
// draw as it comes. A draw on load tells only the balls it adds behind the stored ones.
TEST_F(EngineTest, ARandomDrawTellsOfEachBallOnceItIsStored)
{
    const struct {
        const char *name;
        std::vector<int> stored;
        bool onLoad;
    } cases[] = {{"after a close", {}, false}, {"on load", {40, 7}, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        closedGame(12, "", 0);
        clsMain engine;
        draw(engine, c.stored);
        std::vector<std::pair<int, int>> told;
        std::vector<std::string> storedWhenTold;
        engine.onBallRecorded([&](int position, int ball) {
            told.emplace_back(position, ball);
            storedWhenTold.push_back(gameDraw(12));
        });
        engine::setRandomSourceForTests([] { return std::make_unique<ScriptedRand>(std::vector<int>{40, 0, 81, 3, 3, 4}); });
        if (c.onLoad)
            engine.AutoDrawOnLoad(20, "A1", 80, 1);
        else
            engine.AutoDraw(20, "A1", 80, 1);
        engine::setRandomSourceForTests({});
        const auto pieces = engine::splitLimited(gameDraw(12), ',', 0);
        ASSERT_EQ(pieces.size(), 20u);
        ASSERT_EQ(told.size(), 20u - c.stored.size());
        for (std::size_t i = 0; i < told.size(); ++i) {
            const int position = int(c.stored.size() + i + 1);
            EXPECT_EQ(told[i].first, position);
            EXPECT_EQ(std::to_string(told[i].second), pieces[std::size_t(position - 1)]);
            // Stored before it is told: the draw then holds it as its last ball.
            const auto then = engine::splitLimited(storedWhenTold[i], ',', 0);
            ASSERT_GE(then.size(), std::size_t(position)) << storedWhenTold[i];
            EXPECT_EQ(then[std::size_t(position - 1)], pieces[std::size_t(position - 1)]) << storedWhenTold[i];
            EXPECT_TRUE(then.size() == std::size_t(position) || then[std::size_t(position)].empty()) << storedWhenTold[i];
        }
    }
}

// A station's random draw has each ball's log printer made where the station's server is: the
// station program serves none in its own process. Named, the draw needs none here; unnamed, the
// first ball finds none and the draw stops.
TEST_F(EngineTest, AutoDrawMakesItsLogPrinterAtTheStationsServer)
{
    platform::unregisterClass("Inkroll.clsPrint");
    const struct {
        const char *server;
        long game;
        int balls;
    } cases[] = {{"127.0.0.1:1", 12, 20}, {"", 13, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server);
        closedGame(c.game, "", 0);
        clsMain engine;
        engine::setRandomSourceForTests([] { return std::make_unique<ScriptedRand>(std::vector<int>{}); });
        if (c.balls > 0)
            EXPECT_NO_THROW(engine.AutoDraw(20, "A1", 80, 1, c.server));
        else
            EXPECT_THROW(engine.AutoDraw(20, "A1", 80, 1, c.server), platform::ComError);
        engine::setRandomSourceForTests({});
        EXPECT_EQ(stateNumber("intBallCount"), c.balls);
    }
}

} // namespace
} // namespace enginetest
