/*
 * Checks the rules a writer station applies around selling a ticket, by calling the writer
 * functions directly with literal inputs and comparing exact texts and numbers. The cases follow a
 * sale: games and price, refusals before it is sent, then the server's answer, which is either a
 * negative code turned into a message or a "|"-separated record turned into a ticket. The
 * late-outcome cases feed those same two kinds of answer back in encrypted form. No fixture or
 * state is shared, so the tests can run in any order.
 */
#include <writer/LostAnswers.h>
#include <writer/TicketRecall.h>
#include <writer/TicketSale.h>

#include <component/ComError.h>
#include <core/security/CryptAll.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TicketSale, ParlaysPlayTwoGamesAtTheirOwnPrice)
{
    // Kinds P and D give two games whatever count is passed (1 and 5 here), while S keeps the
    // count it was given.
    EXPECT_EQ(writer::gamesOnTicket("P", 1), 2);
    EXPECT_EQ(writer::gamesOnTicket("D", 5), 2);
    EXPECT_EQ(writer::gamesOnTicket("S", 3), 3);
    // An S ticket multiplies its price by the games, 5 x 3 = 15. A P ticket's 10 already covers
    // both of its games, so multiplying it would charge 20.
    EXPECT_DOUBLE_EQ(writer::ticketAmount(5, "S", 3), 15);
    EXPECT_DOUBLE_EQ(writer::ticketAmount(10, "P", 2), 10);
}

// Only a missing end of day after the day's finish time refuses; an equal time still sells.
TEST(TicketSale, TheEndOfDayCheckRefusesOnlyAfterTheFinishOfAnUnclosedDay)
{
    struct Case {
        const char *oldest, *now;
        bool refused;
    };
    // The first three rows have an oldest date one day before today, 2026-12-12, so the clock
    // decides: 23:31 is past the 23:30 finish, 23:30 is not. In the last row the oldest date is
    // today, so even 23:59 sells.
    for (const Case c : {Case{"2026-12-11", "23:31", true}, Case{"2026-12-11", "23:30", false},
                         Case{"2026-12-11", "08:00", false}, Case{"2026-12-12", "23:59", false}}) {
        SCOPED_TRACE(std::string(c.oldest) + " " + c.now);
        const auto refusal = writer::endOfDayRefusal(c.oldest, "2026-12-12", c.now, "23:30");
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal) {
            EXPECT_EQ(*refusal, "Transactions were found in Keno_Trans_Log.  An End of Day report must be run for "
                                "yesterday.");
        }
    }
}

TEST(TicketSale, TheLegalLimitIsPerGameAndAFreeTicketIsRefused)
{
    const std::string overLimit = "cmdPrint_Click:  The total amount of the wager is greater than the legal limit.  "
                                  "The legal limit is $4.";
    const std::string free = "cmdPrint_Click:  The total amount of the wager is equal to zero or there is no pay "
                             "table to support this wager.";
    struct Case {
        double amount;
        int games, limit;
        std::string refusal;
    };
    // The amount is divided over the games before it meets the limit: 15 over 3 games is 5 a game,
    // which passes a limit of 5 and fails a limit of 4. Zero and negative amounts get the other
    // message, although they are under the limit. An empty refusal stands for a wager that may be
    // sold.
    for (const Case &c : std::vector<Case>{{15, 3, 5, ""}, {15, 3, 4, overLimit}, {10, 2, 5, ""}, {0, 1, 5, free},
                                           {-1, 1, 5, free}}) {
        SCOPED_TRACE(std::to_string(c.amount) + " over " + std::to_string(c.games));
        EXPECT_EQ(writer::wagerLimitRefusal(c.amount, c.games, c.limit).value_or(""), c.refusal);
    }
    // With no games there is no per-game amount to compare, so the call throws instead of
    // returning a refusal text.
    EXPECT_THROW(writer::wagerLimitRefusal(5, 0, 5), platform::ComError);
}

