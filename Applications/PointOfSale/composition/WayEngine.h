#pragma once

#include "Combinations.h"
#include "TicketArrays.h"
#include "WagerTables.h"

#include <array>
#include <string>
#include <vector>

namespace composition {

// The location's limits the composition works within (its game configuration row).
struct CompositionConfig {
    int numberOfBalls = 80;
    int ballsDrawnPerGame = 20;
    int maxNumsInGroup = 15; // the largest spot count of a way, and the number of way rows
    int maxWager = 0;        // whole currency units: the explosion limit and the legal limit of a sale
    double minWaysFifty = 0; // total ways from which a way costs .50, .25 and .10
    double minWaysQuarter = 0;
    double minWaysDime = 0;
    int gameRange = 999;
};

// A wager type a writer works with by default: the station's own, or one chosen for this ticket.
struct DefaultWager {
    std::string type;
    double baseUOM = 0;
    std::string description;
};

using Group = std::vector<int>;

// Every combination of the closed groups: k = 1, 2, ... groups in lexicographic order of their
// indexes, a spot count only when it has no more combinations than maxWager / 0.1, and a
// combination only when its numbers fit in a way (maxNumsInGroup).
void ExplodeGroups(const std::vector<Group> &groups, const CombinationsTable &combinations,
                   const CompositionConfig &config, ExplodedCombinations &out);

// Ways, prices and wager types of the rows from the combinations; returns the ways counted.
// A row is priced only when its own wager type (the default unless chosen by hand) has a pay table
// for its spot count.
double Build_GCA(std::vector<GcaRow> &rows, const ExplodedCombinations &exploded, const WagerTables &tables,
                 const DefaultWager &current, const CompositionConfig &config, int largestGroupSize);

// The price of the ticket for one game: ways x price per way over the rows in use.
double GetTotalWagerAmount(const std::vector<GcaRow> &rows, int maxNumsInGroup);

// What the groups control shows: row n (0 to 14) is spot count n + 1. Sizes in twips, as the
// station's forms have always been laid out; the view scales them.
struct GroupsControlLayout {
    static constexpr int kRows = 15;
    struct Row {
        bool visible = false;
        bool enabled = false;
        bool priceEnabled = false; // no price may be typed for a row without a pay table
        bool hasPayTable = false;  // yellow buttons; white without one
        int topTwips = 0;
        int heightTwips = 480;
        std::string wayCaption;   // " 6  3s": ways and spot count, each with a sign position
        std::string priceCaption; // "$1.00"
        std::string typeCaption;  // the row name
    };
    std::array<Row, kRows> rows;
    int formHeightTwips = 0;
    bool shown = false; // hidden while a group of more than 15 numbers is on the ticket
};

// DisplayGCA without the widgets: the largest grouping (highest spot count with ways) and the layout.
GroupsControlLayout layoutGroupsControl(const std::vector<GcaRow> &rows, const WagerTables &tables,
                                        int maxNumsInGroup, int largestGroupSize, int &largestGrouping);

} // namespace composition
