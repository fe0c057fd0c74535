#include "CompositionFixture.h"

#include <composition/TicketRules.h>

#include <gtest/gtest.h>

#include <set>

namespace composition {
namespace {

using test::Fixture;

// Every way the composition rolls up is one the rules find among the playable ways of the groups
// it rolled up beside them.
void expectEveryRolledWayPlayable(TicketComposition &ticket, bool card)
{
    ticket.RollUpOGArray();
    ticket.RollUpEGArray();
    const auto groups = ReadGroups(ticket.OGArrayString(), ticket.config().maxNumsInGroup);
    ASSERT_TRUE(groups) << ticket.OGArrayString();
    ExplodedCombinations playable;
    ASSERT_TRUE(PlayableWays(*groups, card, ticket.config(), playable));
    std::set<std::vector<int>> known;
    for (int c = 0; c < playable.count(); ++c)
        known.insert(std::vector<int>(playable.numbers(c).begin(), playable.numbers(c).end()));
    const auto rows = splitLimited(ticket.EGArrayString(), '?');
    ASSERT_EQ(int(rows.size()) - 1, ticket.rolledEGArrayColCount() + 1); // the text ends in "?"
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        const auto way = ReadWay(rows[r]);
        ASSERT_TRUE(way) << rows[r];
        EXPECT_TRUE(known.count(*way)) << rows[r];
    }
}

TEST(TicketRules, AcceptWhatTheCompositionRollsUp)
{
    Fixture ways;
    ways.group({1, 2});
    ways.group({30, 4});
    ways.group({55, 66, 77});
    ways.ticket.cmdWay_Click(1); // the 2-spot ways are not played
    expectEveryRolledWayPlayable(ways.ticket, false);

    Fixture picked;
    picked.ticket.Generate_Quick_Pick(4, 3);
    expectEveryRolledWayPlayable(picked.ticket, false);

    Fixture card;
    card.ticket.Generate_Bingo_Quick_Pick();
    expectEveryRolledWayPlayable(card.ticket, true);
}

TEST(TicketRules, RefuseWhatNoGridComposes)
{
    const struct {
        const char *og;
        bool read;
    } groups[] = {
        {"", true},
        {"3;5;12;33;?1;7;?", true},
        {"3;5;12;33;", false},        // no row end
        {"2;5;12;33;?", false},       // count and numbers disagree
        {"2;5;5;?", false},           // a number twice
        {"1;5;?1;5;?", false},        // one number in two groups
        {"1;81;?", false},            {"1;0;?", false},  {"1;-5;?", false}, {"1;x;?", false},
        {"0;?", false},               {"1; 5;?", false}, {"1;5?", false},
        {"16;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;?", false}, // more numbers than a way holds
        {"anything at all", false},
    };
    for (const auto &c : groups)
        EXPECT_EQ(ReadGroups(c.og, 15).has_value(), c.read) << c.og;

    const struct {
        const char *eg;
        bool read;
    } ways[] = {
        {"3|5|12|33|", true}, {"3|5|12|33|7|", false}, {"3|5|12|", false}, {"3|5|5|33|", false},
        {"1|99|", false},     {"1|0|", false},         {"1|-5|", false},   {"2|a|b|", false},
        {"1|5", false},       {"", false},
    };
    for (const auto &c : ways)
        EXPECT_EQ(ReadWay(c.eg).has_value(), c.read) << c.eg;

    ExplodedCombinations out;
    EXPECT_FALSE(PlayableWays({{1, 2, 3, 4, 5}}, true, test::testConfig(), out)); // a card has five columns
    // Each column keeps to its range: 16 belongs to the second column, not the first.
    const std::vector<Group> card{{1, 2, 3, 4, 5}, {16, 17, 18, 19, 20}, {31, 32, 33, 34, 35},
                                  {46, 47, 48, 49, 50}, {61, 62, 63, 64, 80}};
    EXPECT_TRUE(PlayableWays(card, true, test::testConfig(), out));
    std::vector<Group> shifted = card;
    shifted[0][4] = 16;
    shifted[1][0] = 5;
    EXPECT_FALSE(PlayableWays(shifted, true, test::testConfig(), out));
}

} // namespace
} // namespace composition
