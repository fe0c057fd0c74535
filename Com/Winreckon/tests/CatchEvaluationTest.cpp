#include <Winreckon/clsWinreckon.h>
#include <Winreckon/winreckon_p.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using winreckon::clsWinreckon;

// 10, 5, 15, then 1..4, 6..9, 11..14, 16, 80: the twentieth (last) ball is 80.
constexpr const char *kDraw = "10,5,15,1,2,3,4,6,7,8,9,11,12,13,14,16,17,18,19,80";

clsWinreckon withDraw(const std::string &draw = kDraw)
{
    clsWinreckon calc;
    calc.BallsDrawnPerGame = 20;
    calc.loadDraw(draw);
    return calc;
}

TEST(CatchEvaluation, CountsAWayByEveryRuleOfTheGame)
{
    const clsWinreckon calc = withDraw();
    const struct {
        const char *numbers;
        std::int16_t spots;
        int anyOrder, inOrder, byPosition, amongFirst;
        bool lastBall;
    } cases[] = {
        // The order rule ends at the first number not found after the one before it.
        {"3|5|10|15|", 3, 3, 1, 1, 3, false},
        {"3|10|5|15|", 3, 3, 3, 3, 3, false},
        {"3|10|15|5|", 3, 3, 2, 1, 3, false},
        {"4|1|2|3|80|", 4, 4, 4, 0, 1, true},
        {"2|21|80|", 2, 1, 0, 0, 0, true},
        {"2|5|5|", 2, 2, 1, 1, 2, false}, // a number held twice counts twice
        {"1|79|", 1, 0, 0, 0, 0, false},
        {"3|5|10|15|80|", 3, 3, 1, 1, 3, false}, // the last piece keeps the rest and reads as 15
        {"3|10|x5|15", 3, 2, 1, 2, 2, false},   // a piece without leading digits reads as 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.numbers);
        EXPECT_EQ(calc.EvaluateOrderMattersNot(c.numbers, c.spots), c.anyOrder);
        EXPECT_EQ(calc.EvaluateOrderMatters(c.numbers, c.spots), c.inOrder);
        EXPECT_EQ(calc.EvaluateOrderMattersLottery(c.numbers, c.spots), c.byPosition);
        EXPECT_EQ(calc.EvaluateOrderMattersNotLottery(c.numbers, c.spots), c.amongFirst);
        EXPECT_EQ(calc.EvaluateLastBallBonus(c.numbers, c.spots), c.lastBall);
    }
}

TEST(CatchEvaluation, AWayWithFewerNumbersThanItsSpotsIsAFault)
{
    const clsWinreckon calc = withDraw();
    try {
        calc.EvaluateOrderMattersNot("3|5|10", 3);
        FAIL() << "a short way must fail";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.number(), 9);
    }
}

TEST(CatchEvaluation, FindsEveryDrawnBallAndNoOther)
{
    const clsWinreckon calc = withDraw();
    int found = 0;
    for (int ball = 0; ball <= 81; ++ball)
        found += calc.BinarySearch(std::to_string(ball));
    EXPECT_EQ(found, 20);
    EXPECT_EQ(calc.BinarySearch("80"), 1);
    EXPECT_EQ(calc.BinarySearch("20"), 0);
}

TEST(CatchEvaluation, CountsTheBoardRegions)
{
    // 1..10 and 71..80: the two long edges whole.
    const clsWinreckon calc = withDraw("1,2,3,4,5,6,7,8,9,10,71,72,73,74,75,76,77,78,79,80");
    EXPECT_EQ(calc.EvaluateEdge(), 20);
    EXPECT_EQ(calc.EvaluateTop(), 10);
    EXPECT_EQ(calc.EvaluateBottom(), 10);
    EXPECT_EQ(calc.EvaluateLeft(), 10);
    EXPECT_EQ(calc.EvaluateRight(), 10);
    const clsWinreckon sides = withDraw("11,20,21,30,31,40,41,50,51,60,61,70,12,13,14,15,16,17,18,19");
    EXPECT_EQ(sides.EvaluateEdge(), 12);
    EXPECT_EQ(sides.EvaluateLeft(), 10); // 11, 21, ..., 61 and 12..15
}

TEST(CatchEvaluation, SortsTheDrawByValueAndKeepsTheDrawOrder)
{
    const clsWinreckon calc = withDraw();
    EXPECT_EQ(calc.strBallsDrawn.front(), "10");
    EXPECT_EQ(calc.intBallsDrawn[2], 15);
    for (std::size_t i = 1; i < 20; ++i)
        EXPECT_LT(calc.intBallsSorted[i - 1], calc.intBallsSorted[i]);
    EXPECT_EQ(calc.intBallsSorted[20], 0); // the extra element stays 0
    std::vector<std::string> balls{"10", "9", "80", "1"};
    EXPECT_EQ(clsWinreckon::SelectionSort(balls), "1,9,10,80");
    try {
        withDraw("1,2,3");
        FAIL() << "a short draw must fail";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.number(), 9);
    }
}

TEST(CatchEvaluation, FindsTheLastGameAcrossTheSkippedNumber)
{
    const struct {
        std::int32_t first;
        std::int16_t games;
        std::int16_t range;
        std::int32_t last;
    } cases[] = {
        {98, 3, 99, 101}, // 100 is displayed as 0 and never played
        {97, 3, 99, 99},
        {5, 1, 99, 5},
        {999, 2, 999, 1001},
        {1001, 999, 999, 1999},
        {1998, 2, 999, 1999},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "+" + std::to_string(c.games));
        EXPECT_EQ(clsWinreckon::CalcLastGame(c.first, c.games, c.range), c.last);
    }
    EXPECT_THROW(clsWinreckon::CalcLastGame(2147483647, 2, 999), platform::ComError);
}

TEST(CatchEvaluation, RoundsAWinByTheSitesCentRule)
{
    const struct {
        double amount;
        std::int64_t cents;
    } cases[] = {
        {7.125, 713}, {7.375, 739}, {7.1251, 714}, {7.124, 712}, {7.126, 713}, {12.5, 1250},
        // Ties a binary double gets wrong: the text is what counts.
        {7.135, 715}, // 7.1349999... as a double, a tie to 7.14 as text, plus the cent
        {2.675, 269}, // 2.67499999... as a double, a tie to 2.68 as text, plus the cent
        {1.005, 101}, // a tie to 1.00 (even), plus the cent
        {0.1 + 0.2, 30}, // 0.30000000000000004 reads 0.3 with 15 digits
        {10.0 / 3.0, 333},
        {0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(winreckon::detail::winCents(c.amount), c.cents);
    }
}

} // namespace
