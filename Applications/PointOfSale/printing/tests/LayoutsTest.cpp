/*
 * Runs the label layouts in both printer languages, EPL2 and DPL, and checks the jobs that land in
 * the spool folder of the TicketPrinter queue. One test compares whole jobs byte for byte with
 * golden files; the others look at single lines, at failure messages and at pauses. A test fills a
 * ticket or receipt, adds the sale data and the setup from station(), calls a print function and
 * reads the result back through jobs(). The queue, the clock and the recorded sleeps belong to the
 * fixture, so the cases inside one test share them and their jobs pile up in order.
 */
#include "PrintingFixture.h"

#include <printing/ReceiptLayouts.h>

#include <component/ComError.h>

#include <algorithm>
#include <functional>

namespace printing::test {
namespace {

// A group string holds, for each group, a count, that many numbers and a closing question mark:
// here one group of 5, namely 3, 17, 25, 44 and 80.
const std::string kOneGroup = "5;3;17;25;44;80;?";

// rows() files a way under its spot count, so the 5-spot way lands at index 4 of 15 rows. One way
// at one dollar makes a game cost 1.00, which the price cases further down count on.
TicketImage oneGroupTicket()
{
    TicketImage ticket;
    ticket.ogArray = kOneGroup;
    ticket.gca = rows({{5, 1, 1, "Regular"}});
    return ticket;
}

// Takes absGame before games, while the TicketArgs list has games first; both are integers, so a
// swap at a call would still compile. The trailing empty strings leave an ordinary sale, and the
// replay cases set replay and replayedTicket afterwards.
TicketArgs sale(const std::string &number, long absGame, int games)
{
    return {number, "2026-03-13", "14:22:07", games, absGame, "", ""};
}

// Every job kind as the ticket printer receives it, against a job written out by hand.
TEST_F(PrintingTest, JobsMatchTheirGoldenFiles)
{
    // The lambdas need no capture, because station() is static and the other helpers are free
    // functions. They check the outcome of a ticket themselves; the job is compared in the loop
    // after the table.
    const struct {
        const char *golden;
        std::function<void()> print;
    } cases[] = {
        {"ticket-one-group.epl2",
         [] {
             const auto outcome = printTicket(Language::EPL2, station(), oneGroupTicket(), sale("0007 1234", 5998, 1));
             EXPECT_TRUE(outcome.printed);
             EXPECT_TRUE(outcome.messages.empty());
         }},
        {"ticket-ways-overflow.dpl",
         [] {
             // 27 groups (two-letter labels) and 16 priced spot counts: one line past the fifteenth.
             StationSetup setup = station();
             setup.maxNumsInGroup = 16;
             TicketImage ticket;
             // Gives "1;1;?1;2;?" and so on up to "1;27;?", so the single letters run out at Z
             // with group 26 and the last group needs two.
             for (int n = 1; n <= 27; ++n)
                 ticket.ogArray += "1;" + std::to_string(n) + ";?";
             // Sized by hand to match the raised maxNumsInGroup, since rows() gives 15 rows unless
             // told otherwise.
             ticket.gca.resize(16);
             for (auto &row : ticket.gca)
                 row = {1, 0.1, "WY", 0, 0, "Way"};
             ticket.quickPicked = true;
             const auto outcome = printTicket(Language::DPL, setup, ticket, sale("0007 1234", 5998, 1));
             EXPECT_TRUE(outcome.printed);
             // Overflow is a warning and not a failure: printed stays true although a message
             // comes back.
             EXPECT_EQ(outcome.messages, Messages{"Number of Groups Printed has gone beyond 16"});
         }},
        {"ticket-order-matters.epl2",
         [] {
             TicketImage ticket;
             ticket.specialType = "P";
             // The numbers are out of ascending order, 17 then 3 then 44, so the input can tell
             // the picked order from a sorted one.
             ticket.ogArray = "3;17;3;44;?";
             ticket.gca = rows({{3, 1, 2, "Order Matters"}});
             // The game count goes in twice, on the image and in the sale, and the case keeps both
             // at 3.
             ticket.numOfGames = 3;
             TicketArgs args = sale("0007 1235", 1001, 3);
             args.replay = "Y";
             args.replayedTicket = "0003 0456";
             EXPECT_TRUE(printTicket(Language::EPL2, station(), ticket, args).printed);
         }},
        {"ticket-order-matters.dpl",
         [] {
             StationSetup setup = station();
             setup.printer.sideBarCode = "Y";
             TicketImage ticket;
             ticket.specialType = "P";
             ticket.ogArray = "3;17;3;44;?";
             ticket.gca = rows({{3, 1, 2, "Order Matters"}});
             ticket.numOfGames = 3;
             TicketArgs args = sale("0007 1235", 1001, 3);
             args.replay = "Y";
             args.replayedTicket = "0003 0456";
             EXPECT_TRUE(printTicket(Language::DPL, setup, ticket, args).printed);
         }},
        {"ticket-region.epl2",
         [] {
             TicketImage ticket;
             ticket.specialType = "E";
             // No group string is set for this ticket; its specialType letter alone names the
             // region.
             ticket.gca = rows({{1, 1, 5, "Edge"}});
             ticket.numOfGames = 2;
             EXPECT_TRUE(printTicket(Language::EPL2, station(), ticket, sale("0007 1236", 5998, 2)).printed);
         }},
        {"zigbo.epl2",
         [] {
             TicketImage ticket;
             ticket.specialType = "G";
             ticket.card = {{1, 5, 9, 12, 15}, {16, 20, 22, 27, 30}, {31, 35, 38, 41, 45}, {46, 50, 52, 57, 60},
                            {61, 66, 70, 75, 80}};
             // The rows add up to 1.00 a game: 5 ways at 0.10 are 0.50, 8 at 0.05 are 0.40, and 1
             // at 0.10 is 0.10.
             ticket.gca = rows({{4, 5, 0.1, "ZIGBO"}, {5, 8, 0.05, "ZIGBO"}, {8, 1, 0.1, "ZIGBO"}});
             ticket.numOfGames = 2;
             EXPECT_TRUE(printTicket(Language::EPL2, station(), ticket, sale("0007 1237", 5998, 2), "B").printed);
         }},
        {"zigbo.dpl",
         [] {
             StationSetup setup = station();
             setup.printer.sideBarCode = "Y";
             TicketImage ticket;
             ticket.specialType = "G";
             ticket.card = {{1, 5, 9, 12, 15}, {16, 20, 22, 27, 30}, {31, 35, 38, 41, 45}, {46, 50, 52, 57, 60},
                            {61, 66, 70, 75, 80}};
             ticket.gca = rows({{4, 5, 0.1, "ZIGBO"}, {5, 8, 0.05, "ZIGBO"}, {8, 1, 0.1, "ZIGBO"}});
             ticket.numOfGames = 2;
             TicketArgs args = sale("0007 1238", 5998, 2);
             args.replay = "Y";
             args.replayedTicket = "0002 0077";
             EXPECT_TRUE(printTicket(Language::DPL, setup, ticket, args, "B").printed);
         }},
        {"void.epl2",
         [] {
             const ReceiptTicket ticket{"", kOneGroup, rows({{5, 1, 1, "Regular"}})};
             // The amount is negative for a void: 2 games of the one-dollar way give -2.
             printVoidReceipt(Language::EPL2, station(), ticket, {"0007 1234", "2026-03-13", "15:00:00", 2, 6001, -2, ""});
         }},
        {"latepaid.epl2",
         [] {
             const ReceiptTicket ticket{"", kOneGroup, rows({{5, 1, 1, "Regular"}})};
             // The last field is " Y " here and "y" in the DPL case, so the goldens pin how
             // padding and lower case are read. The closing 0 asks for no pause.
             printPaidReceipt(Language::EPL2, station(), ticket,
                              {"0007 1234", "2026-03-13", "16:30:00", 1, 998, 1234.5, " Y "}, 0);
         }},
        {"paid.dpl",
         [] {
             const ReceiptTicket ticket{"", kOneGroup, rows({{5, 1, 1, "Regular"}})};
             printPaidReceipt(Language::DPL, station(), ticket,
                              {"0007 1234", "2026-03-13", "16:30:00", 1, 998, 25.5, "y"}, 0);
         }},
        {"copy.epl2",
         [] {
             TicketImage ticket;
             // Group A is 7 and 8, group B is 9. The three ways follow from that: 1 spot is B, 2
             // spots are A, and 3 spots are both together. The 3-spot row has a way but a price of
             // 0.
             ticket.ogArray = "2;7;8;?1;9;?";
             ticket.gca = rows({{1, 1, 1, "Regular"}, {2, 1, 1, "Regular"}, {3, 1, 0, "Regular"}});
             ticket.numOfGames = 5;
             Messages messages;
             // A copy takes two steps: the board is built first and then handed to the print call.
             // Each language has its own pair of functions, so the Eltron board goes with the
             // Eltron copy.
             const auto board = ticketBoardEltron(ticket, station(), messages);
             EltronPrintCopy(station(), ticket, board, {"0007 0042", "2026-03-14", "10:11:12", 5, 1002});
         }},
        {"copy.dpl",
         [] {
             TicketImage ticket;
             ticket.ogArray = "2;7;8;?1;9;?";
             ticket.gca = rows({{1, 1, 1, "Regular"}, {2, 1, 1, "Regular"}, {3, 1, 0, "Regular"}});
             ticket.numOfGames = 5;
             Messages messages;
             const auto board = ticketBoardDataMax(ticket, station(), messages);
             DataMaxPrintCopy(station(), ticket, board, {"0007 0042", "2026-03-14", "10:11:12", 5, 1002});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.golden);
        // The cases share one queue, so the count before the call shows that this case sent
        // exactly one job. Without it, a case that printed nothing would be compared with the job
        // of the case before.
        const std::size_t before = jobs().size();
        c.print();
        const auto sent = jobs();
        ASSERT_EQ(sent.size(), before + 1);
        const std::string expected = golden(c.golden);
        // Compared inside EXPECT_TRUE so that a failure shows the first differing line rather than
        // two whole jobs.
        EXPECT_TRUE(sent.back() == expected) << firstDifference(sent.back(), expected);
    }
}

// A ticket whose job cannot be submitted is reported, not taken for printed; the sale stays done
// and the writer station offers the copy. Receipts and copies raise to their command.
TEST_F(PrintingTest, JobThatCannotBeSubmittedIsReportedAsFailure)
{
    // Deleting the queue's folder makes each submission below fail after the image has been
    // composed.
    removeTicketPrinter();
    const std::string noQueue = " 5 %s: Error in sPrintLabelInvalid procedure call or argument";
    const struct {
        Language language;
        const char *procedure;
        // The special type picks the procedure named in the message: "P" the order-matters layout,
        // "G" the bingo layout, while "" and "N" both take the plain one.
        std::string specialType;
    } cases[] = {
        {Language::EPL2, "EltronPrint", ""},
        {Language::EPL2, "EltronPrintOrderMatters", "P"},
        {Language::DPL, "DataMaxPrint", "N"},
        {Language::DPL, "DataMaxPrintOrderMatters", "P"},
        {Language::EPL2, "EltronPrintBingo", "G"},
        {Language::DPL, "DataMaxPrintBingo", "G"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.procedure);
        TicketImage ticket = oneGroupTicket();
        ticket.specialType = c.specialType;
        // Only the bingo layouts get a card; the other cases print from the group string.
        if (c.specialType == "G")
            ticket.card = {{1, 5, 9, 12, 15}, {16, 20, 22, 27, 30}, {31, 35, 38, 41, 45}, {46, 50, 52, 57, 60},
                           {61, 66, 70, 75, 80}};
        const auto outcome = printTicket(c.language, station(), ticket, sale("0007 1234", 5998, 1));
        EXPECT_FALSE(outcome.printed);
        // The longest name, DataMaxPrintOrderMatters, makes a message of 83 characters, so 160
        // leaves room and nothing is cut off.
        char expected[160];
        std::snprintf(expected, sizeof expected, noQueue.c_str(), c.procedure);
        EXPECT_EQ(outcome.messages, Messages{expected});
    }
    const ReceiptTicket receipt{"", kOneGroup, rows({{5, 1, 1, "Regular"}})};
    EXPECT_THROW(printVoidReceipt(Language::DPL, station(), receipt, {"0007 1234", "", "", 1, 1, -1, ""}),
                 platform::ComError);
    EXPECT_THROW(printPaidReceipt(Language::EPL2, station(), receipt, {"0007 1234", "", "", 1, 1, 1, ""}, 0),
                 platform::ComError);
}

// The parts of the image that follow the ticket's values, checked line by line.
TEST_F(PrintingTest, TicketLinesFollowTheTicket)
{
    // Job lines end in a carriage return. The result runs from the first match of head up to the
    // next one, or to the end of the job when none follows, and "(none)" stands for a head that
    // does not occur.
    const auto lineOf = [](const std::string &job, const std::string &head) {
        const std::size_t at = job.find(head);
        return at == std::string::npos ? std::string("(none)") : job.substr(at, job.find('\r', at) - at);
    };
    // The price cases all use the one-dollar way: a straight ticket for 3 games prints 3 x 1.00 =
    // $3.00, while types P and D print $1.00 however many games are played.
    const struct {
        const char *what;
        Language language;
        std::string ticketType;
        int games;
        bool quickPicked;
        std::string replay;
        std::string sideBarCode;
        const char *head;
        // The whole line up to its carriage return. The date case expects 03/14/2026, which is the
        // fixture's clock, and not the 2026-03-13 that sale() passes in.
        const char *expected;
    } cases[] = {
        {"three games of a straight ticket", Language::EPL2, "S", 3, false, "", "N", "A540,1135",
         "A540,1135,0,2,2,3,N,\"$3.00\""},
        {"a parlay prints its one-game price", Language::EPL2, "P", 3, false, "", "N", "A540,1135",
         "A540,1135,0,2,2,3,N,\"$1.00\""},
        {"a daily double too", Language::DPL, "D", 2, false, "", "N", "121100000550240", "121100000550240$1.00"},
        {"quick pick wins over replay", Language::EPL2, "S", 1, true, "Y", "N", "A430,850",
         "A430,850,0,3,1,1,N,\"Date & Time     QP\""},
        {"quick-picked replay shows no ticket parts", Language::EPL2, "S", 1, true, "Y", "N", "A430,880",
         "A430,880,0,3,1,1,N,\"03/14/2026\""},
        {"DPL replay", Language::DPL, "S", 1, false, "Y", "N", "111100002950240", "111100002950240Date/Time REPLAY"},
        {"side bar code only for exactly Y", Language::DPL, "S", 1, false, "", "y", "2a31050", "(none)"},
        {"side bar code for Y", Language::DPL, "S", 1, false, "", "Y", "2a31050", "2a3105006000375T-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        StationSetup setup = station();
        setup.printer.sideBarCode = c.sideBarCode;
        TicketImage ticket = oneGroupTicket();
        ticket.ticketType = c.ticketType;
        ticket.numOfGames = c.games;
        ticket.quickPicked = c.quickPicked;
        // The ticket number is just "T", which is why the side bar code line is expected to end in
        // "T-".
        TicketArgs args = sale("T", 1, c.games);
        args.replay = c.replay;
        // Set in every case, so the replay flag alone decides whether the ticket counts as a
        // replay.
        args.replayedTicket = "0001 1234";
        // Has to stop the test on failure: without a job, jobs().back() would read an empty list
        // or the job of an earlier case.
        ASSERT_TRUE(printTicket(c.language, setup, ticket, args).printed);
        EXPECT_EQ(lineOf(jobs().back(), c.head), c.expected);
    }
}

// The other replayed numbers have two parts, as in "0003 0456"; "007" has no second part to take.
// The error comes up while the image is being composed, so it is reported without the sPrintLabel
// text and the queue stays empty.
TEST_F(PrintingTest, ReplayedTicketTooShortForASequencePartPrintsNothing)
{
    TicketArgs args = sale("0007 1234", 1, 1);
    args.replay = "Y";
    args.replayedTicket = "007";
    const auto outcome = printTicket(Language::EPL2, station(), oneGroupTicket(), args);
    EXPECT_FALSE(outcome.printed);
    EXPECT_EQ(outcome.messages, Messages{" 5 EltronPrint: Invalid procedure call or argument"});
    EXPECT_TRUE(jobs().empty());
}

TEST_F(PrintingTest, DataMaxPaidReceiptPausesForThePrinter)
{
    const ReceiptTicket ticket{"", kOneGroup, rows({{5, 1, 1, "Regular"}})};
    printPaidReceipt(Language::DPL, station(), ticket, {"0007 1234", "", "", 1, 1, 1, ""}, 750);
    ASSERT_FALSE(sleeps.empty());
    // Requires every recorded sleep to be the 750 passed in, without fixing how many pauses there
    // are.
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 750), std::ptrdiff_t(sleeps.size()));
    // Cleared so that the three calls below are judged alone: a void takes no pause argument, EPL2
    // ignores the 750, and DPL with 0 does not sleep.
    sleeps.clear();
    printVoidReceipt(Language::DPL, station(), ticket, {"0007 1234", "", "", 1, 1, -1, ""});
    printPaidReceipt(Language::EPL2, station(), ticket, {"0007 1234", "", "", 1, 1, 1, ""}, 750);
    printPaidReceipt(Language::DPL, station(), ticket, {"0007 1234", "", "", 1, 1, 1, ""}, 0);
    EXPECT_TRUE(sleeps.empty());
    // One job from the paused receipt and three from the silent ones, so leaving out the pause
    // does not leave out the print.
    EXPECT_EQ(jobs().size(), 4u);
}

} // namespace
} // namespace printing::test
