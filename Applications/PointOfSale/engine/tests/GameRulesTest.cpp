/*
 * Checks the engine's rule functions on plain values, without a database: game numbering, the text
 * form of a draw, splitting, reading minutes and building the board frame. The draw text links two
 * of them: drawString writes the balls with commas and a 0 for a hole, and kenoBoardFrame reads
 * that form into bits.
 */
#include <engine/GameRules.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

using namespace engine;

TEST(GameRules, NumbersGamesSkippingTheOneThatWouldShowAsZero)
{
    // Range 999 gives a cycle of 1000 numbers, so 1000 would show as 0: 999 is followed by 1001,
    // and 1001 goes back to 999. With range 9 the skipped number is 10. Going back from 1 skips 0
    // and gives -1.
    const struct {
        long game, range, next, previous;
    } cases[] = {
        {5, 999, 6, 4},         {998, 999, 999, 997}, {999, 999, 1001, 998}, {1001, 999, 1002, 999},
        {1002, 999, 1003, 1001}, {1999, 999, 2001, 1998}, {1, 999, 2, -1},    {9, 9, 11, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.game);
        EXPECT_EQ(nextGameNumber(c.game, c.range), c.next);
        EXPECT_EQ(previousGameNumber(c.game, c.range), c.previous);
        EXPECT_NE(displayedNumber(c.next, c.range), 0);
    }
    EXPECT_EQ(displayedNumber(1001, 999), 1);
    EXPECT_THROW(displayedNumber(5, -1), platform::ComError);
}

TEST(GameRules, WritesTheDrawStringWithTrailingCommaAndHoles)
{
    std::vector<int> balls(21, 0);
    for (int i = 0; i < 20; ++i)
        balls[i] = i + 1;
    std::string full;
    for (int i = 1; i <= 20; ++i)
        full += std::to_string(i) + (i < 20 ? "," : "");
    // The second argument is the index of the last place used: 19 writes twenty balls, 2 writes
    // three and -1 none.
    EXPECT_EQ(drawString(balls, 19, 20), full);
    EXPECT_EQ(drawString(balls, 2, 20), "1,2,3,");
    EXPECT_EQ(drawString(balls, -1, 20), "");
    balls[3] = 0; // a ball taken out during an edit
    EXPECT_EQ(drawString(balls, 4, 20), "1,2,3,0,5,");
    balls[19] = 0; // the last place emptied: it is left out and the text ends with ","
    const std::string open = drawString(balls, 19, 20);
    EXPECT_EQ(open.substr(open.size() - 6), "18,19,");
}

TEST(GameRules, SplitsWithTheLastPieceKeepingTheRest)
{
    EXPECT_EQ(splitLimited("7,21,33", ',', 2), (std::vector<std::string>{"7", "21,33"}));
    // A limit of 0 cuts at each comma, so the trailing one yields an empty last piece.
    EXPECT_EQ(splitLimited("7,21,", ',', 0), (std::vector<std::string>{"7", "21", ""}));
    EXPECT_TRUE(splitLimited("", ',', 5).empty());
}

TEST(GameRules, ReadsTheMinuteOfADayOrAStamp)
{
    EXPECT_EQ(minuteOfDay("2026-12-12 10:05:00"), 605);
    EXPECT_EQ(minuteOfDay("02:00"), 120);
    EXPECT_EQ(minuteOfDay("noon"), -1);
}

TEST(GameRules, BuildsTheKenoBoardFrame)
{
    const auto frame = kenoBoardFrame("1,10,80,", 20, 7);
    EXPECT_EQ(frame[0], 18);
    EXPECT_EQ(frame[1], 27);
    EXPECT_EQ(frame[2], 11);
    EXPECT_EQ(frame[3], 1);        // ball 1: bit 0 of the column of numbers ending in 1
    EXPECT_EQ(frame[12], 1 | 128); // balls 10 and 80: bits 0 and 7 of the column ending in 0
    for (int i = 4; i <= 11; ++i)
        EXPECT_EQ(frame[i], 0) << i;
    EXPECT_EQ(frame[16], 0);
    EXPECT_EQ(frame[17], 255);
    EXPECT_EQ(frame[18], 31);

    // Places fill from index 15 downwards and unused ones stay 0: 7 sets only 15, 45 sets 15 and
    // 14.
    const struct {
        long game;
        int at13, at14, at15;
    } digits[] = {{7, 0, 0, 7}, {45, 0, 109, 102}, {123, 79, 91, 6}};
    for (const auto &d : digits) {
        const auto f = kenoBoardFrame("", 20, d.game);
        EXPECT_EQ(f[13], d.at13) << d.game;
        EXPECT_EQ(f[14], d.at14) << d.game;
        EXPECT_EQ(f[15], d.at15) << d.game;
    }

    // A complete draw plots all twenty; a hole of an edit plots nothing.
    std::string full;
    for (int ball = 61; ball <= 80; ++ball)
        full += std::to_string(ball) + (ball < 80 ? "," : "");
    const auto complete = kenoBoardFrame(full, 20, 1);
    int lamps = 0;
    // Balls 61 to 70 set bit 6 and 71 to 80 bit 7 across the ten columns: 10 * 2 = 20.
    for (int i = 3; i <= 12; ++i)
        lamps += __builtin_popcount(complete[i]);
    EXPECT_EQ(lamps, 20);
    EXPECT_EQ(kenoBoardFrame("0,5,", 20, 1)[12], 0);
}
