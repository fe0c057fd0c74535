/*
 * Tests the ball count from single draw strings up to the stored result table. The first test
 * feeds countDraw directly; the fixture's tests insert games into the current and the history
 * table, call count, and in one case write the outcome and read it back. Most draws come from
 * fullDraw, whose starting ball decides which counters a game can raise, so the expected totals
 * can be worked out by hand.
 */
#include <balldraw/BallFrequency.h>

#include <testsupport/TestDatabase.h>

#include <vb/Conversions.h>

#include <gtest/gtest.h>

namespace {

using balldraw::BallCounts;
using balldraw::BallFrequency;

// Balls first, first + 1, ... first + 19 (wrapping past 80).
std::string fullDraw(int first)
{
    std::string s;
    // The remainder wraps at 80: fullDraw(75) gives 75 to 80 and then 1 to 14. Large starts work
    // too, so fullDraw(995) begins at ball 35.
    for (int k = 0; k < 20; ++k)
        s += (k ? "," : "") + std::to_string((first + k - 1) % 80 + 1);
    return s;
}

TEST(BallFrequencyDraws, CountsOnlyFullDrawsOfBallsOneToEighty)
{
    const std::string partial = fullDraw(1).substr(0, fullDraw(1).rfind(',') + 1); // 19 balls and ","
    std::string hole = fullDraw(1);
    // Overwrites the first character, which is the whole first ball because the draw starts with
    // 1.
    hole.replace(0, 1, "0");
    const struct { const char *name; std::string draw; bool counted; } cases[] = {
        {"full", fullDraw(1), true},
        {"full with blanks", " 1, 2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20 ", true},
        {"19 balls and a trailing comma", partial, false},
        {"an edit's hole", hole, false},
        {"ball 81", fullDraw(1).substr(0, fullDraw(1).rfind(',') + 1) + "81", false},
        {"21 balls", fullDraw(1) + ",21", false},
        {"a letter", "x," + fullDraw(2).substr(fullDraw(2).find(',') + 1), false},
        {"empty", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::array<long, 80> counts{};
        EXPECT_EQ(BallFrequency::countDraw(c.draw, counts), c.counted);
        // The refused draws with 81 or with 21 balls contain ball 1, so a counter raised before
        // the refusal would show up here.
        EXPECT_EQ(counts[0], c.counted ? 1 : 0) << "nothing counted from a draw that does not count";
    }
}

class BallFrequencyTest : public ::testing::Test {
protected:
    // Adds one game to the named table. The short game number is the absolute one modulo 1000, so
    // 1000 is stored as 0. The status is used for keno_ball_draw only; the history insert has no
    // such column.
    void draw(const char *table, long absGame, const std::string &balls, const char *status = "C",
              const char *location = "A1")
    {
        if (std::string(table) == "keno_ball_draw")
            db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) "
                    "VALUES (?, ?, ?, ?, ?)",
                    {absGame % 1000, absGame, std::string(location), balls, std::string(status)});
        else
            db.exec("INSERT INTO keno_ball_draw_hist (GameNumber, absGameNumber, GameLocation, BallDrawString) "
                    "VALUES (?, ?, ?, ?)",
                    {absGame % 1000, absGame, std::string(location), balls});
    }

    testsupport::TestDatabase db;
};

