#pragma once

#include <cstdint>

// The expected return of a pay-table row: its net payout times the chance of its catch in one draw.
// The day-end roll-up and the spot action report total it per table, so it must be exact to the
// last digit a double holds: the binomials are whole numbers in 128 bits, never factorials in
// floating point (which overflow past 170! and lose digits long before).
namespace masterdata {

using Count = unsigned __int128;

// C(a, b), exact; 0 when b < 0 or b > a. Raises ComError 6 "Overflow" when it does not fit.
Count Combinations(int a, int b);

// (payout - baseUOM) x C(d, k) x C(t - d, n - k) / C(t, n) for k of n spots caught with d balls
// drawn of t. Catches above 20 give 0, as do catches no draw can make. Raises ComError 5 when the
// draw is not known (d below 1 or t below d: the location's settings were not loaded) and 6 when a
// binomial does not fit.
double CalcExpectedReturn(double payout, double baseUOM, int spotsCaught, int spotsPlayed, int ballsDrawn,
                          int totalBalls);

} // namespace masterdata
