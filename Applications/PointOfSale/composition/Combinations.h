#pragma once

#include <vector>

namespace composition {

// C(n, k) for every n up to the number of balls and k up to the largest group, so the way engine
// can count a spot count's combinations before it makes them. Anything outside reads 0.
class CombinationsTable {
public:
    CombinationsTable() = default;
    CombinationsTable(int numberOfBalls, int maxNumsInGroup); // BuildCombinationsTable
    double operator()(int n, int k) const;

private:
    int m_rows = 0;
    int m_columns = 0;
    std::vector<double> m_values;
};

// Displayed number of the last game of a ticket that starts at absolute game `firstAbsGame` and runs
// `numberOfGames` games; displayed numbers run 1..gameRange and skip the absolute numbers that are
// multiples of gameRange + 1. Raises ComError 11 "Division by zero" (source "frmWriter.CalcLastGame")
// for a game range of -1.
int CalcLastGame(long firstAbsGame, int numberOfGames, int gameRange);

} // namespace composition
