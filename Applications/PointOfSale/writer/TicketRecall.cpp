/*
 * Reads the ticket server's answers to a recall, a saved ticket's recall and a replay. Each kind
 * has a pair of functions: one looks the answer up in a table of codes and gives the message, the
 * other splits an answer that is no code into typed fields. The lookup comes first, since a bare
 * code has too few fields to be split. A recalled ticket's special type can then be put to
 * recallRefusal, which tells whether the ticket may go back on the grid.
 */
#include "TicketRecall.h"
#include "TicketSale.h"

#include "SettlementFields.h"
#include "SettlementMessages.h"

#include <vb/Conversions.h>

#include <array>
#include <utility>

namespace writer {

namespace {

// Shared by the three code tables below, where "-3" has this meaning each time.
constexpr const char *kNoParent = "Bad Parent information from keno_Parent.  Ticket replay failed.";

// Compares the whole text, so "-1" and "-1.5" stay separate codes and a ticket with several fields
// matches nothing. It returns a copy of the message because the callers' tables are local and end
// with the call.
template <std::size_t N>
std::optional<std::string> find(const std::array<std::pair<const char *, std::string>, N> &messages,
                                const std::string &result)
{
    for (const auto &[code, message] : messages)
        if (result == code)
            return message;
    return std::nullopt;
}

} // namespace

// The numbering is this answer's own: a ticket lost in a restore is "-5" here, "-30" for a replay
// and "-31" for a payment, so a row cannot be copied from one table to another by its number.
std::optional<std::string> recallCodeMessage(const std::string &result)
{
    const std::array<std::pair<const char *, std::string>, 6> messages = {{
        {"-1", kNoWaysPlayed},
        // Found neither among the day's tickets nor in the archive: no such ticket stands.
        {"-1.5", kNoSuchTicketToRecall},
        {"-2", kNoOriginalGroup},
        {"-2.5", "No ticket info found in keno_original_group_archive table.  Ticket replay failed."},
        {"-3", kNoParent},
        {"-5", kNotOnFileAfterRestore},
    }};
    return find(messages, result);
}

RecalledTicketAnswer readRecalledTicket(const std::string &result)
{
    // A code without a row above, such as "-4", ends here as well: it holds one field instead of
    // nine and raises an error rather than giving an empty ticket.
    const auto fields = settledFields(result, '+', 9);
    RecalledTicketAnswer ticket;
    ticket.numOfGames = vb::CInt(numericField(fields[0]));
    ticket.ticketType = fields[1];
    ticket.customerId = fields[2];
    ticket.ogArray = fields[3];
    ticket.gcArray = fields[4];
    ticket.largestGrouping = vb::CInt(numericField(fields[5]));
    ticket.firstGame = vb::CLng(numericField(fields[6]));
    ticket.specialType = fields[7];
    ticket.archiveFlag = fields[8];
    return ticket;
}

// These are the same six letters isSpecialTicket tests when a ticket is sold, so a new region or
// card type has to be added in both places. An empty type, or another such as "P", gives no
// refusal.
std::optional<std::string> recallRefusal(const std::string &specialType)
{
    const std::array<std::pair<const char *, const char *>, 6> kinds = {{
        {"B", "This is a Bottom ticket.  A Bottom ticket"},
        {"T", "This is a Top ticket.  A Top ticket"},
        {"E", "This is an Edge ticket.  A Edge ticket"},
        {"L", "This is a Left ticket.  A Left ticket"},
        {"R", "This is a Right ticket.  A Right ticket"},
        {"G", "This is a Bingo ticket.  A Bingo ticket"},
    }};
    for (const auto &[type, opening] : kinds)
        if (specialType == type)
            return std::string(opening) + " cannot be recalled. The screen will now be cleared.";
    return std::nullopt;
}

// "-1" speaks of the saved ticket's number here, while in the recall and replay tables it reports
// a bad ways row.
std::optional<std::string> savedRecallCodeMessage(const std::string &result)
{
    const std::array<std::pair<const char *, std::string>, 3> messages = {{
        {"-1", "Invalid Saved Ticket Number.  Ticket Recall failed."},
        {"-2", kNoOriginalGroup},
        {"-3", kNoParent},
    }};
    return find(messages, result);
}

SavedTicketAnswer readSavedTicket(const std::string &result)
{
    // The order differs from a recalled ticket's: no customer identity stands between the ticket
    // type and the two arrays, and the answer ends with the largest grouping.
    const auto fields = settledFields(result, '+', 5);
    SavedTicketAnswer ticket;
    ticket.numOfGames = vb::CInt(numericField(fields[0]));
    ticket.ticketType = fields[1];
    ticket.ogArray = fields[2];
    ticket.gcArray = fields[3];
    ticket.largestGrouping = vb::CInt(numericField(fields[4]));
    return ticket;
}

// The location and the wager limit only fill in message texts; they play no part in deciding
// whether the answer is a code.
std::optional<std::string> replayCodeMessage(const std::string &result, const std::string &gameLocation,
                                              int maxWager)
{
    // The server raises its own failures instead of answering "-15"; were one to come, it carries
    // the description behind a "|".
    if (result == "-15" || result.rfind("-15|", 0) == 0)
        return "Unknown error: " + result;
    // Codes ending in ".5" are the archive's counterparts of the whole number before them, and
    // need rows of their own because matching is by exact text. Keep the array size equal to the
    // number of rows: a spare element would leave a null code for find to compare.
    const std::array<std::pair<const char *, std::string>, 31> messages = {{
        {"-1", kNoWaysPlayed},
        {"-1.5", "No ticket info found in keno_ways_played_archive table.  Ticket replay failed."},
        {"-2", kNoOriginalGroup},
        {"-2.5", "No ticket info found in keno_original_group_archive table.  Ticket replay failed."},
        {"-3", kNoParent},
        {"-4", "There are two games open in the database.  Ticket replay failed."},
        {"-5", "There are no games open in the database.  Ticket replay failed."},
        {"-6", "There are two records for this location.in the keno_shift table.  Ticket replay failed."},
        {"-7", "There is no record in the keno_shift tablefor this location.  Ticket replay failed."},
        {"-8", "Write to keno_parent failed."},
        {"-9", "There is no sequence number in thekeno_parent table for this terminal.  Ticket replay failed."},
        {"-10", "Write to keno_original_group failed."},
        {"-11", "Write to keno_ways_played failed."},
        {"-12", "There were no tickets in the keno_child tablefor the ticket being replayed.  Ticket replay failed."},
        {"-13", "Write to keno_child failed."},
        {"-14", "Write to keno_trans_log failed."},
        {"-16", wageringDisabledMessage(gameLocation)},
        {"-17", gameConfigTwoRowsMessage(gameLocation)},
        {"-18", gameConfigNoRowMessage(gameLocation)},
        {"-19", kGameOpenFailed},
        {"-20", kStateLaw},
        {"-21", "Ticket is still active.  Cannot be replayed."},
        {"-22", kNoTerminal},
        {"-23", kTerminalInactive},
        {"-24", "Wager type table should return just one row per wager type."},
        {"-25", "Update to keno_wager_type.progressiveamount failed."},
        {"-26", "There are two records in the keno_game_config table."},
        {"-27", "There are no records in the keno_game_config table."},
        {"-28", "cmdPrint_Click:  The total amount of the wager is greater than the legal limit.  The legal limit is $" +
                    vb::CStr(maxWager) + "."},
        {"-29", "The game is closed.  Ticket replay failed.  Replay the ticket again once the next game opens."},
        {"-30", kNotOnFileAfterRestore},
    }};
    return find(messages, result);
}

ReplayedTicketAnswer readReplayedTicket(const std::string &result, const std::string &terminalNum)
{
    // The bar is the separator here, not the plus sign of the two recall answers, so the separator
    // and the count of 11 must change together with the answer's layout.
    const auto fields = settledFields(result, '|', 11);
    ReplayedTicketAnswer ticket;
    ticket.price = numericField(fields[0]);
    // Called only for its check, with the result dropped: a sequence that is not a number raises
    // Type mismatch here, before its text is built into a serial.
    numericField(fields[1]);
    // Built by the same function as a sold ticket's serial, so both have one form: terminal "3"
    // with sequence " 57" gives "0003 57".
    ticket.serialNumber = ticketSerial(terminalNum, fields[1]);
    ticket.replayDate = fields[2];
    ticket.replayTime = fields[3];
    ticket.firstGame = vb::CLng(numericField(fields[4]));
    ticket.numOfGames = vb::CInt(numericField(fields[5]));
    ticket.gcArray = fields[6];
    ticket.ogArray = fields[7];
    ticket.ticketType = fields[8];
    ticket.specialType = fields[9];
    ticket.archiveFlag = fields[10];
    return ticket;
}

} // namespace writer
