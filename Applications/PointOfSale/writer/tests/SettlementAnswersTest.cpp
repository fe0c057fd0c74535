/*
 * Feeds literal answer texts to the functions that turn server answers into operator messages and
 * ticket fields, without a server or a screen. An operation's code function gives a message for an
 * answer it knows as a code and no value otherwise; its read function splits a successful answer
 * into fields and throws a ComError when fields are missing. The later tests cover the refusals
 * and prefill of the previous ball draw, the byte strings sent to printers and the roll-up
 * messages. Texts are compared character for character, so double spaces and odd punctuation in
 * them are part of what is expected.
 */
#include <writer/PreviousBallDraw.h>
#include <writer/PrinterMaintenance.h>
#include <writer/TicketPayment.h>
#include <writer/TicketRecall.h>
#include <writer/TicketVoid.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using writer::CodeMessage;

// Gives 0 when nothing is thrown, so expecting 9 or 13 also fails if the reader accepts the text.
// Exceptions of other types are not caught here and fail the test by themselves.
long errorNumberOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const platform::ComError &error) {
        return error.number();
    }
    return 0;
}

// The value behind "+" is cut off only for the codes that carry one and only when the answer has at
// most two parts, so a nine-field payout that begins "-6" is never taken for a code.
TEST(PaidAnswer, OnlyTheValueCodesAreCut)
{
    struct Case {
        const char *result;
        const char *code;
        const char *value;
    };
    // A value code that arrives without "+", like the bare "-6", keeps its code and gets an empty
    // value. The last case has nine parts, so the whole text stays in code even though it begins
    // with "-6".
    for (const Case c : {Case{"-6+12.5", "-6", "12.5"}, Case{"-18+1500", "-18", "1500"}, Case{"-19+6000", "-19", "6000"},
                         Case{"-25+0", "-25", "0"}, Case{"-27+3.5", "-27", "3.5"}, Case{"-10", "-10", ""},
                         Case{"-2", "-2", ""}, Case{"-6", "-6", ""},
                         Case{"-6.25+12/12/2026+12:00+1+10+3;5;12;33;?+0;0;BI;?+N+N", "-6.25+12/12/2026+12:00+1+10+3;5;12;33;?+0;0;BI;?+N+N", ""}}) {
        SCOPED_TRACE(c.result);
        const writer::PayCode cut = writer::cutPaidResult(c.result);
        EXPECT_EQ(cut.code, c.code);
        EXPECT_EQ(cut.value, c.value);
    }
    // An uncut payout matches no code and gives no message, which is how a payout is told from a
    // refusal.
    EXPECT_FALSE(writer::paidCodeMessage(writer::cutPaidResult("-6.25+12/12/2026+12:00+1+10+x+y+N+N"), "A1"));
}

// result is the raw answer before cutting; shown holds the three texts expected from it, with ""
// for a place that stays blank.
struct PaidCodeCase {
    const char *result;
    CodeMessage shown;
};

class PaidCodes : public testing::TestWithParam<PaidCodeCase> {};

TEST_P(PaidCodes, ShowTheirLabelBoxAndPoleText)
{
    const auto message = writer::paidCodeMessage(writer::cutPaidResult(GetParam().result), "A1");
    // Stops the test here when there is no message, since the lines below dereference it.
    ASSERT_TRUE(message);
    EXPECT_EQ(message->label, GetParam().shown.label);
    EXPECT_EQ(message->box, GetParam().shown.box);
    EXPECT_EQ(message->pole, GetParam().shown.pole);
}

