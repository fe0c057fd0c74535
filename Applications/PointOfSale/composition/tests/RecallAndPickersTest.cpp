/*
 * Checks how a ticket is rebuilt from its saved strings and how prices and wager types are changed
 * on rows that are in use. A recalled ticket goes from group text to groups, then to exploded
 * ways, then takes its prices from the row text before it is loaded on the screen. Text that
 * cannot be read yields a message and leaves the earlier state in place. A wager type for one row
 * takes two calls, one naming the row and one choosing the caption, whereas a default type is
 * chosen in one call and reprices the rows in use.
 */
#include "CompositionFixture.h"

#include <gtest/gtest.h>

namespace composition {
namespace {

using test::Fixture;

TEST(RecalledTicket, GroupsComeBackOntoTheGrid)
{
    Fixture f;
    // A group is written as its count and then its numbers, each followed by ";", and is closed by
    // "?". This text holds {5, 17, 33} and {40, 41}.
    f.ticket.setOGArrayString("3;5;17;33;?2;40;41;?");
    f.ticket.refresh_OGArray();
    EXPECT_TRUE(f.ticket.populateOGArrayInfo().empty());
    f.ticket.ExplodeGroups();
    // The five pieces fill the rows for 1 to 5 spots as ways, price and type, so the position in
    // the text gives the spot count.
    f.ticket.UnrollGCAArray(5, "2;1;RG;?0;1;RG;?1;1;RG;?0;1;RG;?1;1;RG;?");
    f.ticket.DisplayGCA();
    f.ticket.LoadRecalledTicket();
    EXPECT_EQ(f.ticket.OGArrayCount(), 1);
    EXPECT_EQ(f.ticket.caption(17), "17 A");
    EXPECT_EQ(f.ticket.caption(41), "41 B");
    EXPECT_TRUE(f.ticket.openGroup().empty());
    // The cost follows the recalled rows, (2 + 0 + 1 + 0 + 1) x 1 = 4. The explosion of the two
    // groups has three ways, hence the last index 2 below.
    EXPECT_EQ(f.ticket.currentTicketText(), " 4");
    EXPECT_EQ(f.ticket.EGArrayColCount(), 2);
}

TEST(RecalledTicket, GroupStringsThatAreNotReadLeaveTheGroupsAlone)
{
    const struct { const char *special; const char *text; const char *message; } cases[] = {
        {"B", "3;5;17;33;?", ""},  // a region ticket has no groups to read
        {"", "", ""},              // no groups
        {"", "3;5;x;33;?", " 13 populateOGArrayInfo: Type mismatch"},
        {"", "3;5;17;?", " 9 populateOGArrayInfo: Subscript out of range"},  // count disagrees
        {"N", "1;81;?", " 9 populateOGArrayInfo: Subscript out of range"},   // off the grid
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Fixture f;
        f.ticket.specialType = c.special;
        f.ticket.setOGArrayString(c.text);
        const auto messages = f.ticket.populateOGArrayInfo();
        // An empty expected message stands for no message at all, which separates text that is
        // skipped quietly from text that is reported.
        EXPECT_EQ(messages, *c.message ? Messages{c.message} : Messages{});
        EXPECT_EQ(f.ticket.OGArrayCount(), -1);
    }
}

// A ticket sold with a group as large as a way may be must come back whole: a 15-spot, or the
// single large group of a location that allows more.
TEST(RecalledTicket, GroupOfTheLargestAllowedSizeIsReadWhole)
{
    for (const int maxNums : {15, 20}) {
        SCOPED_TRACE(maxNums);
        auto config = test::testConfig();
        config.maxNumsInGroup = maxNums;
        Fixture f(config);
        // Builds "15;60;61;...;74;" or, for 20, numbers up to 79, so even the larger group stays
        // on the board.
        std::string text = std::to_string(maxNums) + ";";
        Group expected;
        for (int n = 1; n <= maxNums; ++n) {
            text += std::to_string(60 + n - 1) + ";";
            expected.push_back(60 + n - 1);
        }
        // A second group follows, so a large group that was cut short or ran on into the next one
        // would show in the checks below.
        f.ticket.setOGArrayString(text + "?1;5;?");
        EXPECT_TRUE(f.ticket.populateOGArrayInfo().empty());
        ASSERT_EQ(f.ticket.OGArrayCount(), 1);
        EXPECT_EQ(f.ticket.groups()[0], expected);
        EXPECT_EQ(f.ticket.groups()[1], Group{5});

        // One number more than a group holds is still refused.
        Fixture g(config);
        // Swaps the old count for one higher and appends the number 1, which is not in the group
        // yet. Count and numbers agree, so the size alone causes the refusal.
        g.ticket.setOGArrayString(std::to_string(maxNums + 1) + ";" + text.substr(text.find(';') + 1) + "1;?");
        EXPECT_EQ(g.ticket.populateOGArrayInfo().size(), 1u);
        EXPECT_EQ(g.ticket.OGArrayCount(), -1);
    }

    // As many groups as there are numbers: the last one reads whole as well.
    Fixture f;
    std::string text;
    for (int n = 1; n <= 80; ++n)
        text += "1;" + std::to_string(n) + ";?";
    f.ticket.setOGArrayString(text);
    EXPECT_TRUE(f.ticket.populateOGArrayInfo().empty());
    // Eighty groups of one number give the last index 79, the highest index that has a group
    // label.
    ASSERT_EQ(f.ticket.OGArrayCount(), 79);
    EXPECT_EQ(f.ticket.groups()[79], Group{80});
}

TEST(RecalledTicket, WayRowsAreReadWithoutTheFieldSeparator)
{
    Fixture f;
    // Marks a row that the two-row text does not reach, so that overwriting it would be noticed.
    f.ticket.gca()[2].ways = 7;
    f.ticket.setGCArrayString("2;1.5;RG;?1;.5;PA;?");
    EXPECT_TRUE(f.ticket.populateGCAInfo().empty());
    const auto &rows = f.ticket.gca();
    EXPECT_EQ(rows[0].ways, 2);
    EXPECT_EQ(rows[0].pricePerWay, 1.5);
    EXPECT_EQ(rows[0].wagerType, "RG");
    EXPECT_EQ(rows[0].rowName, "Regular");
    EXPECT_EQ(rows[1].wagerType, "PA");
    EXPECT_EQ(rows[1].rowName, "Parlay");
    EXPECT_EQ(rows[2].ways, 7); // rows beyond the string keep what they held

    f.ticket.setGCArrayString("2;x;RG;?");
    EXPECT_EQ(f.ticket.populateGCAInfo(), Messages{" 13 populateGCAInfo: Type mismatch"});
    // The price comes from the successful read above: the bad "x" did not replace it with zero.
    EXPECT_EQ(f.ticket.gca()[0].pricePerWay, 1.5);
}

TEST(GroupsControl, SpotCountButtonStopsPlayingOnlyItsRow)
{
    Fixture f;
    f.group({1, 2, 3});
    f.group({4, 5});
    // Index 2 is the 3-spot row. Its price goes to zero and is marked as set by hand, while the
    // 2-spot row keeps its price of 1.
    f.ticket.cmdWay_Click(2);
    EXPECT_EQ(f.ticket.gca()[2].pricePerWay, 0);
    EXPECT_EQ(f.ticket.gca()[2].manualPrice, 1);
    EXPECT_EQ(f.ticket.gca()[1].pricePerWay, 1);
    EXPECT_EQ(f.ticket.groupsControl().rows[2].priceCaption, "$0.00");
}

TEST(WagerInfo, RowPickerOffersTypesWithAPayTableForTheSpotCount)
{
    Fixture f;
    // The argument is a spot count, not a row index: three types are offered for 4 spots and none
    // for 16.
    EXPECT_EQ(f.ticket.rowWagerTypeCaptions(4),
              (std::vector<std::string>{"RG \"Regular\"", "PA \"Parlay\"", "OM \"Order Matters\""}));
    EXPECT_TRUE(f.ticket.rowWagerTypeCaptions(16).empty());
    EXPECT_EQ(f.ticket.defaultWagerTypeCaptions(), (std::vector<std::string>{"NP \"No Pays\"", "RG \"Regular\""}));
}

TEST(WagerInfo, StraightTypeChangesOnlyItsRowAndAParlayEveryRowInUse)
{
    {
        Fixture f;
        f.group({1, 2, 3, 4, 5});
        // Names the row for the choice that follows; index 3 is the 4-spot row.
        f.ticket.beginRowWagerTypeChoice(3);
        EXPECT_TRUE(f.ticket.chooseRowWagerType("OM \"Order Matters\"").empty());
        const auto &row = f.ticket.gca()[3];
        EXPECT_EQ(row.wagerType, "OM");
        EXPECT_EQ(row.pricePerWay, 1);
        EXPECT_EQ(row.rowName, "Order Matters");
        // The sum checks both hand-set marks at once, since a new type also sets the row's price.
        EXPECT_EQ(row.manualPrice + row.manualType, 2);
        EXPECT_EQ(f.ticket.specialType, "P");
        EXPECT_EQ(f.ticket.gca()[4].wagerType, "RG");
    }
    {
        Fixture f;
        f.group({1, 2, 3, 4, 5});
        f.ticket.beginRowWagerTypeChoice(2);
        f.ticket.chooseRowWagerType("PA \"Parlay\"");
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(f.ticket.gca()[std::size_t(i)].wagerType, "PA");
            // The chosen row takes the parlay's price of 2 and the others drop to 0, although the
            // type changes in all five. The price thus stays on the one row the writer picked.
            EXPECT_EQ(f.ticket.gca()[std::size_t(i)].pricePerWay, i == 2 ? 2 : 0);
            EXPECT_EQ(f.ticket.gca()[std::size_t(i)].manualType, 1);
        }
        EXPECT_EQ(f.ticket.ticketType, "P");
        EXPECT_EQ(f.ticket.progressive, "Y");
    }
    {
        Fixture f;
        f.group({1, 2});
        f.ticket.beginRowWagerTypeChoice(1);
        // A type without a pay table is refused in part: the price becomes 0 so the row cannot be
        // sold at the old price, but the type stays as it was.
        EXPECT_EQ(f.ticket.chooseRowWagerType("ZZ \"Gone\""),
                  Messages{"Combination of Wager type and number of spots selected not found in pay table.  "
                           "The price will be set to zero.  The wager type will remain unchanged."});
        EXPECT_EQ(f.ticket.gca()[1].pricePerWay, 0);
        EXPECT_EQ(f.ticket.gca()[1].wagerType, "RG");
    }
}

TEST(WagerInfoDefaults, DefaultRepricesTheRowsInUseAndAClearRestoresTheStations)
{
    Fixture f;
    // Eleven numbers put rows 0 to 10 in use, one row past the 10-spot parlay that still gets a
    // price.
    f.group({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    f.ticket.beginRowPriceEntry(10);
    f.ticket.setRowPrice(10, 5);
    f.ticket.chooseDefaultWagerType("PA \"Parlay\"");
    EXPECT_EQ(f.ticket.currentDefault().type, "PA");
    EXPECT_EQ(f.ticket.currentDefault().baseUOM, 2);
    EXPECT_EQ(f.ticket.gca()[9].pricePerWay, 2);
    EXPECT_EQ(f.ticket.gca()[10].pricePerWay, 0); // no 11-spot pay table
    EXPECT_EQ(f.ticket.gca()[10].wagerType, "PA");
    // The hand-entered 5 is gone together with its mark, so choosing a default overrides prices
    // typed earlier.
    EXPECT_EQ(f.ticket.gca()[10].manualPrice, 0);
    f.ticket.ClearTheScreen();
    EXPECT_EQ(f.ticket.currentDefault().type, "RG");
}

} // namespace
} // namespace composition
