/*
 * Counts draws in 128-bit integers and turns to floating point only at the end, for the division
 * into a chance and its product with the net payout.
 */
#include "ExpectedReturn.h"

#include <component/ComError.h>

#include <limits>

namespace masterdata {

namespace {

constexpr int kMostSpotsCaught = 20;
constexpr long kInvalidArgument = 5;
constexpr long kOverflow = 6;

[[noreturn]] void overflow()
{
    throw platform::ComError(kOverflow, "", "Overflow");
}

Count multiply(Count a, Count b)
{
    // Tested by division before multiplying, because an unsigned product would wrap silently; b !=
    // 0 keeps the test itself from dividing by zero.
    if (b != 0 && a > std::numeric_limits<Count>::max() / b)
        overflow();
    return a * b;
}

} // namespace

Count Combinations(int a, int b)
{
    if (b < 0 || b > a)
        return 0;
    // C(a, b) equals C(a, a - b), so the smaller side shortens the loop: C(5, 3) runs as C(5, 2),
    // giving 1 * 4 / 1 = 4, then 4 * 5 / 2 = 10.
    if (b > a - b)
        b = a - b;
    // After step i the value is C(a - b + i, i), a whole number, so each division is exact.
    Count value = 1;
    for (int i = 1; i <= b; ++i)
        value = multiply(value, Count(a - b + i)) / Count(i);
    return value;
}

double CalcExpectedReturn(double payout, double baseUOM, int spotsCaught, int spotsPlayed, int ballsDrawn,
                          int totalBalls)
{
    if (ballsDrawn < 1 || totalBalls < ballsDrawn)
        throw platform::ComError(kInvalidArgument, "",
                                 "The location's balls drawn per game and number of balls are not loaded.");
    if (spotsCaught > kMostSpotsCaught)
        return 0;
    const Count ways = multiply(Combinations(ballsDrawn, spotsCaught),
                                Combinations(totalBalls - ballsDrawn, spotsPlayed - spotsCaught));
    const Count draws = Combinations(totalBalls, spotsPlayed);
    // More spots played than balls makes draws 0, which must not reach the division.
    if (ways == 0 || draws == 0)
        return 0;
    const long double chance = static_cast<long double>(ways) / static_cast<long double>(draws);
    return static_cast<double>(static_cast<long double>(payout - baseUOM) * chance);
}

} // namespace masterdata