// The value can choose the text as well as fill it: "-25+0" says the ticket did not win, while
// "-25+25" says it has been paid. For -18 and -19 the value goes into the label and the approval
// request into the box. The location passed in, A1, turns up in the texts of -13, -14 and -15.
// Only "0" sets a pole text in this table.
INSTANTIATE_TEST_SUITE_P(
    Table, PaidCodes,
    testing::Values(
        PaidCodeCase{"0", {"Ticket not a winner.", "", "Ticket not a winner."}},
        // A serial the site does not know: the pay says no such ticket, in its own words.
        PaidCodeCase{"-1", {"", "Ticket does not exist in the keno_parent table. Contact administrator.", ""}},
        PaidCodeCase{"-24", {"", "Ticket does not exist in the keno_parent table. Contact administrator.", ""}},
        PaidCodeCase{"-3", {"Ticket Paid, Void, or not Complete.", "", ""}},
        PaidCodeCase{"-6+12.5", {"", "The ticket is still active.  Current Ticket Value = 12.5", ""}},
        PaidCodeCase{"-8", {"", "There are no tickets in the keno_child table for the ticket being voided.", ""}},
        PaidCodeCase{"-13", {"", "Wagering has been disabled for game location A1 .", ""}},
        PaidCodeCase{"-14", {"", "There are two records in keno_game_config with the game location identifier of A1.", ""}},
        PaidCodeCase{"-15", {"", "There are no records in keno_game_config with the  game location identifier of A1.", ""}},
        PaidCodeCase{"-18+1500", {"Ticket is a winner.  Ticket Value = 1500", "Ticket requires Game Manager approval.", ""}},
        PaidCodeCase{"-19+6000",
                     {"Ticket is a winner.  Ticket Value = 6000",
                      "Ticket Requires Administrator approval (i.e. Greater permissions than Gaming Manager.).", ""}},
        PaidCodeCase{"-20", {"", "Ticket is a Late Pay.  Requires Gaming Manager approval.", ""}},
        PaidCodeCase{"-23", {"", "Pay out is over the satellite maximum.  The ticket must be cashed at main game.", ""}},
        PaidCodeCase{"-25+0", {"Ticket not a winner.", "", ""}},
        PaidCodeCase{"-25+25", {"Ticket has been paid.", "", ""}},
        PaidCodeCase{"-26", {"Ticket has been voided.", "", ""}},
        PaidCodeCase{"-27+3.5", {"Ticket is still active.  Current Ticket Value = 3.5", "", ""}},
        PaidCodeCase{"-28", {"", "This is an unclaimed ticket.  Ticket too old to pay.  Check late pay limit.", ""}},
        PaidCodeCase{"-29", {"", "Failed to write Last Ball Bonus transaction.", ""}},
        PaidCodeCase{"-30",
                     {"You have attempted to pay a ticket that is in the archives.    The ticket is either already "
                      "been paid or is a non-winner.",
                      "", ""}},
        PaidCodeCase{"-31", {"", "Ticket not on file: the site's database was restored; see the manager.", ""}}),
    [](const testing::TestParamInfo<PaidCodeCase> &info) {
        // GoogleTest wants parameter names made of letters, digits and underscores, and unique
        // within the suite. "-6+12.5" becomes "Code_6_12_5". Two results that differ only in
        // punctuation, such as "-6+1" and "-6.1", would collide, so a new row must stay distinct
        // after the replacement. The cast is needed because isalnum is undefined for negative char
        // values.
        std::string name = info.param.result;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return "Code" + name;
    });

TEST(PaidAnswer, EveryCodeOfTheServerHasAMessage)
{
    // The value codes come here bare, for example "-18" without an amount, and must still find a
    // message. Code -31 lies outside this loop and is checked by the table above.
    for (int code = 1; code <= 30; ++code) {
        if (code == 7)
            continue; // no code of a payment
        SCOPED_TRACE(code);
        EXPECT_TRUE(writer::paidCodeMessage(writer::cutPaidResult("-" + std::to_string(code)), "A1"));
    }
    EXPECT_FALSE(writer::paidCodeMessage(writer::cutPaidResult("-7"), "A1"));
}

TEST(PaidAnswer, ReadsThePayoutAndRefusesAMalformedOne)
{
    // The amount -25 has the same digits as the code "-25"; the nine fields make it a payout.
    // Money paid out is negative here, so this is a win of 25. The blanks around the last field
    // are trimmed, giving "Y".
    const auto paid = writer::readPaidTicket("-25+12/12/2026+12:01:02+3+998+3;5;12;33;?+0;0;BI;?+P+ Y ");
    EXPECT_EQ(paid.amount, -25);
    EXPECT_EQ(paid.paidDate, "12/12/2026");
    EXPECT_EQ(paid.paidTime, "12:01:02");
    EXPECT_EQ(paid.numberOfGames, 3);
    EXPECT_EQ(paid.gameNumber, 998);
    EXPECT_EQ(paid.ogArray, "3;5;12;33;?");
    EXPECT_EQ(paid.gcArray, "0;0;BI;?");
    EXPECT_EQ(paid.specialType, "P");
    EXPECT_EQ(paid.latePay, "Y");
    // Eight fields instead of nine give error 9. The next answer has all nine, but its amount is
    // not a number, which gives 13.
    EXPECT_EQ(errorNumberOf([] { writer::readPaidTicket("-25+d+t+3+998+og+gca+N"); }), 9);
    EXPECT_EQ(errorNumberOf([] { writer::readPaidTicket("lots+d+t+3+998+og+gca+N+N"); }), 13);
}

