/*
 * Exercises computer-picked numbers on a TicketComposition: plain quick picks, the quick pick
 * dialog's path and the ZIGBO card. A test builds its own Fixture, queues draws in `random` where
 * the exact numbers matter, runs one of the generators and then reads groups, counters and ticket
 * strings back from the same ticket. Refused picks come back as returned Messages, while a card
 * that has no room throws a ComError. The running counters outlive a pick, so the order of picks
 * within a test decides which limit is reached.
 */
#include "CompositionFixture.h"

#include <composition/ZigboCard.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

#include <set>

namespace composition {
namespace {

using test::Fixture;

// Merges the groups into one set, so a number that sits in two groups is counted once. A size
// equal to the sum of the group sizes therefore proves that no number repeats.
std::set<int> allNumbers(const TicketComposition &t)
{
    std::set<int> numbers;
    for (const auto &group : t.groups())
        numbers.insert(group.begin(), group.end());
    return numbers;
}

TEST(QuickPick, AddsGroupsOfDistinctNumbersAfterTheGroupsOnTheGrid)
{
    Fixture f;
    f.group({1, 2, 3});
    f.random.draw({2, 50, 50, 3, 60}); // 2 and 3 are taken and 50 twice: drawn again
    f.ticket.quickPickGroups = 3;
    // The argument is the size of a group; how many groups to make is taken from quickPickGroups,
    // here 3 groups of 5.
    EXPECT_TRUE(f.ticket.quickPickOfCount(5).empty());
    // OGArrayCount is the index of the last group, not a count: one hand-made group and three
    // picked ones give 3, and an empty grid gives -1.
    ASSERT_EQ(f.ticket.OGArrayCount(), 3);
    EXPECT_EQ(f.ticket.groups()[1][0], 50);
    EXPECT_EQ(f.ticket.groups()[1][1], 60);
    EXPECT_EQ(allNumbers(f.ticket).size(), 18u); // 3 + 15, all distinct
    for (const int n : allNumbers(f.ticket))
        EXPECT_TRUE(n >= 1 && n <= 80);
    EXPECT_EQ(f.ticket.groupLabelOf(f.ticket.groups()[3][4]), "D");
    EXPECT_EQ(f.ticket.largestGroupSize(), 5);
    EXPECT_EQ(f.ticket.groupState(), 1);
    // A pick puts quickPickGroups back to 1, so a caller wanting several groups again must set it
    // again. The total grows by 3 x 5 = 15 and leaves out the three numbers grouped by hand.
    EXPECT_EQ(f.ticket.quickPickGroups, 1);
    EXPECT_EQ(f.ticket.quickPickTotal, 15);
}

TEST(QuickPick, OpenGroupIsEmptiedAndItsNumbersAreFreeAgain)
{
    Fixture f;
    // cmdNums_Click takes an index from 0, so this opens a group holding the number 10. The draw
    // below offers 10 again, and it is accepted because the open group is emptied before drawing.
    f.ticket.cmdNums_Click(9);
    f.random.draw({10, 11});
    f.ticket.Generate_Quick_Pick(1, 2);
    EXPECT_TRUE(f.ticket.openGroup().empty());
    EXPECT_EQ(f.ticket.groups()[0], (Group{10, 11}));
    // Row i of gca() stands for ways of i + 1 spots, so row 1 counts the single 2-spot way.
    EXPECT_EQ(f.ticket.gca()[1].ways, 1);
}

TEST(QuickPick, RunningTotalLimitRefusesWithoutCountingTheRefusedPick)
{
    Fixture f;
    f.ticket.Generate_Quick_Pick(4, 10);
    // 40 numbers are already counted and 40 + 41 = 81 passes the board's 80. Only 40 numbers are
    // free as well, yet the running-total message is the one expected.
    const auto refused = f.ticket.Generate_Quick_Pick(41, 1);
    EXPECT_EQ(refused, Messages{"You have selected more than 80 balls.  You may want to clear the screen and start over."});
    EXPECT_EQ(f.ticket.quickPickCount, 40);
    EXPECT_TRUE(f.ticket.Generate_Quick_Pick(1, 1).empty()); // a refusal does not block later picks
}

TEST(QuickPick, PickThatCannotBeMetIsRefusedBeforeDrawing)
{
    const struct { int groups, count; const char *message; } cases[] = {
        {1, 16, "You cannot quick pick more than 15 numbers in a group."},
        {5, 15, "You cannot quick pick 75 numbers when only 70 numbers are not in a group."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        Fixture f;
        // Ten numbers grouped by hand leave 70 free. 5 x 15 = 75 stays under the running limit of
        // 80, so the second case can be refused only for want of free numbers.
        f.group({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}); // hand-made: outside the running total
        EXPECT_EQ(f.ticket.Generate_Quick_Pick(c.groups, c.count), Messages{c.message});
        EXPECT_EQ(f.ticket.OGArrayCount(), 0);
        EXPECT_EQ(f.ticket.quickPickCount, 0);
    }
}

TEST(QuickPick, LargeGroupClearsTheScreenAndBecomesTheOnlyGroup)
{
    auto config = test::testConfig();
    config.maxNumsInGroup = 20;
    Fixture f(config);
    f.group({1, 2});
    int cleared = 0;
    // Counts the notifications, to show that the screen is cleared once and not once for each
    // requested group.
    struct : CompositionListener {
        int *count;
        void screenCleared() override { ++*count; }
    } listener;
    listener.count = &cleared;
    f.ticket.addListener(&listener);
    // With room for 20 in a group, 16 passes the size limit but is over 15, so two requested
    // groups become one. The message here is a notice: the pick still goes ahead, so a non-empty
    // result does not by itself mean refusal.
    const auto messages = f.ticket.Generate_Quick_Pick(2, 16);
    EXPECT_EQ(messages, Messages{"You have quick picked more than 15 numbers, when you had previously selected  a "
                                 "group.  The screen will be cleared and the requested Quick Pick will be generated."});
    EXPECT_EQ(cleared, 1);
    ASSERT_EQ(f.ticket.OGArrayCount(), 0);
    EXPECT_EQ(f.ticket.groups()[0].size(), 16u);
    EXPECT_EQ(f.ticket.largestGrouping(), 16);
    // The listener is declared after f and is destroyed before it, so it is taken off while its
    // address is still valid.
    f.ticket.removeListener(&listener);
}

TEST(QuickPickDialog, TotalAboveTheBoardClearsTheScreen)
{
    const struct { int count; bool refused; } cases[] = {{4, true}, {3, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        Fixture f;
        // The total is set directly with no groups on the grid, so the counter alone decides: 70 +
        // 3 x 4 = 82 is refused, 70 + 3 x 3 = 79 passes.
        f.ticket.quickPickTotal = 70;
        f.ticket.quickPickGroups = 3;
        const auto messages = f.ticket.quickPickOfCount(c.count);
        if (c.refused) {
            EXPECT_EQ(messages, Messages{"You have quick picked more than 80 numbers."});
            // This refusal starts the running total over and leaves no groups, unlike those of
            // Generate_Quick_Pick above, which keep the count.
            EXPECT_EQ(f.ticket.quickPickTotal, 0);
            EXPECT_EQ(f.ticket.OGArrayCount(), -1);
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(f.ticket.quickPickTotal, 79);
            EXPECT_EQ(f.ticket.OGArrayCount(), 2);
        }
        EXPECT_EQ(f.ticket.quickPickGroups, 1);
    }
}

TEST(ZigboCard, FourteenPatternsAtOneDollarAndAFreeCentre)
{
    Fixture f;
    f.group({70, 71}); // an earlier way ticket's combinations are replaced
    // Columns drawn top to bottom; 20 comes twice and is drawn again.
    f.random.draw({1, 2, 3, 4, 5}, 1);
    f.random.draw({16, 20, 20, 17, 18, 19}, 16);
    f.random.draw({31, 32, 33, 34, 35}, 31);
    f.random.draw({46, 47, 48, 49, 50}, 46);
    f.random.draw({61, 62, 63, 64, 80}, 61);
    f.ticket.specialType = "G";
    f.ticket.cardType = "B";
    f.ticket.Generate_Bingo_Quick_Pick();

    EXPECT_EQ(f.ticket.groups()[1], (Group{16, 20, 17, 18, 19}));
    EXPECT_EQ(f.ticket.OGArrayCount(), 4);
    // Fourteen ways, as an index from 0: four full columns, four full rows, five 4-spot ways and
    // one 8-spot way.
    EXPECT_EQ(f.ticket.EGArrayColCount(), 13);
    // The price adds up to one dollar: 5 ways at .10, 8 at .05 and 1 at .10 make .50 + .40 + .10.
    EXPECT_EQ(f.ticket.currentTicketText(), " 1");
    EXPECT_EQ(f.ticket.largestGrouping(), 8);
    EXPECT_EQ(f.ticket.state(33), NumberState::Unmarked); // the centre square
    EXPECT_EQ(f.ticket.caption(31), "31 C");
    EXPECT_EQ(f.ticket.state(70), NumberState::Unmarked);

    ASSERT_EQ(f.ticket.RollUpGCAArray(), "");
    f.ticket.RollUpOGArray();
    f.ticket.RollUpEGArray();
    EXPECT_EQ(f.ticket.GCArrayString(), "0;1;BI;?0;1;BI;?0;1;BI;?5;.1;BI;?8;.05;BI;?0;1;BI;?0;1;BI;?1;.1;BI;?");
    EXPECT_EQ(f.ticket.OGArrayString(),
              "5;1;2;3;4;5;?5;16;20;17;18;19;?5;31;32;33;34;35;?5;46;47;48;49;50;?5;61;62;63;64;80;?");
    // The centre number 33 stays in the group string above but is left out of the ways. The middle
    // column and row and both diagonals thus have 4 spots, and the two diagonals together have 8.
    EXPECT_EQ(f.ticket.EGArrayString(),
              "5|1|2|3|4|5|?5|16|20|17|18|19|?5|46|47|48|49|50|?5|61|62|63|64|80|?"
              "5|1|16|31|46|61|?5|2|20|32|47|62|?5|4|18|34|49|64|?5|5|19|35|50|80|?"
              "4|1|5|61|80|?4|1|20|49|80|?4|61|47|18|5|?4|3|17|48|63|?4|31|32|34|35|?"
              "8|1|20|49|80|61|47|18|5|?");
    EXPECT_EQ(f.ticket.rolledEGArrayColCount(), 13); // the server's count: 5 + 8 + 1 ways, minus 1
    for (const int row : {3, 4, 7})
        EXPECT_EQ(f.ticket.gca()[std::size_t(row)].rowName, "ZIGBO");
}

TEST(ZigboCard, DrawsEachColumnFromItsOwnRange)
{
    Fixture f;
    f.ticket.Generate_Bingo_Quick_Pick();
    const int base[] = {1, 16, 31, 46, 61};
    // The last column is wider, 61 to 80, so that the five ranges cover the whole board without
    // overlapping.
    const int width[] = {15, 15, 15, 15, 20};
    for (int c = 0; c < 5; ++c) {
        const auto &column = f.ticket.groups()[std::size_t(c)];
        ASSERT_EQ(column.size(), 5u);
        EXPECT_EQ(std::set<int>(column.begin(), column.end()).size(), 5u);
        for (const int n : column)
            EXPECT_TRUE(n >= base[c] && n < base[c] + width[c]) << n;
    }
}

} // namespace
} // namespace composition

namespace composition {
namespace {

TEST(ZigboCard, NeedsRoomForItsEightSpotWayAndChangesNothingWithout)
{
    auto config = test::testConfig();
    config.maxNumsInGroup = 7;
    test::Fixture f(config);
    f.group({1, 2});
    EXPECT_THROW(f.ticket.Generate_Bingo_Quick_Pick(), platform::ComError);
    // The size check must come before the old groups are dropped; otherwise a failed card would
    // cost the writer the ticket already on the grid.
    EXPECT_EQ(f.ticket.groups(), (std::vector<Group>{{1, 2}}));
}

} // namespace
} // namespace composition
