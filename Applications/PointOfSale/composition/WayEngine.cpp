/*
 * Turns closed groups into ways, counts and prices them by spot count, and works out what the
 * groups control shows. ExplodeGroups makes the combinations, Build_GCA counts them into rows
 * where index i stands for i + 1 spots, and the total and the layout then read those rows. No
 * state is kept between calls: results go into the caller's containers, and the manual flags in
 * the rows decide what a rebuild leaves alone.
 */
#include "WayEngine.h"

#include <vb/Conversions.h>

#include <algorithm>

namespace composition {

void ExplodeGroups(const std::vector<Group> &groups, const CombinationsTable &combinations,
                   const CompositionConfig &config, ExplodedCombinations &out)
{
    out.clear(config.maxNumsInGroup);
    const int n = int(groups.size());
    if (n == 0)
        return;
    // The number of ways maxWager pays for at 0.10 each. A maxWager of 500 gives 5000, so with 20
    // groups k = 4 (4845 ways) is made and k = 5 (15504) is skipped.
    const double waysLimit = double(config.maxWager) / 0.1;
    std::vector<int> chosen;
    std::vector<std::uint8_t> numbers;
    numbers.reserve(std::size_t(std::max(config.maxNumsInGroup, 1)));
    for (int k = 1; k <= n && k <= config.maxNumsInGroup; ++k) {
        const double ways = combinations(n, k);
        // The loop goes on to the next k instead of ending, because the number of combinations
        // falls again as k nears n.
        if (!(ways <= waysLimit))
            continue; // too many ways of this spot count to be worth making
        out.reserve(std::size_t(out.count()) + std::size_t(ways));
        chosen.resize(std::size_t(k));
        for (int i = 0; i < k; ++i)
            chosen[std::size_t(i)] = i;
        while (true) {
            int total = 0;
            for (const int g : chosen)
                total += int(groups[std::size_t(g)].size());
            // Groups join a way whole, so their sizes add up: with a limit of 15, groups of 8 and
            // 9 numbers are never combined, though each alone is a way.
            if (total <= config.maxNumsInGroup) {
                numbers.clear();
                for (const int g : chosen) {
                    for (const int number : groups[std::size_t(g)])
                        numbers.push_back(std::uint8_t(number));
                }
                out.append(numbers);
            }
            // Next k-subset in lexicographic order.
            int i = k - 1;
            // Position i has reached its last value at n - k + i. With n = 4 and k = 2, {0, 3} is
            // full only at the end, so position 0 moves on and the next subset is {1, 2}. {2, 3}
            // is full throughout, i becomes -1 and this k is done.
            while (i >= 0 && chosen[std::size_t(i)] == n - k + i)
                --i;
            if (i < 0)
                break;
            ++chosen[std::size_t(i)];
            for (int j = i + 1; j < k; ++j)
                chosen[std::size_t(j)] = chosen[std::size_t(j - 1)] + 1;
        }
    }
}

// Runs in passes because the price step depends on the ways of the whole ticket: rows are first
// counted and marked as priced or not, and only then does the common way price replace the
// provisional one.
double Build_GCA(std::vector<GcaRow> &rows, const ExplodedCombinations &exploded, const WagerTables &tables,
                 const DefaultWager &current, const CompositionConfig &config, int largestGroupSize)
{
    const int used = std::min<int>(config.maxNumsInGroup, int(rows.size()));
    // Rows carry over from the previous build, so their counts must start again from 0.
    for (int i = 0; i < used; ++i)
        rows[std::size_t(i)].ways = 0;
    for (int c = 0; c < exploded.count(); ++c) {
        const int row = exploded.spots(c) - 1;
        if (row >= 0 && row < used)
            rows[std::size_t(row)].ways += 1;
    }

    double waysTotal = 0;
    for (int i = 0; i < used; ++i) {
        GcaRow &row = rows[std::size_t(i)];
        const std::string &ownType = row.manualType ? row.wagerType : current.type;
        const bool payTable = tables.hasPayTable(ownType, i + 1);
        // The flag, not the price, marks a choice made by hand, so a row set to 0 by hand stays at
        // 0. Without a pay table even a hand price is dropped to 0.
        if (row.manualPrice == 0)
            row.pricePerWay = payTable ? current.baseUOM : 0;
        else if (!payTable)
            row.pricePerWay = 0;
        if (payTable)
            waysTotal += row.ways;
        if (row.manualType == 0) {
            row.wagerType = current.type;
            row.rowName = current.description;
        }
    }

    // The more ways a ticket plays, the less each way costs.
    double wayPrice = 0.1;
    // The limits are tested in ascending order and each belongs to the cheaper step. With limits
    // of 20, 50 and 100, 19 ways cost baseUOM each, 20 cost 0.50, 50 cost 0.25 and 100 cost 0.10.
    if (waysTotal < config.minWaysFifty)
        wayPrice = current.baseUOM;
    else if (waysTotal < config.minWaysQuarter)
        wayPrice = 0.5;
    else if (waysTotal < config.minWaysDime)
        wayPrice = 0.25;
    for (int i = 0; i < used; ++i) {
        GcaRow &row = rows[std::size_t(i)];
        // A row at 0 for want of a pay table must not gain a price here, and a hand price is not
        // touched.
        if (row.pricePerWay > 0 && row.manualPrice == 0)
            row.pricePerWay = wayPrice;
    }

    // Ways of 16 spots and more are played only on a ticket with a group of 15 numbers or more.
    if (largestGroupSize < 15) {
        // Index 15 is the 16-spot row, so nothing happens here while 15 rows or fewer are in use.
        for (int i = 15; i < used; ++i) {
            GcaRow &row = rows[std::size_t(i)];
            row.pricePerWay = 0;
            row.wagerType.clear();
            row.ways = 0;
        }
    }
    return waysTotal;
}

double GetTotalWagerAmount(const std::vector<GcaRow> &rows, int maxNumsInGroup)
{
    double total = 0;
    for (int i = 0; i < maxNumsInGroup && i < int(rows.size()); ++i)
        total += rows[std::size_t(i)].ways * rows[std::size_t(i)].pricePerWay;
    return total;
}

GroupsControlLayout layoutGroupsControl(const std::vector<GcaRow> &rows, const WagerTables &tables,
                                        int maxNumsInGroup, int largestGroupSize, int &largestGrouping)
{
    largestGrouping = 0;
    for (int i = 0; i < maxNumsInGroup && i < int(rows.size()); ++i) {
        if (rows[std::size_t(i)].ways > 0)
            largestGrouping = i + 1;
    }

    GroupsControlLayout layout;
    layout.formHeightTwips = largestGrouping * 495;
    int shownSoFar = 0;
    for (int i = 0; i < GroupsControlLayout::kRows; ++i) {
        auto &out = layout.rows[std::size_t(i)];
        if (i >= largestGrouping || i >= int(rows.size()))
            continue;
        const GcaRow &row = rows[std::size_t(i)];
        if (row.ways <= 0)
            continue; // a spot count the ticket does not play takes no place
        out.visible = true;
        out.enabled = true;
        // Rows close up over unplayed spot counts: with ways on 2 and 5 spots only, their tops are
        // 0 and 480.
        out.topTwips = shownSoFar * 480;
        ++shownSoFar;
        out.wayCaption = vb::Str(row.ways) + " " + vb::Str(static_cast<long long>(i + 1)) + "s";
        out.priceCaption = vb::FormatCurrency(row.pricePerWay);
        out.typeCaption = vb::Trim(row.rowName);
        out.hasPayTable = tables.hasPayTableForDescription(out.typeCaption, i + 1);
        out.priceEnabled = out.hasPayTable;
    }
    if (largestGrouping > 12) {
        // Thirteen rows and more only fit the screen packed tighter.
        const int height = largestGrouping == 13 ? 460 : largestGrouping == 14 ? 430 : largestGrouping == 15 ? 400 : 495;
        // Tops now follow the row index and replace the closed-up ones, so 14 rows take 14 * 430 =
        // 6020 twips. The bound keeps a grouping above 15 inside the array.
        for (int i = 0; i < std::min(largestGrouping, GroupsControlLayout::kRows); ++i) {
            layout.rows[std::size_t(i)].heightTwips = height;
            layout.rows[std::size_t(i)].topTwips = i * height;
        }
        layout.formHeightTwips = largestGrouping * height;
    }
    layout.shown = largestGroupSize <= 15;
    return layout;
}

} // namespace composition
