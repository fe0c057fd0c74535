/*
 * Plays a five-by-five card as a fixed set of lines instead of combining its columns as groups.
 * IsCard checks the shape and number ranges, BuildCardLines picks the numbers of each pattern off
 * the card, and BuildCardGCA writes the matching rows. Those row counts are constants, so they
 * must be changed together with the patterns: five of 4 cells, eight of 5 and one of 8.
 */
#include "ZigboCard.h"

#include <component/ComError.h>

#include <array>
#include <utility>

namespace composition {
namespace {

using Cell = std::pair<int, int>; // (card row 1..5, card column 0..4)

const std::vector<std::vector<Cell>> &patterns()
{
    // No pattern uses the centre cell {3, 2}, which is why the middle row, the middle column and
    // each diagonal have four cells. The last pattern is both diagonals together.
    static const std::vector<std::vector<Cell>> all = {
        {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}},
        {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}},
        {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}},
        {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}},
        {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}},
        {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}},
        {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}},
        {{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}},
        {{1, 0}, {5, 0}, {1, 4}, {5, 4}},
        {{1, 0}, {2, 1}, {4, 3}, {5, 4}},
        {{1, 4}, {2, 3}, {4, 1}, {5, 0}},
        {{3, 0}, {3, 1}, {3, 3}, {3, 4}},
        {{1, 2}, {2, 2}, {4, 2}, {5, 2}},
        {{1, 0}, {2, 1}, {4, 3}, {5, 4}, {1, 4}, {2, 3}, {4, 1}, {5, 0}},
    };
    return all;
}

} // namespace

bool IsCard(const std::vector<Group> &groups)
{
    if (groups.size() != std::size_t(kCardColumns))
        return false;
    for (std::size_t c = 0; c < groups.size(); ++c) {
        if (groups[c].size() != std::size_t(kCardRows))
            return false;
        // The upper bound is exclusive: base plus width is already outside the column.
        for (const int number : groups[c])
            if (number < kCardColumnBase[c] || number >= kCardColumnBase[c] + kCardColumnWidth[c])
                return false;
    }
    return true;
}

void BuildCardLines(const std::vector<Group> &card, ExplodedCombinations &out)
{
    // Sizes are checked before out is cleared, so a card that is too small raises with the earlier
    // combinations still in place.
    if (card.size() < std::size_t(kCardColumns))
        throw platform::ComError(9, "BuildCardLines", "Subscript out of range");
    for (const auto &column : card) {
        if (column.size() < std::size_t(kCardRows))
            throw platform::ComError(9, "BuildCardLines", "Subscript out of range");
    }
    // A card replaces whatever combinations an earlier way ticket left.
    out.clear(8);
    out.reserve(kCardPatterns);
    std::vector<std::uint8_t> numbers;
    for (const auto &pattern : patterns()) {
        numbers.clear();
        // Pattern rows count from 1 and columns from 0, so {5, 4} reads card[4][4].
        for (const auto &[row, column] : pattern)
            numbers.push_back(std::uint8_t(card[std::size_t(column)][std::size_t(row - 1)]));
        out.append(numbers);
    }
}

void BuildCardGCA(std::vector<GcaRow> &rows, int maxNumsInGroup)
{
    if (maxNumsInGroup < 1)
        return;
    // The 8-spot line is written to index 7, so fewer than eight rows cannot hold a card.
    if (maxNumsInGroup < 8 || int(rows.size()) < maxNumsInGroup)
        throw platform::ComError(9, "BuildCardGCA", "Subscript out of range");
    for (int i = 0; i < maxNumsInGroup; ++i) {
        GcaRow &row = rows[std::size_t(i)];
        row.rowName = "ZIGBO";
        row.wagerType = "BI";
        // Index 3 is the 4-spot row. The card costs 5 * 0.10 + 8 * 0.05 + 1 * 0.10 = 1.00, and
        // manualPrice marks these prices as set by hand, so Build_GCA would not put its way price
        // over them.
        switch (i) {
        case 3: row.ways = 5; row.pricePerWay = 0.10; row.manualPrice = 1; break;
        case 4: row.ways = 8; row.pricePerWay = 0.05; row.manualPrice = 1; break;
        case 7: row.ways = 1; row.pricePerWay = 0.10; row.manualPrice = 1; break;
        default: row.ways = 0; break;
        }
    }
}

} // namespace composition
