/*
 * Checks the odds behind an expected return: the chance of a catch, from exact binomials, times
 * the net of payout less base unit. Known values come first, then sums over whole tables, then
 * catches that no draw can make, and last the inputs that raise an error. Impossible catches yield
 * zero while an unusable draw throws, and callers depend on that difference.
 */
#include <masterdata/ExpectedReturn.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

namespace {

using masterdata::CalcExpectedReturn;
using masterdata::Combinations;
using masterdata::Count;

constexpr int kDrawn = 20;
constexpr int kBalls = 80;

TEST(ExpectedReturn, OneSpotPaysTheWorkedExample)
{
    // A single spot is hit with chance 20/80, so a payout of 3 for 1 gives (3 - 1) * 0.25 = 0.5;
    // the miss gives (0 - 1) * 60/80 = -0.75.
    EXPECT_DOUBLE_EQ(CalcExpectedReturn(3, 1, 1, 1, kDrawn, kBalls), 0.5);
    EXPECT_DOUBLE_EQ(CalcExpectedReturn(0, 1, 0, 1, kDrawn, kBalls), -0.75);
}

TEST(ExpectedReturn, CatchesOfEveryTableShareTheDrawsExactly)
{
    for (int spots = 1; spots <= 20; ++spots) {
        SCOPED_TRACE(spots);
        // Each catch picks its hits from the 20 drawn balls and its misses from the other 60;
        // summed over the catches, that must equal the plain count of ways to mark the spots.
        Count ways = 0;
        for (int caught = 0; caught <= spots; ++caught)
            ways += Combinations(kDrawn, caught) * Combinations(kBalls - kDrawn, spots - caught);
        EXPECT_TRUE(ways == Combinations(kBalls, spots));
    }
    EXPECT_TRUE(Combinations(kDrawn, 10) * Combinations(kBalls - kDrawn, 0) == Count(184756));
    EXPECT_TRUE(Combinations(kBalls, 10) == Count(1646492110120ULL));
    EXPECT_DOUBLE_EQ(CalcExpectedReturn(2, 1, 10, 10, kDrawn, kBalls), 184756.0 / 1646492110120.0);
}

TEST(ExpectedReturn, CatchesNoDrawCanMakeReturnNothing)
{
    // 21 of 40 fails because 20 balls are drawn, 9 and 13 of 8 because they exceed the spots
    // marked, the rest because they are negative. The large payout of 1000 would expose even a
    // tiny chance.
    const struct {
        int caught, played;
    } cases[] = {{21, 40}, {-1, 8}, {9, 8}, {13, 8}, {-5, 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.caught) + " of " + std::to_string(c.played));
        EXPECT_EQ(CalcExpectedReturn(1000, 1, c.caught, c.played, kDrawn, kBalls), 0.0);
    }
    EXPECT_TRUE(Combinations(5, -1) == 0 && Combinations(5, 6) == 0 && Combinations(-3, 2) == 0);
}

TEST(ExpectedReturn, FortySpotTableComputesAndTooLargeABinomialOverflows)
{
    // A base unit of 0 makes the net 1, so the result is the bare chance of catching 20 of 40,
    // roughly 4e-8.
    const double top = CalcExpectedReturn(1, 0, 20, 40, kDrawn, kBalls);
    EXPECT_GT(top, 0.0);
    EXPECT_LT(top, 1e-6);
    double total = 0;
    for (int caught = 0; caught <= 20; ++caught)
        total += CalcExpectedReturn(2, 1, caught, 40, kDrawn, kBalls);
    EXPECT_NEAR(total, 1.0, 1e-12);   // every catch paying one net: the chances sum to 1

    try {
        Combinations(30000, 15000);
        FAIL() << "no overflow raised";
    } catch (const platform::ComError &error) {
        // Number 6 is Visual Basic's Overflow error.
        EXPECT_EQ(error.number(), 6);
    }
}

TEST(ExpectedReturn, RefusesADrawThatWasNotLoaded)
{
    const struct {
        int drawn, balls;
    } cases[] = {{0, 80}, {-1, 80}, {20, 0}, {20, 19}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.drawn) + " of " + std::to_string(c.balls));
        EXPECT_THROW(CalcExpectedReturn(3, 1, 1, 1, c.drawn, c.balls), platform::ComError);
    }
}

} // namespace
