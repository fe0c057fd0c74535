/*
 * Holds the checks and conversions around selling a ticket. TicketSeller's sell runs them in
 * order: the end-of-day refusal, the ticket's cost, the wager limit on that cost, and, once the
 * server has answered, the code lookup followed by the reading of the sold ticket. The lookup must
 * precede the reading, because a code lacks the five fields and would raise an error. Refusals
 * come back as texts and an empty optional means go on; nothing is stored between calls.
 */
#include "TicketSale.h"

#include <component/ComError.h>
#include <vb/Conversions.h>

#include <array>
#include <utility>

namespace writer {

int gamesOnTicket(const std::string &ticketType, int numOfGames)
{
    return ticketType == "P" || ticketType == "D" ? 2 : numOfGames;
}

// At a price of 5, a straight ticket for 3 games costs 15, while a parlay costs 5 whatever number
// of games is passed in.
double ticketAmount(double pricePerGame, const std::string &ticketType, int numOfGames)
{
    return ticketType == "P" || ticketType == "D" ? pricePerGame : pricePerGame * numOfGames;
}

std::optional<std::string> endOfDayRefusal(const std::string &oldestCloseDate, const std::string &today,
                                           const std::string &timeNow, const std::string &gameFinishTime)
{
    // Comparing as text gives the right order only while both sides are zero-padded: "9:05" would
    // sort after "10:00". A time equal to the finish time does not refuse yet.
    if (oldestCloseDate < today && timeNow > gameFinishTime)
        return std::string("Transactions were found in Keno_Trans_Log.  ") +
               "An End of Day report must be run for yesterday.";
    return std::nullopt;
}

namespace {

// Used for the station's own check and for the server's "-25", so the writer reads the same words
// whichever of them refuses the wager.
std::string legalLimitMessage(int maxWager)
{
    return "cmdPrint_Click:  The total amount of the wager is greater than the legal limit.  The legal limit is $" +
           std::to_string(maxWager) + ".";
}

} // namespace

std::optional<std::string> wagerLimitRefusal(double amount, int numOfGames, int maxWager)
{
    // Comes before the check on games: a straight ticket for 0 games costs 0 and gets this message
    // instead of the division error.
    if (amount <= 0)
        return std::string("cmdPrint_Click:  The total amount of the wager is equal to zero or there is no pay "
                           "table to support this wager.");
    // Floating-point division would not fail by itself: 0 games would give infinity, and a
    // negative count a negative cost per game that slips under the limit.
    if (numOfGames <= 0)
        throw platform::ComError(11, "frmWriter", "Division by zero");
    // The limit applies per game, not to the whole ticket: with a limit of 10, a cost of 20 over 2
    // games passes and 21 is refused, as 10.5 is above 10.
    if (amount / numOfGames > maxWager)
        return legalLimitMessage(maxWager);
    return std::nullopt;
}

std::optional<std::string> saleCodeMessage(const std::string &result, const std::string &gameLocation, int maxWager)
{
    // The array size must equal the number of rows, since a spare element would hold a null code
    // that the loop compares with the result. "-4" has no row, so it is not treated as a code and
    // goes on to readSoldTicket, which raises an error for it.
    const std::array<std::pair<const char *, std::string>, 27> messages = {{
        {"-1", "There are two games open.  Ticket write failed."},
        {"-2", "There is no game open.  Ticket write failed."},
        {"-3", "There is no sequence number in the keno_parent table for this terminal."},
        {"-5", "Unknown error: " + result},
        {"-6", "Write to keno_parent failed."},
        {"-7", "Write to keno_original_group failed."},
        {"-8", "Write to keno_ways_played failed."},
        {"-9", "Write to keno_child failed."},
        {"-10", "Write to the keno_trans_log failed."},
        {"-11", "There are two records in the keno_shift  table for this location."},
        {"-12", "There are no records in the keno_shift  table for this location."},
        {"-13", "Wagering has been disabled for game location " + gameLocation + " ."},
        {"-14", "There are two records in keno_game_config with the game location identifier of " + gameLocation +
                    "."},
        {"-15", "There are no records in keno_game_config with the  game location identifier of " + gameLocation +
                    "."},
        {"-16", "Unknown error in GameOpen routine of TicketCreate class."},
        {"-17", "State law says the game must be closed at this time."},
        {"-18", "Terminal does not exist in database."},
        {"-19", "Terminal is not active.  Call Administrator"},
        {"-20", "Wager type table should return just one row per wager type."},
        {"-21", "Update to keno_wager_type.progressiveamount failed."},
        {"-22", "Bad Ticket Detail Info - pintEGArrayColCount did not agree with m_intEGArrayColCount."},
        {"-23", "There are two records in the keno_game_config table."},
        {"-24", "There are no records in the keno_game_config table."},
        {"-25", legalLimitMessage(maxWager)},
        {"-26", "Attempted to insert a record into keno_child with a value less than  or equal to zero.  Ticket "
                "must have a value greater than zero.  Clear the screen  and attempt to re-enter the ticket."},
        {"-27", "Mismatch between wager type and special type.  Clear the screen and attempt to re-enter the "
                "ticket."},
        {"-28", "The game is closed.  Ticket write failed.  Write the ticket again once the next game opens."},
    }};
    for (const auto &[code, message] : messages)
        if (result == code)
            return message;
    return std::nullopt;
}

SoldTicket readSoldTicket(const std::string &result, const std::string &terminalNum)
{
    std::array<std::string, 5> fields;
    std::size_t start = 0;
    // The first four fields must each end at a bar, or the answer is too short. The fifth takes
    // all that is left, including any further bars. After it, start wraps round to 0, which does
    // no harm because the loop is over.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t bar = i + 1 < fields.size() ? result.find('|', start) : std::string::npos;
        if (bar == std::string::npos && i + 1 < fields.size())
            throw platform::ComError(9, "frmWriter", "Subscript out of range");
        fields[i] = result.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        start = bar + 1;
    }
    // Val reads text that is not a number as 0, so without this check a damaged answer would pass
    // for a ticket of no value or for game 0.
    if (!vb::IsNumeric(fields[0]) || !vb::IsNumeric(fields[1]) || !vb::IsNumeric(fields[4]))
        throw platform::ComError(13, "frmWriter", "Type mismatch");
    SoldTicket ticket;
    ticket.amount = vb::Val(fields[0]);
    // Whether the server wrote the sequence with its sign blank or without.
    ticket.serialNumber = ticketSerial(terminalNum, fields[1]);
    ticket.saleDate = fields[2];
    ticket.saleTime = fields[3];
    ticket.absoluteGame = vb::CLng(vb::Val(fields[4]));
    return ticket;
}

std::string ticketSerial(const std::string &terminalNum, const std::string &sequence)
{
    // Trimmed before its length is measured, as blanks would otherwise count towards the four
    // characters and leave too few zeros.
    std::string terminal = vb::Trim(terminalNum);
    // The test also protects the subtraction, which is unsigned and would wrap for a longer text.
    // A terminal of more than four characters is kept whole, and an empty one becomes "0000".
    if (terminal.size() < 4)
        terminal.insert(0, 4 - terminal.size(), '0');
    return terminal + " " + vb::Trim(sequence);
}

} // namespace writer