TEST(AuthorizeAnswer, CodesAndSuccess)
{
    // Success has a text of its own here. A code number belongs to its operation: -18 asks for a
    // manager's approval on a payment, but for a scan by the writer here, so the message tables
    // cannot be merged.
    EXPECT_EQ(writer::authorizeMessage("-3", "A1"), "Ticket Not found in keno_parent.");
    EXPECT_EQ(writer::authorizeMessage("-13", "A1"), "Wagering has been disabled for game location A1 .");
    EXPECT_EQ(writer::authorizeMessage("-18", "A1"), "Ticket must be scanned by writer.");
    EXPECT_EQ(writer::authorizeMessage("0", "A1"), "Authorization Successful");
}

TEST(VoidAnswer, CodesAndTheElevenFields)
{
    EXPECT_EQ(*writer::voidCodeMessage("-3", "A1"),
              "Either a Game is in progress, ticket has been completed, or ticket does not exist.  Ticket Void failed.");
    EXPECT_EQ(*writer::voidCodeMessage("-6", "A1"), "The ticket has expired. Try to pay the ticket.");
    EXPECT_EQ(*writer::voidCodeMessage("-20", "A1"), "Ticket requires Game Manager approval.");
    EXPECT_EQ(*writer::voidCodeMessage("-23", "A1"), "Cannot void an in progress parlay ticket.");
    EXPECT_EQ(*writer::voidCodeMessage("-24", "A1"), "Ticket not on file: the site's database was restored; see the manager.");
    EXPECT_EQ(*writer::voidCodeMessage("-25", "A1"),
              "This ticket was sold by another writer. A game manager must approve its void.");
    // Runs from -1 to -25 without a gap, and -26 marks the end of the known codes. A code added to
    // the void operation has to move both this bound and the check after it.
    for (int code = 1; code <= 25; ++code)
        EXPECT_TRUE(writer::voidCodeMessage("-" + std::to_string(code), "A1")) << code;
    EXPECT_FALSE(writer::voidCodeMessage("-26", "A1"));

    // The leading -6 is read as the refund, although "-6" alone is the code for an expired ticket.
    // The empty text between the two plus signs still counts as a field: it becomes an empty
    // special type and keeps the games drawn and the first game in their places. Dropping the last
    // field leaves ten and gives error 9.
    const auto voided = writer::readVoidedTicket("-6+-10+12/12/2026+12:00:00+3+12+og+gca++2+10");
    EXPECT_EQ(voided.refund, -6);
    EXPECT_EQ(voided.winnings, -10);
    EXPECT_EQ(voided.gamesLeft, 3);
    EXPECT_EQ(voided.openGame, 12);
    EXPECT_EQ(voided.specialType, "");
    EXPECT_EQ(voided.gamesDrawn, 2);
    EXPECT_EQ(voided.firstGame, 10);
    EXPECT_EQ(errorNumberOf([] { writer::readVoidedTicket("-6+-10+d+t+3+12+og+gca++2"); }), 9);
}

TEST(RecallAnswer, CodesRefusalsAndFields)
{
    // Found neither among the day's tickets nor in the archive: said in the writer's words.
    EXPECT_EQ(*writer::recallCodeMessage("-1.5"),
              "This ticket does not stand: it was never sold, or its sale was not kept.  There is nothing to recall.");
    // Codes are given as text and can have a fraction: "-1.5" above is a code in its own right, so
    // turning answers into whole numbers would lose it.
    EXPECT_EQ(*writer::recallCodeMessage("-3"), "Bad Parent information from keno_Parent.  Ticket replay failed.");
    EXPECT_EQ(*writer::recallCodeMessage("-5"), "Ticket not on file: the site's database was restored; see the manager.");
    EXPECT_FALSE(writer::recallCodeMessage("-4"));
    // A copy whose row could not be written (-4) is neither a code nor a ticket.
    EXPECT_EQ(errorNumberOf([] { writer::readRecalledTicket("-4"); }), 9);

    struct Case {
        const char *type;
        const char *message;
    };
    for (const Case c : {Case{"B", "This is a Bottom ticket.  A Bottom ticket cannot be recalled. The screen will now be cleared."},
                         Case{"E", "This is an Edge ticket.  A Edge ticket cannot be recalled. The screen will now be cleared."},
                         Case{"G", "This is a Bingo ticket.  A Bingo ticket cannot be recalled. The screen will now be cleared."}})
        EXPECT_EQ(*writer::recallRefusal(c.type), c.message);
    // An empty type counts as a normal ticket, as "N" and "P" do, and is not refused.
    for (const char *normal : {"", "N", "P"})
        EXPECT_FALSE(writer::recallRefusal(normal)) << normal;

    // A recalled ticket has nine fields, with the largest grouping in sixth place and the first
    // game in seventh.
    const auto recalled = writer::readRecalledTicket("3+S+CUST+3;5;12;33;?+0;0;BI;?+3+998+N+Y");
    EXPECT_EQ(recalled.numOfGames, 3);
    EXPECT_EQ(recalled.customerId, "CUST");
    EXPECT_EQ(recalled.largestGrouping, 3);
    EXPECT_EQ(recalled.firstGame, 998);
    EXPECT_EQ(recalled.specialType, "N");
    EXPECT_EQ(recalled.archiveFlag, "Y");

    EXPECT_EQ(*writer::savedRecallCodeMessage("-1"), "Invalid Saved Ticket Number.  Ticket Recall failed.");
    // A saved ticket has only five fields and carries the largest grouping last, so the two
    // readers cannot share field positions.
    EXPECT_EQ(writer::readSavedTicket("2+S+og+gca+3").largestGrouping, 3);
}

