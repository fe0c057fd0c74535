/*
 * Covers the text forms of a ticket and the conversions both ways. Rolling up writes three
 * strings: rows of ways, price and type; groups with their numbers; and the priced ways with
 * theirs. Unrolling reads the row string back into the grid's rows. RollUpGCAArray reports through
 * its return value, where an empty result lets the ticket go on, while UnrollGCAArray throws a
 * ComError on text it cannot read.
 */
#include "CompositionFixture.h"

#include <composition/TicketArrays.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

namespace composition {
namespace {

using test::Fixture;

TEST(GroupLabels, MapEightyIndexesToLabelsAndBack)
{
    // The first 26 indexes take capitals; after that, index - 26 is split into two lower-case
    // letters. For 79 that is 53 = 2 x 26 + 1, giving "c" and "b".
    const struct { int index; const char *label; } cases[] = {
        {0, "A"}, {25, "Z"}, {26, "aa"}, {51, "az"}, {52, "ba"}, {77, "bz"}, {78, "ca"}, {79, "cb"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(GetGroupAssignment(c.index), c.label);
        EXPECT_EQ(GetGroupIndex(c.label), c.index);
    }
    EXPECT_EQ(GetGroupAssignment(80), "");
    EXPECT_EQ(GetGroupAssignment(-1), "");
    // An unknown label gives 0, which is also the index of "A", so a caller cannot tell the two
    // apart from the result.
    for (const char *notALabel : {"", "a", "AA", "cc", "z"}) // labels compare case-sensitively
        EXPECT_EQ(GetGroupIndex(notALabel), 0) << notALabel;
}

TEST(SplitLimited, KeepsTheRestOfTheTextInTheLastPiece)
{
    using V = std::vector<std::string>;
    // With a limit of 3 the third piece keeps its closing ";". Without a limit the closing
    // separator yields an extra empty piece, which callers counting pieces must allow for.
    EXPECT_EQ(splitLimited("1;2;BI;", ';', 3), (V{"1", "2", "BI;"}));
    EXPECT_EQ(splitLimited("1;2;BI;", ';'), (V{"1", "2", "BI", ""}));
    EXPECT_EQ(splitLimited("a?b?c?", '?', 2), (V{"a", "b?c?"}));
    EXPECT_EQ(splitLimited("", '?'), V{});
}

TEST(TicketStrings, GroupedTicketRollsUpIntoTheThreeStrings)
{
    Fixture f;
    f.group({5, 17, 33});
    f.group({40, 41, 42});
    // Price only the 3-spot and 6-spot rows, as a writer would by hand.
    auto &rows = f.ticket.gca();
    // Two groups of three give two 3-spot ways and one 6-spot way, at indexes 2 and 5. Other rows
    // are set to zero as unplayed.
    for (int i = 0; i < 15; ++i) {
        if (i != 2 && i != 5)
            rows[std::size_t(i)].pricePerWay = 0;
    }
    ASSERT_EQ(f.ticket.RollUpGCAArray(), "");
    f.ticket.RollUpOGArray();
    f.ticket.RollUpEGArray();
    // Rows without ways are still written, because a row's place in the string tells its spot
    // count; the string ends at the largest way.
    EXPECT_EQ(f.ticket.GCArrayString(), "0;0;RG;?0;0;RG;?2;1;RG;?0;0;RG;?0;0;RG;?1;1;RG;?");
    EXPECT_EQ(f.ticket.OGArrayString(), "3;5;17;33;?3;40;41;42;?");
    EXPECT_EQ(f.ticket.EGArrayString(), "3|5|17|33|?3|40|41|42|?6|5|17|33|40|41|42|?");
    EXPECT_EQ(f.ticket.rolledEGArrayColCount(), 2);
}

TEST(TicketStrings, SingleGroupTicketAndPricesWithoutALeadingZero)
{
    Fixture f;
    f.group({1, 2, 3, 4});
    // Price entry is opened for the row before the price is set; index 3 is the 4-spot row.
    f.ticket.beginRowPriceEntry(3);
    f.ticket.setRowPrice(3, 0.05);
    ASSERT_EQ(f.ticket.RollUpGCAArray(), "");
    f.ticket.RollUpOGArray();
    f.ticket.RollUpEGArray();
    EXPECT_EQ(f.ticket.GCArrayString(), "0;1;RG;?0;1;RG;?0;1;RG;?1;.05;RG;?");
    EXPECT_EQ(f.ticket.OGArrayString(), "4;1;2;3;4;?");
    EXPECT_EQ(f.ticket.EGArrayString(), "4|1|2|3|4|?");
    EXPECT_EQ(f.ticket.rolledEGArrayColCount(), 0);
}

TEST(TicketStrings, NoGroupGivesEmptyStringsAndNoWays)
{
    Fixture f;
    EXPECT_EQ(f.ticket.RollUpGCAArray(), "");
    f.ticket.RollUpOGArray();
    f.ticket.RollUpEGArray();
    EXPECT_EQ(f.ticket.GCArrayString(), "");
    EXPECT_EQ(f.ticket.OGArrayString(), "");
    EXPECT_EQ(f.ticket.EGArrayString(), "");
    // The count is the last index, so no ways is -1; 0 would mean one way, as for the single group
    // above.
    EXPECT_EQ(f.ticket.rolledEGArrayColCount(), -1);
}

// A sale refused by the server and sent again must carry the same ways: the roll-up leaves the
// explosion alone.
TEST(TicketStrings, RollUpRepeatedAfterARefusalSendsTheSameWays)
{
    Fixture f;
    for (const int n : {10, 20, 30})
        f.ticket.cmdNums_Click(n - 1);
    f.ticket.cmdAllWays_Click(); // singles, pairs and the triple
    // Three numbers give 3 + 3 + 1 = 7 ways. With the pairs priced at zero, 4 ways are rolled up,
    // which makes the rolled count 3.
    f.ticket.cmdWay_Click(1);    // pairs not played
    f.ticket.RollUpEGArray();
    const std::string first = f.ticket.EGArrayString();
    EXPECT_EQ(first, "1|10|?1|20|?1|30|?3|10|20|30|?");
    EXPECT_EQ(f.ticket.rolledEGArrayColCount(), 3);
    f.ticket.RollUpEGArray();
    EXPECT_EQ(f.ticket.EGArrayString(), first);
    EXPECT_EQ(f.ticket.rolledEGArrayColCount(), 3);
    EXPECT_EQ(f.ticket.EGArrayColCount(), 6); // the explosion still has all seven
}

TEST(RollUpGCAArray, RefusesMixedTicketTypesAndParlaysOfOneGame)
{
    struct Case {
        const char *name;
        std::string ticketType;
        int games;
        const char *rowType;
        std::string expected;
        std::string ticketTypeAfter;
    };
    const Case cases[] = {
        {"parlay row on a straight ticket", "S", 1, "PA", "-1", "S"},
        {"parlay taken from the row, one game", "", 1, "PA", "PA", "P"},
        {"parlay taken from the row, two games", "", 2, "PA", "", "P"},
        {"unknown type passes untested", "S", 1, "ZZ", "", "S"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.group({7, 8});
        // A two-number group uses the rows for 1 and 2 spots, and both need the type, or the
        // parlay cases would mix types.
        f.ticket.gca()[0].wagerType = c.rowType; // both rows in use
        f.ticket.gca()[1].wagerType = c.rowType;
        f.ticket.ticketType = c.ticketType;
        f.ticket.numOfGames = c.games;
        EXPECT_EQ(f.ticket.RollUpGCAArray(), c.expected);
        EXPECT_EQ(f.ticket.ticketType, c.ticketTypeAfter);
    }
}

TEST(UnrollGCAArray, RebuildsTheRowsAsSetByHand)
{
    Fixture f;
    f.group({1, 2, 3});
    // The second type is one letter too long on purpose: "BIX" must be cut to "BI" and still find
    // the name ZIGBO.
    f.ticket.UnrollGCAArray(2, "1;2;BI;?3;.5;BIX;?");
    const auto &rows = f.ticket.gca();
    EXPECT_EQ(rows[0].ways, 1);
    EXPECT_EQ(rows[0].pricePerWay, 2);
    EXPECT_EQ(rows[1].ways, 3);
    EXPECT_EQ(rows[1].pricePerWay, 0.5);
    for (int i : {0, 1}) {
        EXPECT_EQ(rows[std::size_t(i)].wagerType, "BI");
        EXPECT_EQ(rows[std::size_t(i)].rowName, "ZIGBO");
        EXPECT_EQ(rows[std::size_t(i)].manualPrice, 1);
        EXPECT_EQ(rows[std::size_t(i)].manualType, 1);
    }
    EXPECT_EQ(rows[2].ways, 0); // the 3-spot row of the group on the grid is emptied
    EXPECT_EQ(rows[2].wagerType, "");
}

TEST(UnrollGCAArray, RaisesOnABadTextAndKeepsTheRows)
{
    const struct { int rows; const char *text; long number; } cases[] = {
        {2, "1;2;BI;?", 9},        // fewer rows than announced
        {1, "1;2?", 9},            // fewer than three fields
        {1, "1;two;BI;?", 13},     // a price that is not a number
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Fixture f;
        f.group({1, 2});
        // The 2-spot row holds the way of the group, so a partly applied text would change this
        // value.
        const auto before = f.ticket.gca()[1].ways;
        try {
            f.ticket.UnrollGCAArray(c.rows, c.text);
            ADD_FAILURE() << "no error";
        } catch (const platform::ComError &error) {
            // 9 is a subscript out of range and 13 a type mismatch, the same numbers as in the
            // messages for recalled text.
            EXPECT_EQ(error.number(), c.number);
        }
        EXPECT_EQ(f.ticket.gca()[1].ways, before);
    }
}

} // namespace
} // namespace composition
