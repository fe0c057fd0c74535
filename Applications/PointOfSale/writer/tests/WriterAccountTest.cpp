/*
 * Pins down the texts, codes and number sets that functions of the writer namespace return for
 * given input; the tests set up no form and no database. Receipt printing is driven through two
 * callables the test supplies, one for a copy and one for a pause, so a broken printer is just a
 * counter reaching zero. The board regions are one parameterised test run over a table of cases.
 */
#include <writer/RegionWagers.h>
#include <writer/WriterAccount.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(WriterAccount, PoleLinesOweOrWinByTheTotalsSign)
{
    EXPECT_EQ(writer::totalLine(5, ""), " Total Owed:  5");
    EXPECT_EQ(writer::totalLine(0, ""), " Total Owed:  0");
    EXPECT_EQ(writer::totalLine(-20, "Winner!"), "Winner! Total Wins:  20");
    EXPECT_EQ(writer::welcomeLine("Lucky Star"), "Welcome to Lucky Star");
}

// Receipts leave the queue only once all their copies printed: a failure part-way leaves exactly
// the receipts still owed, and the next cash-out prints those and nothing twice.
TEST(WriterAccount, ACashOutCutShortKeepsOnlyTheReceiptsNotPrintedWhole)
{
    std::vector<writer::PaidReceipt> queue(3);
    queue[0].TicketInfo = "3 1";
    queue[1].TicketInfo = "3 2";
    queue[2].TicketInfo = "3 3";
    std::vector<std::string> printed;
    int pauses = 0;
    int failAt = 4; // the second copy of the second receipt
    // The counter drops before each copy: 4 to 3, 2 and 1 for three good copies, then 0 throws
    // before the fourth is recorded. In the second run it goes on below zero, so the same callable
    // never throws again.
    const auto print = [&](const writer::PaidReceipt &receipt) {
        if (--failAt == 0)
            throw platform::ComError(57, "printing", "Device I/O error");
        printed.push_back(receipt.TicketInfo);
    };
    EXPECT_THROW(writer::printPaidReceipts(queue, 2, print, [&] { ++pauses; }), platform::ComError);
    EXPECT_EQ(printed, (std::vector<std::string>{"3 1", "3 1", "3 2"}));
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].TicketInfo, "3 2");

    printed.clear();
    writer::printPaidReceipts(queue, 2, print, [&] { ++pauses; });
    EXPECT_EQ(printed, (std::vector<std::string>{"3 2", "3 2", "3 3", "3 3"}));
    EXPECT_TRUE(queue.empty());
    // One pause follows each copy that printed, the last one included, and none follows the copy
    // that threw.
    EXPECT_EQ(pauses, 3 + 4);
}

TEST(WriterAccount, SaveAndCouponAnswers)
{
    EXPECT_EQ(writer::saveTicketMessage(" 12"), "The saved ticket number is  12.  You will need to remember this number to "
                                                "recall this pre-programmed ticket.");
    // A negative answer is a code, not a ticket number; one without a text of its own is still
    // shown with its value.
    EXPECT_EQ(writer::saveTicketMessage("-6"), "Unknown error: -6");
    EXPECT_EQ(writer::saveTicketMessage("-7"), "There are two records in the keno_shift  table for this location.");
    EXPECT_TRUE(writer::isSaveTicketCode("-1"));
    EXPECT_FALSE(writer::isSaveTicketCode(" 12"));
    EXPECT_EQ(writer::adjustmentCodeMessage("-4").value_or(""),
              "Writer is logged into multiple terminals.  Cannot write the transaction.");
    // Neither 0 nor -7 has a text here, although -7 has one among the save answers: the two code
    // lists are separate.
    EXPECT_FALSE(writer::adjustmentCodeMessage("0"));
    EXPECT_FALSE(writer::adjustmentCodeMessage("-7"));
}

// The numbers in both lists are samples from the borders of a region, while the count fixes its
// full size.
struct RegionCase {
    const char *name;
    const char *specialType;
    std::size_t count;
    std::vector<int> in;
    std::vector<int> out;
};

class RegionNumbers : public testing::TestWithParam<RegionCase> {};

TEST_P(RegionNumbers, MarkTheirPartOfTheBoard)
{
    const auto &c = GetParam();
    const auto numbers = writer::regionNumbers(c.specialType);
    EXPECT_EQ(numbers.size(), c.count);
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    for (const int n : c.in)
        EXPECT_NE(std::find(numbers.begin(), numbers.end(), n), numbers.end()) << n;
    for (const int n : c.out)
        EXPECT_EQ(std::find(numbers.begin(), numbers.end(), n), numbers.end()) << n;
}

// The edge has 32 numbers: the rows 1 to 10 and 71 to 80, plus both ends of the six rows between.
// Case names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Regions, RegionNumbers,
                         testing::Values(RegionCase{"Bottom", "B", 40, {41, 80}, {40}},
                                         RegionCase{"Top", "T", 40, {1, 40}, {41}},
                                         RegionCase{"Left", "L", 40, {1, 5, 71, 75}, {6, 76}},
                                         RegionCase{"Right", "R", 40, {6, 10, 20, 80}, {5, 75}},
                                         RegionCase{"Edge", "E", 32, {1, 10, 11, 20, 61, 70, 71, 80}, {12, 45}}),
                         [](const testing::TestParamInfo<RegionCase> &info) { return info.param.name; });

} // namespace
