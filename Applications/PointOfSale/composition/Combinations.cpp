/*
 * Fills a Pascal's triangle once so that later lookups are plain reads, and works out a ticket's
 * last displayed game by modular arithmetic.
 */
#include "Combinations.h"

#include <component/ComError.h>

namespace composition {

CombinationsTable::CombinationsTable(int numberOfBalls, int maxNumsInGroup)
    : m_rows(numberOfBalls + 2)
    , m_columns(maxNumsInGroup + 2)
    , m_values(std::size_t(m_rows) * std::size_t(m_columns), 0.0)
{
    auto at = [this](int n, int k) -> double & { return m_values[std::size_t(n) * m_columns + k]; };
    for (int n = 0; n <= numberOfBalls; ++n)
        at(n, 0) = 1;
    for (int n = 1; n <= numberOfBalls; ++n) {
        for (int k = 1; k <= maxNumsInGroup; ++k) {
            const double above = at(n - 1, k - 1) + at(n - 1, k);
            // A zero sum means k has passed n; the rest of the row is already 0.
            if (above <= 0)
                break;
            at(n, k) = above;
        }
    }
}

double CombinationsTable::operator()(int n, int k) const
{
    if (n < 0 || k < 0 || n >= m_rows || k >= m_columns)
        return 0;
    return m_values[std::size_t(n) * m_columns + k];
}

int CalcLastGame(long firstAbsGame, int numberOfGames, int gameRange)
{
    const long long modulus = static_cast<long long>(gameRange) + 1;
    if (modulus == 0)
        throw platform::ComError(11, "frmWriter.CalcLastGame", "Division by zero");
    const long long first = firstAbsGame % modulus;
    const long long end = (static_cast<long long>(firstAbsGame) + numberOfGames) % modulus;
    // No skipped multiple was crossed, so the last game is one before the end.
    if (first <= end)
        return int(end - 1);
    if (end == 0)
        return gameRange;
    // The skipped number cancels the minus one. With range 10, three games from 9 show 9, 10, 1:
    // end is 12 % 11 = 1.
    return int(end);
}

} // namespace composition
