/*
 * Checks the arithmetic under the ticket: binomial lookup, the last game number of a run, and
 * unbiased random draws. The draw tests use a scripted source where exact values matter and the
 * operating system's source for a check of range and coverage.
 */
#include <composition/Combinations.h>
#include <composition/RandomSource.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

#include <deque>

namespace composition {
namespace {

TEST(CombinationsTable, HoldsBinomialsUpToTheLargestGroupAndZeroBeyond)
{
    const CombinationsTable table(80, 15);
    const struct { int n, k; double expected; } cases[] = {
        {80, 0, 1}, {80, 1, 80}, {80, 2, 3160}, {15, 15, 1}, {14, 15, 0},
        {80, 15, 6635869816740560.0}, {80, 16, 0}, {81, 1, 0}, {0, 0, 1}, {10, 5, 252},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "C(" << c.n << "," << c.k << ")");
        // Exact comparison of doubles works here because even C(80,15), about 6.6e15, is below
        // 2^53. The zeros cover k above n, k above the table's 15 and n above its 80.
        EXPECT_EQ(table(c.n, c.k), c.expected);
    }
}

TEST(CalcLastGame, SkipsTheDisplayedZeroWhenARunWraps)
{
    const struct { long first; int games; int expected; } cases[] = {
        {5001, 3, 3},   // no wrap
        {5998, 3, 1},   // 998, 999, 1
        {5998, 2, 999}, // ends on the last displayed number
        {5999, 1, 999}, // one game on the last number
        {5005, 1, 5},
        {6001, 999, 999},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(CalcLastGame(c.first, c.games, 999), c.expected);
    }
}

TEST(CalcLastGame, RaisesDivisionByZeroForAGameRangeOfMinusOne)
{
    try {
        CalcLastGame(5, 1, -1);
        FAIL();
    } catch (const platform::ComError &error) {
        // 11 is Visual Basic's number for division by zero.
        EXPECT_EQ(error.number(), 11);
        EXPECT_EQ(error.source(), "frmWriter.CalcLastGame");
    }
}

class Script : public RandomSource {
public:
    std::deque<std::uint32_t> values;
    std::uint32_t next32() override
    {
        // front() on an empty deque is undefined, so a test has to script as many values as it
        // will draw.
        const auto v = values.front();
        values.pop_front();
        return v;
    }
};

TEST(UniformBelow, DrawsAgainInsteadOfFavouringLowNumbers)
{
    // 2^32 = 53687091 * 80 + 16: the top 16 values would make 0..15 more likely, so they are
    // refused and the next value is used.
    Script script;
    script.values = {0xFFFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFEFu, 7};
    // 0xFFFFFFF0 is 53687091 * 80, the first value refused; one less is accepted and leaves 79.
    EXPECT_EQ(uniformBelow(script, 80), int(0xFFFFFFEFu % 80)); // the largest value accepted
    EXPECT_EQ(uniformBelow(script, 80), 7);
    EXPECT_TRUE(script.values.empty());
}

TEST(OsRandomSource, CoversTheWholeRange)
{
    OsRandomSource source;
    bool seen[20] = {};
    // With 2000 even draws the chance of missing one of 20 values is 0.95^2000, far below one in
    // 10^40, so the test does not fail by luck.
    for (int i = 0; i < 2000; ++i) {
        const int value = uniformBelow(source, 20);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 20);
        seen[value] = true;
    }
    for (const bool s : seen)
        EXPECT_TRUE(s);
}

} // namespace
} // namespace composition