TEST_F(BallFrequencyTest, CountsTheLocationsGamesOfTheRangeInBothTables)
{
    draw("keno_ball_draw", 1000, "", "O");               // the open game gives M = 999
    draw("keno_ball_draw", 989, fullDraw(1));            // below the range of N = 10
    for (long game = 990; game <= 994; ++game)
        draw("keno_ball_draw_hist", game, fullDraw(1));  // archived already
    // These games draw balls 21 to 40, the archived ones 1 to 20 and the other location 41 to 60.
    // The groups share no ball, so each counter tells which of them was counted.
    for (long game = 995; game <= 998; ++game)
        draw("keno_ball_draw", game, fullDraw(21));
    draw("keno_ball_draw", 999, fullDraw(1).substr(0, fullDraw(1).rfind(',') + 1)); // not fully drawn
    draw("keno_ball_draw", 5000, fullDraw(41), "O", "B2"); // another location's newer game
    draw("keno_ball_draw", 995, fullDraw(41), "C", "B2");

    // The range starts above 999 - 10 = 989 and holds games 990 to 999. Game 999 lacks a ball and
    // drops out, which leaves five archived and four closed games: 9.
    const auto counts = BallFrequency::count("A1", 10);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->games, 9);
    EXPECT_EQ(counts->counts[0], 5);   // ball 1: the five archived games
    EXPECT_EQ(counts->counts[20], 4);  // ball 21: the four closed ones
    EXPECT_EQ(counts->counts[40], 0);  // ball 41: only the other location drew it
    EXPECT_EQ(counts->counts[79], 0);
}

TEST_F(BallFrequencyTest, FractionalGamesRoundTheRangeHalfToEvenAndAreKeptInRow81)
{
    draw("keno_ball_draw", 1000, "", "O");
    // The start follows the game number: game 997 draws 37 to 56 and game 999 draws 39 to 58. Ball
    // 39 is therefore in each of the five draws, and its count shows how many games lay in the
    // range.
    for (long game = 995; game <= 999; ++game)
        draw("keno_ball_draw", game, fullDraw(static_cast<int>(game)));
    const auto counts = BallFrequency::count("A1", 2.5); // 999 - 2.5 = 996.5, rounded to 996
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->games, 3);

    BallFrequency::writeTable(*counts, 2.5);
    EXPECT_EQ(vb::CDbl(db.scalar("SELECT ball_count FROM keno_ball_frequency WHERE ball_number = 81")), 2.5);
    // Eighty rows for the balls and row 81 for the number of games asked for.
    EXPECT_EQ(vb::CLng(db.scalar("SELECT COUNT(*) FROM keno_ball_frequency")), 81);
    const auto ball = [&](int b) {
        return vb::CLng(db.scalar("SELECT ball_count FROM keno_ball_frequency WHERE ball_number = ?", {b}));
    };
    EXPECT_EQ(ball(39), 3); // in the draws of games 996 to 999; 996 is outside the range
    EXPECT_EQ(ball(80), 0);

    // The row count staying at 81 shows that the old rows were replaced and not added to; ball 39
    // falls from 3 to 0.
    BallFrequency::writeTable(BallCounts{}, 7); // a second run replaces the first
    EXPECT_EQ(vb::CLng(db.scalar("SELECT COUNT(*) FROM keno_ball_frequency")), 81);
    EXPECT_EQ(ball(39), 0);
}

TEST_F(BallFrequencyTest, NoGameOrNoGameInTheRangeCountsNothing)
{
    EXPECT_FALSE(BallFrequency::count("A1", 10)) << "no game at all";
    draw("keno_ball_draw", 1000, "", "O");
    draw("keno_ball_draw", 999, fullDraw(1));
    // The lower bound itself is outside the range: 999 - 0 = 999 leaves no game, and -3 moves the
    // bound up to 1002. Asking for 1 gives 998, so game 999 is counted.
    EXPECT_FALSE(BallFrequency::count("A1", 0));
    EXPECT_FALSE(BallFrequency::count("A1", -3));
    EXPECT_TRUE(BallFrequency::count("A1", 1));
}

// Blanks around the number are accepted and a fraction is kept as typed; text that is no number,
// or none at all, gives an empty optional, which the form answers with its message.
TEST(BallFrequencyGames, TakesOnlyNumbers)
{
    EXPECT_EQ(BallFrequency::gamesAsked(" 10 "), 10);
    EXPECT_EQ(BallFrequency::gamesAsked("2.5"), 2.5);
    EXPECT_FALSE(BallFrequency::gamesAsked("ten"));
    EXPECT_FALSE(BallFrequency::gamesAsked(""));
}

} // namespace