TEST(ReplayAnswer, CodesAndTheNewSerial)
{
    EXPECT_EQ(*writer::replayCodeMessage("-6", "A1", 100),
              "There are two records for this location.in the keno_shift table.  Ticket replay failed.");
    // The third argument is the legal wager limit; it appears in the text of -28 below as "$100".
    EXPECT_EQ(*writer::replayCodeMessage("-21", "A1", 100), "Ticket is still active.  Cannot be replayed.");
    // The whole answer, including what follows the bar, is repeated behind "Unknown error: ", so
    // the server's own reason reaches the operator.
    EXPECT_EQ(*writer::replayCodeMessage("-15|Disk full", "A1", 100), "Unknown error: -15|Disk full");
    EXPECT_EQ(*writer::replayCodeMessage("-28", "A1", 100),
              "cmdPrint_Click:  The total amount of the wager is greater than the legal limit.  The legal limit is $100.");
    EXPECT_EQ(*writer::replayCodeMessage("-29", "A1", 100),
              "The game is closed.  Ticket replay failed.  Replay the ticket again once the next game opens.");
    EXPECT_EQ(*writer::replayCodeMessage("-30", "A1", 100),
              "Ticket not on file: the site's database was restored; see the manager.");
    // Holds the codes whose wording is not compared above, which is why -6, -15, -21 and -28 to
    // -30 are absent.
    for (const char *code : {"-1", "-1.5", "-2", "-2.5", "-3", "-4", "-5", "-7", "-8", "-9", "-10", "-11", "-12", "-13",
                             "-14", "-16", "-17", "-18", "-19", "-20", "-22", "-23", "-24", "-25", "-26", "-27"})
        EXPECT_TRUE(writer::replayCodeMessage(code, "A1", 100)) << code;

    // A replay answer is split at "|", not "+". The new serial joins the second argument, the
    // trimmed second field and one blank: "0012" and " 45" give "0012 45". The leading zeros
    // survive because that part stays text, whereas the price " 2" is read as a number.
    const auto replayed = writer::readReplayedTicket(" 2| 45|12/12/2026|12:00:00|11|1|gca|og|S||N", "0012");
    EXPECT_EQ(replayed.serialNumber, "0012 45");
    EXPECT_EQ(replayed.price, 2);
    EXPECT_EQ(replayed.firstGame, 11);
    EXPECT_EQ(replayed.archiveFlag, "N");
}

TEST(PreviousBallDraw, TheClockRefusesOnlyItsLastTenSeconds)
{
    // The limit lies between 9 and 10 seconds: "00:09" is refused and "00:10" is not. "01:05"
    // shows that the minutes count too, since its seconds alone would fall under the limit. A
    // blank clock does not block the draw.
    for (const char *refused : {"00:09", "00:00"})
        EXPECT_TRUE(writer::ballDrawClockRefusal(refused)) << refused;
    for (const char *allowed : {"00:10", "01:05", "", "  "})
        EXPECT_FALSE(writer::ballDrawClockRefusal(allowed)) << allowed;
}

