/*
 * Drives a ticket through its number grid: touching numbers, closing groups, All Ways, taking
 * groups apart and clearing. cmdNums_Click() takes a button index from 0, while state(), caption()
 * and groupLabelOf() take the number itself, so index 4 is number 5. A touched number is open
 * until cmdGroup_Click() closes it into a lettered group. OGArrayCount() is the index of the last
 * group, -1 when there is none. Each case builds a fresh Fixture, except where a test follows one
 * ticket through several steps.
 */
#include "CompositionFixture.h"

#include <gtest/gtest.h>

namespace composition {
namespace {

using test::Fixture;

std::vector<std::string> captions(const TicketComposition &t, std::initializer_list<int> numbers)
{
    std::vector<std::string> out;
    for (const int n : numbers)
        out.push_back(t.caption(n));
    return out;
}

TEST(NumberGrid, TouchesAreRefusedOnSpecialAndParlayTicketsWithTheirMessages)
{
    const struct { const char *special; const char *ticketType; const char *message; } cases[] = {
        {"P", "S", "You have selected a pre-programmed special ticket or an order matters wager You cannot select or unselect numbers."},
        {"G", "S", "You have selected a pre-programmed special ticket or an order matters wager You cannot select or unselect numbers."},
        {"N", "P", "You have attempted to add numbers to a parlay wager.  Once the  parlay wager is selected.  Numbers cannot be selected or unselected."},
        {"", "D", "You have attempted to add numbers to a parlay wager.  Once the  parlay wager is selected.  Numbers cannot be selected or unselected."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.special);
        Fixture f;
        // The fields are set directly, so only the guard in cmdNums_Click() is under test. The
        // third row shows that special type "N" does not bring the special-ticket message, and the
        // fourth that ticket type "D" is refused like a parlay.
        f.ticket.specialType = c.special;
        f.ticket.ticketType = c.ticketType;
        EXPECT_EQ(f.ticket.cmdNums_Click(4), Messages{c.message});
        EXPECT_EQ(f.ticket.state(5), NumberState::Unmarked);
    }
}

TEST(NumberGrid, OpenGroupTakesTwentyNumbersAndRefusesTheTwentyFirst)
{
    Fixture f;
    // The fixture allows 15 numbers in a group, yet 20 can be open: that limit is applied on
    // closing, not on touching.
    for (int n = 1; n <= 20; ++n)
        ASSERT_TRUE(f.ticket.cmdNums_Click(n - 1).empty());
    EXPECT_EQ(f.ticket.cmdNums_Click(20),
              Messages{"You have selected 20 balls.  You cannot select more than 20."});
    EXPECT_EQ(f.ticket.state(21), NumberState::Unmarked);
    EXPECT_EQ(f.ticket.numsInGroupCountText(), "20");

    // Touching an open number removes it wherever it stands; the later ones close up.
    f.ticket.cmdNums_Click(19);
    f.ticket.cmdNums_Click(4);
    EXPECT_EQ(f.ticket.openGroup().size(), 18u);
    // Numbers 20 and 5 were removed, so 6 moves from index 5 to index 4 and 18 remain.
    EXPECT_EQ(f.ticket.openGroup()[4], 6);
    EXPECT_EQ(f.ticket.state(5), NumberState::Unmarked);
}

TEST(NumberGrid, GroupCloseRefusals)
{
    auto config = test::testConfig();
    // Raised from 15 so that 16 numbers pass the general size check and reach the two refusals
    // about groups over 15.
    config.maxNumsInGroup = 20;
    const std::string tooLarge = "cmdGroup_Click: the Current Group Array Zero Location is set to a number greater "
                                 "than the Max Numbers allowed in a Group.  Is this  a Special Wager.  Or it is set "
                                 "to zero (i.e. there are no members in the current group.";
    {
        Fixture f(config);
        EXPECT_EQ(f.ticket.cmdGroup_Click(), Messages{tooLarge}); // nothing to close
        EXPECT_EQ(f.ticket.OGArrayCount(), -1);
    }
    {
        Fixture f(config);
        f.group({1});
        // Numbers 22 to 37, clear of the group already holding 1.
        for (int n = 1; n <= 16; ++n)
            f.ticket.cmdNums_Click(20 + n);
        EXPECT_EQ(f.ticket.cmdGroup_Click(),
                  Messages{"If you already have a group, you cannot add an additional group with more than 15 numbers."});
        EXPECT_EQ(f.ticket.largestGroupSize(), 1); // a refused group is not counted
        // Still index 0: the first group is the only one.
        EXPECT_EQ(f.ticket.OGArrayCount(), 0);
    }
    {
        Fixture f(config);
        for (int n = 1; n <= 16; ++n)
            f.ticket.cmdNums_Click(n - 1);
        EXPECT_TRUE(f.ticket.cmdGroup_Click().empty()); // one large group alone is fine
        EXPECT_EQ(f.ticket.largestGrouping(), 16);
        // A group over 15 numbers leaves the groups control hidden.
        EXPECT_FALSE(f.ticket.groupsControl().shown);
        f.ticket.cmdNums_Click(50);
        // This single open number is refused because of the large group already there, not because
        // of its own size.
        EXPECT_EQ(f.ticket.cmdGroup_Click(),
                  Messages{"You cannot add a group when there is a group larger than 15 numbers."});
    }
    {
        Fixture f; // 15 numbers a group at most
        for (int n = 1; n <= 16; ++n)
            f.ticket.cmdNums_Click(n - 1);
        // Here 16 exceeds the configured limit even for a first group, and the message is the same
        // as for closing nothing.
        EXPECT_EQ(f.ticket.cmdGroup_Click(), Messages{tooLarge});
    }
}

TEST(NumberGrid, ClosedGroupsAreLabelledOnTheGrid)
{
    Fixture f;
    f.group({12, 7});
    f.group({33});
    // The number is padded to two characters before the space and letter, which gives "7  A" two
    // spaces. Letters follow the order of closing, not of the numbers, and the untouched 40 has no
    // suffix.
    EXPECT_EQ(captions(f.ticket, {12, 7, 33, 40}), (std::vector<std::string>{"12 A", "7  A", "33 B", "40"}));
    EXPECT_EQ(f.ticket.state(7), NumberState::Closed);
    EXPECT_EQ(f.ticket.groupLabelOf(33), "B");
    // Adds 25 groups to A and B: 41 becomes C, 64 becomes Z and 65 has to go on to a second series
    // of labels.
    for (int n = 41; n < 41 + 25; ++n)
        f.group({n});
    EXPECT_EQ(f.ticket.groupLabelOf(65), "aa"); // the 27th group
}

TEST(NumberGrid, AllWaysMakesOneGroupPerNumberOnlyOnceUntilAClear)
{
    const std::string refusal = "cmdAllWays_Click: the All Ways button can only be utilized when at least one "
                                "number has been selected and the  group button has not been selected.";
    Fixture f;
    EXPECT_EQ(f.ticket.cmdAllWays_Click(), Messages{refusal}); // nothing selected
    for (const int n : {5, 17, 33})
        f.ticket.cmdNums_Click(n - 1);
    EXPECT_TRUE(f.ticket.cmdAllWays_Click().empty());
    EXPECT_EQ(captions(f.ticket, {5, 17, 33}), (std::vector<std::string>{"5  A", "17 B", "33 C"}));
    // All Ways does not count its groups here, unlike cmdGroup_Click(), which leaves the size of
    // the group it closed.
    EXPECT_EQ(f.ticket.largestGroupSize(), 0);
    // Taking every group apart does not allow All Ways again.
    for (const int n : {5, 17, 33})
        f.ticket.cmdNums_Click(n - 1);
    ASSERT_EQ(f.ticket.OGArrayCount(), -1);
    f.ticket.cmdNums_Click(0);
    // One number is open and no group exists, so the refusal can only come from the earlier use of
    // All Ways.
    EXPECT_EQ(f.ticket.cmdAllWays_Click(), Messages{refusal});
}

TEST(NumberGrid, TouchingAClosedNumberTakesItsGroupApart)
{
    Fixture f;
    f.group({1, 2});
    f.group({10, 11, 12});
    f.group({20, 21});
    f.ticket.cmdNums_Click(10); // 11 of group B
    // The touched number is dropped and the rest of its group becomes the open group, ready to be
    // closed again.
    EXPECT_EQ(f.ticket.openGroup(), (std::vector<int>{10, 12}));
    EXPECT_EQ(f.ticket.state(11), NumberState::Unmarked);
    // The later group moves up a letter, from C to B, while 10 loses its suffix.
    EXPECT_EQ(captions(f.ticket, {1, 20, 10}), (std::vector<std::string>{"1  A", "20 B", "10"}));
    // Each group is written as its size and its numbers, each followed by a semicolon, and ends
    // with a question mark.
    EXPECT_EQ(f.ticket.OGArrayString(), "2;1;2;?2;20;21;?");
    f.ticket.cmdGroup_Click();
    // The reopened numbers join at the end as C; they do not get their old letter B back.
    EXPECT_EQ(f.ticket.groupLabelOf(12), "C");
    // Index 1 is the two-spot row, and the groups are now {1, 2}, {20, 21} and {10, 12}.
    EXPECT_EQ(f.ticket.gca()[1].ways, 3); // three pairs; ways follow the groups

    // With numbers in the open group, a touch on a closed number changes no group.
    f.ticket.cmdNums_Click(49);
    f.ticket.cmdNums_Click(0);
    EXPECT_EQ(f.ticket.OGArrayCount(), 2);
    EXPECT_EQ(f.ticket.state(1), NumberState::Closed);

    // The last group taken apart leaves no ways and the rows as after a clear.
    Fixture g;
    g.group({5});
    g.ticket.cmdNums_Click(4);
    EXPECT_EQ(g.ticket.EGArrayColCount(), -1);
    EXPECT_EQ(g.ticket.gca()[0].ways, 0);
    // The row is back at the station's default price of 1.00, not at zero.
    EXPECT_EQ(g.ticket.gca()[0].pricePerWay, 1);
}

TEST(NumberGrid, ClearTheScreenStartsANewTicketWithTheStationsWager)
{
    Fixture f;
    // Leaves both a closed group and an open number, then moves the other fields off their
    // starting values, so that each check below can fail if the clear misses one.
    f.group({1, 2, 3});
    f.ticket.cmdNums_Click(60);
    // The choice is given as caption text, the type code followed by the quoted name, and not as
    // the bare code.
    f.ticket.chooseDefaultWagerType("PA \"Parlay\"");
    f.ticket.numOfGames = 4;
    f.ticket.specialType = "N";
    f.ticket.cardType = "B";
    f.ticket.quickPickCount = 9;
    f.ticket.wagerTypeButtonEnabled = false;
    f.ticket.RollUpOGArray();
    f.ticket.ClearTheScreen();
    for (int n = 1; n <= 80; ++n) {
        ASSERT_EQ(f.ticket.state(n), NumberState::Unmarked);
        // The bare number shows that the group letter is gone too, not just the marking.
        ASSERT_EQ(f.ticket.caption(n), std::to_string(n));
    }
    EXPECT_EQ(f.ticket.gamesCaption(), "  Games  1");
    EXPECT_EQ(f.ticket.ticketType, "S");
    EXPECT_EQ(f.ticket.specialType, "");
    EXPECT_EQ(f.ticket.cardType, "");
    EXPECT_EQ(f.ticket.groupState(), 0);
    EXPECT_EQ(f.ticket.currentTicketText(), "1");
    EXPECT_EQ(f.ticket.numsInGroupCountText(), "0");
    // The parlay chosen above lasts for one ticket only; the default is again the one the fixture
    // was built with.
    EXPECT_EQ(f.ticket.currentDefault().type, "RG");
    EXPECT_EQ(f.ticket.quickPickCount, 0);
    EXPECT_TRUE(f.ticket.wagerTypeButtonEnabled);
    EXPECT_EQ(f.ticket.OGArrayString(), "");
    EXPECT_EQ(f.ticket.EGArrayColCount(), -1);
    EXPECT_EQ(f.ticket.largestGrouping(), 0);
}

} // namespace
} // namespace composition