// Every code has its message; -4 and a written ticket have none.
TEST(TicketSale, EveryResultCodeHasItsMessage)
{
    struct Case {
        const char *code;
        const char *message;
    };
    // The texts are compared character for character, doubled blanks included. MAIN and $100 come
    // from the arguments, and -5 shows the fallback for a code without wording of its own.
    const std::vector<Case> cases = {
        {"-1", "There are two games open.  Ticket write failed."},
        {"-3", "There is no sequence number in the keno_parent table for this terminal."},
        {"-5", "Unknown error: -5"},
        {"-11", "There are two records in the keno_shift  table for this location."},
        {"-13", "Wagering has been disabled for game location MAIN ."},
        {"-14", "There are two records in keno_game_config with the game location identifier of MAIN."},
        {"-15", "There are no records in keno_game_config with the  game location identifier of MAIN."},
        {"-25", "cmdPrint_Click:  The total amount of the wager is greater than the legal limit.  The legal limit "
                "is $100."},
        {"-26", "Attempted to insert a record into keno_child with a value less than  or equal to zero.  Ticket must "
                "have a value greater than zero.  Clear the screen  and attempt to re-enter the ticket."},
        {"-27", "Mismatch between wager type and special type.  Clear the screen and attempt to re-enter the ticket."},
        {"-28", "The game is closed.  Ticket write failed.  Write the ticket again once the next game opens."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(writer::saleCodeMessage(c.code, "MAIN", 100).value_or("none"), c.message) << c.code;
    // Walks -1 to -28 so that a code dropped from the mapping is noticed even if the table above
    // does not list it.
    for (int code = 1; code <= 28; ++code)
        EXPECT_EQ(writer::saleCodeMessage("-" + std::to_string(code), "MAIN", 100).has_value(), code != 4) << code;
    // An empty result means the answer is no known code, so a caller can go on to read it as a
    // ticket; -29 lies just past the range and also yields nothing.
    EXPECT_FALSE(writer::saleCodeMessage(" 5| 17|2026-12-12|10:00:00|4711", "MAIN", 100));
    EXPECT_FALSE(writer::saleCodeMessage("-29", "MAIN", 100));
}

TEST(TicketSale, AWrittenTicketGivesItsSerialAndAMalformedOneIsRefusedWhole)
{
    // The fields are amount, sequence, sale date, sale time and game number. Terminal 3 is padded
    // to 0003, and the blank before 17 becomes the one blank inside the serial.
    const auto ticket = writer::readSoldTicket(" 5| 17|2026-12-12|10:00:00|4711", "3");
    EXPECT_DOUBLE_EQ(ticket.amount, 5);
    EXPECT_EQ(ticket.serialNumber, "0003 17"); // the four-digit terminal the keypad reads
    EXPECT_EQ(ticket.saleDate, "2026-12-12");
    EXPECT_EQ(ticket.saleTime, "10:00:00");
    EXPECT_EQ(ticket.absoluteGame, 4711);
    // The ticket server writes the sequence without its sign blank; the serial keeps its blank.
    EXPECT_EQ(writer::readSoldTicket("5.00|17|2026-12-12|10:00:00|4711", "3").serialNumber, "0003 17");

    struct Case {
        const char *result;
        long error;
    };
    // Error 9 is a subscript out of range, for answers with too few fields, the empty one
    // included. Error 13 is a type mismatch, for an amount that is no number or a sixth field.
    for (const Case c : {Case{" 5| 17|2026-12-12|10:00:00", 9}, Case{"", 9}, Case{"x| 17|d|t|4711", 13},
                         Case{" 5| 17|d|t|4711|more", 13}}) {
        SCOPED_TRACE(c.result);
        try {
            writer::readSoldTicket(c.result, "3");
            // Without this a malformed answer that was read quietly would pass, since the check on
            // the number sits in the catch block.
            ADD_FAILURE() << "read";
        } catch (const platform::ComError &error) {
            EXPECT_EQ(error.number(), c.error);
        }
    }
}

// A call whose outcome the station learns later, at its next start too: a sale kept says whether a
// ticket stands, a sale the server refused says that nothing was sold.
TEST(TicketSale, ALateOutcomeTellsWhatTheServerKept)
{
    // The write_ticket answers are encrypted under the location name, so the MAIN given to
    // lateOutcomeText below has to match. The paid_ticket answer is passed as plain text.
    const auto encrypted = [](const std::string &text) { return core::CryptAll().Encrypt(text, "MAIN"); };
    const std::string call = "The sale sent at 12:00:00, whose outcome was not known, ";
    struct Case {
        std::string member;
        platform::Variant answer;
        std::string text;
    };
    for (const Case &c : {
             Case{"write_ticket", encrypted(" 5| 17|2026-12-12|10:00:00|4711"),
                  call + "was kept by the server: ticket 0003 17 stands in the draw and was never printed: void it, "
                         "or recall it for its numbers."},
             Case{"write_ticket", encrypted("-28"),
                  call + "was refused by the server, so nothing was sold: The game is closed.  Ticket write failed.  "
                         "Write the ticket again once the next game opens."},
             Case{"paid_ticket", std::string("0"),
                  "The payment sent at 12:00:00, whose outcome was not known, was kept by the server: it stands. See "
                  "Last Ten before doing it again."},
         }) {
        SCOPED_TRACE(c.text);
        const platform::LateOutcome outcome{"Quillmark.clsTicketCreate", c.member, {}, "12:00:00", true, c.answer, {}};
        EXPECT_EQ(writer::lateOutcomeText(outcome, "MAIN", "3"), c.text);
    }
}

} // namespace

TEST(TicketSale, TheSerialCarriesTheTerminalInTheFourDigitsTheKeypadReads)
{
    // Blanks around either part are dropped before the terminal is padded and one blank is put
    // between them. A ten-digit sequence is kept whole.
    const struct {
        const char *terminal;
        const char *sequence;
        const char *serial;
    } cases[] = {
        {"3", "17", "0003 17"},
        {"0012", " 45", "0012 45"},
        {" 7 ", " 5", "0007 5"},
        {"1026", "2000000014", "1026 2000000014"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(writer::ticketSerial(c.terminal, c.sequence), c.serial);
    }
    // A replayed ticket's answer has a different layout after its second field, but its sequence
    // still goes through the same serial form: terminal 12 and " 45" give 0012 45.
    EXPECT_EQ(writer::readReplayedTicket(" 2| 45|12/12/2026|12:00:00|11|1|gca|og|S||N", "12").serialNumber, "0012 45");
}