TEST(PreviousBallDraw, GameStatusAndOpenGameRefusals)
{
    // Status 0 is the one value here that lets the draw go on. Values without a message of their
    // own, such as -3, get the general error text and still refuse.
    EXPECT_EQ(*writer::gameStatusRefusal(1, "A1"),
              "There is a game in progress.  Cannot generate a ball draw, while a game is in progress.");
    EXPECT_EQ(*writer::gameStatusRefusal(-2, "A1"), "There is no record in the KENO_BDRAWPARAM2 table for location A1.");
    EXPECT_EQ(*writer::gameStatusRefusal(-1, "A1"),
              "There is more than one record in the KENO_BDRAWPARAM2 table for location A1.");
    EXPECT_EQ(*writer::gameStatusRefusal(-3, "A1"), "Unknown error - call system administrator");
    EXPECT_FALSE(writer::gameStatusRefusal(0, "A1"));
    EXPECT_EQ(*writer::openGameRefusal(-2, "A1"), "There is no game open for location A1.");
    EXPECT_EQ(*writer::openGameRefusal(-1, "A1"), "There is more than one game open for location A1.");
    // A positive value is the number of the open game itself, so it passes; -1 and -2 report why
    // no single game could be named.
    EXPECT_FALSE(writer::openGameRefusal(5, "A1"));
}

// The keypad offers the game before the open one, never the number shown as 0.
TEST(PreviousBallDraw, ThePrefillSkipsTheGameShownAsZero)
{
    struct Case {
        long openGame;
        int range;
        const char *prefill;
    };
    // The cases fit the previous game number modulo range + 1, with a result of 0 replaced by the
    // range. With range 999, open game 1002 gives 1001, shown as 1. Open game 1001 gives 1000,
    // which would show as 0, so 999 is offered. Open game 1 has no game before it and also gives
    // the range, 999 or 99.
    for (const Case c : {Case{5, 999, "4"}, Case{1, 999, "999"}, Case{1, 99, "99"}, Case{1001, 999, "999"},
                         Case{2001, 999, "999"}, Case{1002, 999, "1"}}) {
        SCOPED_TRACE(c.openGame);
        EXPECT_EQ(writer::previousGamePrefill(c.openGame, c.range), c.prefill);
    }
}

TEST(PrinterMaintenance, ResetJobsInBothLanguages)
{
    int waits = 0;
    // Adds up the requested seconds instead of sleeping, so the test runs at once and can still
    // check how long a job would pause.
    const auto wait = [&waits](int seconds) { waits += seconds; };
    const std::string eltron = writer::printerResetJob(true, wait);
    EXPECT_EQ(eltron, std::string("\x0d\x0a" "OC\x0d\x0a" "N\x0d\x0a" "q784\x0d\x0a" "Q20,0\x0d\x0a" "rY\x0d\x0a"
                                  "U\x0d\x0a" "P1\x0d\x0a"));
    // The job is 2 bytes of line end followed by seven commands with their own line ends: 4 + 3 +
    // 6 + 7 + 4 + 3 + 4 = 31.
    EXPECT_EQ(eltron.size(), 33u);
    EXPECT_EQ(waits, 0);

    const std::string dataMax = writer::printerResetJob(false, wait);
    // The literal is split after "\x01" because a hex escape takes in every hex digit that
    // follows: joined to the "D" it would become the single byte 0x1D. The "#" is no hex digit and
    // needs no split.
    EXPECT_EQ(dataMax, std::string("\x01" "D\x0d" "\x01#\x0d" "\x01#\x0d" "\x01#\x0d"));
    EXPECT_EQ(dataMax.size(), 12u);
    // The pauses of this job come to 9 seconds in total, while the other language asks for none.
    EXPECT_EQ(waits, 9);

    EXPECT_EQ(*writer::printerMemoryResetJob(true), std::string("\x0d\x0a" "M340,5,5\x0d\x0a" "U\x0d\x0a" "P1\x0d\x0a"));
    EXPECT_EQ(writer::printerMemoryResetJob(true)->size(), 19u);
    // This printer language has no memory reset job, so a caller must test the result before
    // sending it.
    EXPECT_FALSE(writer::printerMemoryResetJob(false));
}

TEST(RollUp, MessagesOfItsAnswers)
{
    // Success has a message as well, so a known answer gives the operator a text either way; an
    // unknown one like "-9" gives no value.
    EXPECT_EQ(*writer::rollUpMessage("0"), "Build of Keno_RolledUp_DailyWagers successful");
    EXPECT_EQ(*writer::rollUpMessage("-6"), "Total Sales Not greater than zero.");
    EXPECT_EQ(*writer::rollUpMessage("-8"), "Delete of keno_expectedreturns failed.");
    EXPECT_FALSE(writer::rollUpMessage("-9"));
}

} // namespace
