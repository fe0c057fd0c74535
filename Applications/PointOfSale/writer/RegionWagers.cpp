/*
 * Holds the fixed table of region wagers and works out which of the 80 board numbers lie in a
 * region. A table row's specialType is the key regionNumbers takes, so the two must use the same
 * letters.
 */
#include "RegionWagers.h"

namespace writer {

const std::array<RegionWager, 7> &regionWagers()
{
    // Built once and kept for the program's life, so the returned reference stays valid.
    static const std::array<RegionWager, 7> wagers = {{
        {"B&ottom", "SB", "BOTTOM S", "B", "", true},
        {"&Top", "ST", "TOP S", "T", "", true},
        {"Left", "SL", "LEFT S", "L", "", true},
        {"Right", "SR", "RIGHT S", "R", "", true},
        {"&Edge", "SE", "EDGE S", "E", "", true},
        {"DTop", "DT", "TOP D", "T", "D", false},
        {"DBottom", "PB", "BOTTOM P", "B", "P", false},
    }};
    return wagers;
}

std::vector<int> regionNumbers(const std::string &specialType)
{
    std::vector<int> numbers;
    for (int n = 1; n <= 80; ++n) {
        const int column = (n - 1) % 10; // 0 to 9, left to right
        const int row = (n - 1) / 10;    // 0 to 7, top to bottom
        // 47 has column 6 and row 4, so it is in "B" and "R". The edge counts 10 + 10 + 6 + 6 = 32
        // numbers. An unknown letter gives an empty list.
        const bool in = specialType == "B"   ? n > 40
                        : specialType == "T" ? n <= 40
                        : specialType == "L" ? column < 5
                        : specialType == "R" ? column >= 5
                        : specialType == "E" ? row == 0 || row == 7 || column == 0 || column == 9
                                             : false;
        if (in)
            numbers.push_back(n);
    }
    return numbers;
}

} // namespace writer
