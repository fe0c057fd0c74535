/*
 * Checks how groups of numbers on a ticket become ways, prices and a screen layout. Groups are
 * exploded into combinations, Build_GCA counts these into rows by spot count and prices them, and
 * DisplayGCA lays out the rows and totals the ticket. Row i stands for i + 1 spots throughout.
 * Tests that change a row or ticket field directly call Build_GCA or DisplayGCA again before they
 * look at the result.
 */
#include "CompositionFixture.h"

#include <composition/WayEngine.h>

#include <gtest/gtest.h>

#include <sstream>

namespace composition {
namespace {

using test::Fixture;

// Gives one combination as text, such as "3: 5 6 7". The cast to int matters for byte-sized
// numbers, which a stream would print as characters.
std::string combinationText(const ExplodedCombinations &exploded, int c)
{
    std::ostringstream out;
    out << exploded.spots(c) << ":";
    for (const auto n : exploded.numbers(c))
        out << ' ' << int(n);
    return out.str();
}

TEST(ExplodeGroups, ThreeGroupsGiveEveryCombinationInOrder)
{
    Fixture f;
    f.group({1, 2});
    f.group({3, 4});
    f.group({5, 6, 7});
    const auto &exploded = f.ticket.exploded();
    // Single groups come first, then pairs, then all three together: 2 * 2 * 2 - 1 = 7
    // combinations.
    const std::vector<std::string> expected = {
        "2: 1 2", "2: 3 4", "3: 5 6 7", "4: 1 2 3 4", "5: 1 2 5 6 7", "5: 3 4 5 6 7", "7: 1 2 3 4 5 6 7"};
    ASSERT_EQ(exploded.count(), 7);
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(combinationText(exploded, c), expected[std::size_t(c)]);
    // Two ways of 2 spots, one of 3, one of 4, two of 5, none of 6 and one of 7.
    const double ways[] = {0, 2, 1, 1, 2, 0, 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(f.ticket.gca()[std::size_t(i)].ways, ways[i]) << "row " << i;
    EXPECT_EQ(f.ticket.largestGrouping(), 7);
}

TEST(ExplodeGroups, MakesOnlySpotCountsWithinTheWagerLimitAndTheLargestWay)
{
    // Ten one-number groups: C(10, k) = 10, 45, 120, 210, 252, 210, 120, 45, 10, 1.
    const struct { int maxWager; std::vector<int> perSpots; } cases[] = {
        {10, {0, 10, 45, 0, 0, 0, 0, 0, 45, 10, 1}},     // at most 100 ways of a spot count
        {12, {0, 10, 45, 120, 0, 0, 0, 120, 45, 10, 1}}, // exactly 120 ways are still made
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.maxWager);
        auto config = test::testConfig();
        config.maxWager = c.maxWager;
        config.maxNumsInGroup = 10;
        Fixture f(config);
        for (int n = 1; n <= 10; ++n)
            f.ticket.cmdNums_Click(n - 1);
        // No group was closed before this, so each of the ten clicked numbers becomes a group of
        // its own.
        f.ticket.cmdAllWays_Click();
        const auto &exploded = f.ticket.exploded();
        // Eleven slots let the spot count be the index; slot 0 stays 0. A spot count over the
        // limit is dropped whole, not cut short: with maxWager 10 the 120 ways of 3 spots leave 0,
        // not 100.
        std::vector<int> perSpots(11, 0);
        for (int column = 0; column < exploded.count(); ++column)
            ++perSpots[std::size_t(exploded.spots(column))];
        EXPECT_EQ(perSpots, c.perSpots);
    }

    // A combination with more numbers than a way may hold is left out, its siblings stay.
    Fixture g;
    g.group({1, 2, 3, 4, 5, 6, 7, 8});
    g.group({9, 10, 11, 12, 13, 14, 15, 16});
    g.group({17});
    std::vector<std::string> kept;
    for (int c = 0; c < g.ticket.exploded().count(); ++c)
        kept.push_back(std::to_string(g.ticket.exploded().spots(c)));
    // The three groups come first, then the pairs: 8 + 8 is dropped and 8 + 1 is kept twice. All
    // three together make 17 and are dropped too.
    EXPECT_EQ(kept, (std::vector<std::string>{"8", "8", "1", "9", "9"})); // 16 and 17 spots are out
}

TEST(Build_GCA, WayPriceFallsWithTheTotalNumberOfWays)
{
    const auto config = test::testConfig(); // tiers at 10, 50 and 100 ways; default 1.00 a way
    const struct { int ways; double price; } cases[] = {
        {9, 1}, {10, 0.5}, {49, 0.5}, {50, 0.25}, {99, 0.25}, {100, 0.1}};
    // Each tier starts at its own number: 9 ways still cost 1.00 each, while 10 already cost 0.50.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ways);
        ExplodedCombinations exploded;
        exploded.clear(config.maxNumsInGroup);
        const std::uint8_t pair[] = {1, 2};
        // The same pair is appended again and again, and each copy counts as a way.
        for (int w = 0; w < c.ways; ++w)
            exploded.append(pair);
        std::vector<GcaRow> rows(16);
        rows[4].manualPrice = 1; // a price set by hand stays
        rows[4].pricePerWay = 2;
        EXPECT_EQ(Build_GCA(rows, exploded, test::testTables(), test::regular(), config, 2), c.ways);
        EXPECT_EQ(rows[1].pricePerWay, c.price);
        EXPECT_EQ(rows[0].pricePerWay, c.price); // a priced row without ways alike
        EXPECT_EQ(rows[4].pricePerWay, 2);
    }
}

TEST(Build_GCA, HandSetPriceIsKeptButOnlyWhereTheRowsTypeHasAPayTable)
{
    Fixture f;
    f.group({1, 2, 3, 4});
    f.ticket.beginRowPriceEntry(3);
    f.ticket.setRowPrice(3, 3.0);
    f.ticket.Build_GCA();
    EXPECT_EQ(f.ticket.gca()[3].pricePerWay, 3.0);

    // A hand-chosen type is priced by its own pay table, not the default's.
    f.ticket.gca()[3].wagerType = "NP";
    // Marks the type as chosen by hand. NP has no 4-spot pay table, so the price becomes 0
    // although 3.00 was entered by hand before.
    f.ticket.gca()[3].manualType = 1;
    f.ticket.Build_GCA();
    EXPECT_EQ(f.ticket.gca()[3].pricePerWay, 0);

    WagerTables noFourSpot = test::testTables();
    // Only the 4-spot pair of RG goes. The way is still counted, but at price 0 it adds nothing to
    // the total.
    std::erase_if(noFourSpot.info, [](const WagerInfo &i) { return i.code == "RG" && i.spots == 4; });
    Fixture g(test::testConfig(), noFourSpot);
    g.group({1, 2, 3, 4});
    EXPECT_EQ(g.ticket.gca()[3].pricePerWay, 0);
    EXPECT_EQ(g.ticket.gca()[3].ways, 1);
    EXPECT_EQ(g.ticket.GetTotalWagerAmount(), 0);
}

TEST(Build_GCA, WaysOfSixteenSpotsAndMoreNeedAGroupOfFifteen)
{
    auto config = test::testConfig();
    config.maxNumsInGroup = 20;
    WagerTables tables = test::testTables();
    // With pay tables for 16 to 20 spots, a missing one cannot be why the way is left out.
    for (int spots = 16; spots <= 20; ++spots)
        tables.info.push_back({"RG", spots, "Regular", "N"});
    // Both tickets hold 16 numbers, split 14 + 2 and 15 + 1, so only the size of the largest group
    // differs.
    const struct { int largest; double sixteenSpotWays; } cases[] = {{14, 0}, {15, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.largest);
        Fixture f(config, tables);
        std::vector<int> big;
        for (int n = 1; n <= c.largest; ++n)
            f.ticket.cmdNums_Click(n - 1);
        f.ticket.cmdGroup_Click();
        // These clicks start at index 41, clear of the first group, so no number is clicked twice.
        for (int n = 1; n <= 16 - c.largest; ++n)
            f.ticket.cmdNums_Click(40 + n);
        f.ticket.cmdGroup_Click();
        EXPECT_EQ(f.ticket.gca()[15].ways, c.sixteenSpotWays);
        EXPECT_EQ(f.ticket.gca()[15].wagerType, c.sixteenSpotWays > 0 ? "RG" : "");
    }
}

TEST(DisplayGCA, LaysOutOnlyThePlayedRowsWithCaptionsAndPayTableColours)
{
    Fixture f;
    f.group({1, 2});
    f.group({3, 4, 5});
    f.ticket.gca()[1].rowName = "No Pays"; // its own name has no 2-spot pay table
    f.ticket.DisplayGCA();
    const auto &layout = f.ticket.groupsControl();
    EXPECT_EQ(f.ticket.largestGrouping(), 5);
    // The height follows the largest grouping, 5, not the three visible rows, which are stacked
    // 480 apart without gaps for the hidden ones.
    EXPECT_EQ(layout.formHeightTwips, 5 * 495);
    EXPECT_TRUE(layout.shown);
    const struct { int row; bool visible; int top; const char *way; bool pay; } cases[] = {
        {0, false, 0, "", false}, {1, true, 0, " 1  2s", false}, {2, true, 480, " 1  3s", true},
        {3, false, 0, "", false}, {4, true, 960, " 1  5s", true}, {5, false, 0, "", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        const auto &row = layout.rows[std::size_t(c.row)];
        EXPECT_EQ(row.visible, c.visible);
        EXPECT_EQ(row.topTwips, c.top);
        EXPECT_EQ(row.wayCaption, c.way);
        EXPECT_EQ(row.hasPayTable, c.pay);
        EXPECT_EQ(row.priceEnabled, c.pay);
    }
    EXPECT_EQ(layout.rows[2].priceCaption, "$1.00");
    EXPECT_EQ(layout.rows[2].typeCaption, "Regular");
}

TEST(DisplayGCA, PacksThirteenRowsAndMoreTighter)
{
    const struct { int spots; int height; } cases[] = {{12, 480}, {13, 460}, {14, 430}, {15, 400}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.spots);
        Fixture f;
        for (int n = 1; n <= c.spots; ++n)
            f.ticket.cmdNums_Click(n - 1);
        f.ticket.cmdGroup_Click();
        const auto &layout = f.ticket.groupsControl();
        EXPECT_EQ(layout.formHeightTwips, c.spots * (c.spots > 12 ? c.height : 495));
        // Up to 12 spots the only played row moves to the top. From 13 on it keeps its own place:
        // 13 spots give 12 * 460 = 5520.
        EXPECT_EQ(layout.rows[std::size_t(c.spots - 1)].topTwips, c.spots > 12 ? (c.spots - 1) * c.height : 0);
        EXPECT_EQ(layout.rows[std::size_t(c.spots - 1)].heightTwips, c.height);
    }
}

TEST(DisplayGCA, TotalIsPerGameForParlaysAndTimesTheGamesOtherwise)
{
    const struct { const char *ticketType; int games; const char *total; } cases[] = {
        {"S", 3, " 6"}, {"P", 3, " 2"}, {"S", 1, " 2"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ticketType);
        Fixture f;
        f.group({1, 2});
        f.group({3, 4}); // two 2-spot ways and one 4-spot way
        // Row 3 holds the 4-spot way. The two 2-spot ways left cost 2.00 a game, so three games
        // make 6, but a parlay still shows 2.
        f.ticket.cmdWay_Click(3); // 4-spot not played: 2 ways at 1.00
        f.ticket.ticketType = c.ticketType;
        f.ticket.numOfGames = c.games;
        f.ticket.DisplayGCA();
        EXPECT_EQ(f.ticket.currentTicketText(), c.total);
    }
    // A ticket without groups shows a zero total, not an empty text, and its form has no height.
    Fixture empty;
    empty.ticket.DisplayGCA();
    EXPECT_EQ(empty.ticket.currentTicketText(), " 0");
    EXPECT_EQ(empty.ticket.largestGrouping(), 0);
    EXPECT_EQ(empty.ticket.groupsControl().formHeightTwips, 0);
}

} // namespace
} // namespace composition
