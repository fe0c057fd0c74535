/*
 * Turns the text answer to a ticket void into what the station acts on: a message for a refusal
 * code, or a filled structure for a success. The two functions share no state, but the code check
 * belongs first, because a bare code such as "-7" has too few fields and would make the reader
 * raise an error.
 */
#include "TicketVoid.h"

#include "SettlementFields.h"
#include "SettlementMessages.h"

#include <vb/Conversions.h>

#include <array>
#include <utility>

namespace writer {

std::optional<std::string> voidCodeMessage(const std::string &result, const std::string &gameLocation)
{
    // Built on each call rather than held static, since three of the texts depend on the location
    // passed in.
    const std::array<std::pair<const char *, std::string>, 25> messages = {{
        {"-1", kNoWaysPlayed},
        {"-2", kNoOriginalGroup},
        {"-3", "Either a Game is in progress, ticket has been completed, or ticket does not exist.  Ticket Void "
               "failed."},
        {"-4", "There are two games open in the database."},
        {"-5", "There are no games open in the database."},
        {"-6", "The ticket has expired. Try to pay the ticket."},
        {"-7", "Ticket has already been voided."},
        {"-8", "There are no tickets in the keno_child table for the ticket being voided."},
        {"-9", "Update to keno_parent failed."},
        {"-10", "Write to Keno_trans_log failed."},
        {"-11", "There are multiple shift records in the keno_shift Table."},
        {"-12", "There is no record in the keno_shift table."},
        {"-13", wageringDisabledMessage(gameLocation)},
        {"-14", gameConfigTwoRowsMessage(gameLocation)},
        {"-15", gameConfigNoRowMessage(gameLocation)},
        {"-16", kGameOpenFailed},
        {"-17", kStateLaw},
        {"-18", kNoTerminal},
        {"-19", kTerminalInactive},
        {"-20", kManagerApproval},
        {"-21", kAdministratorApproval},
        {"-22", kOverSatelliteMaximum},
        {"-23", "Cannot void an in progress parlay ticket."},
        {"-24", kNotOnFileAfterRestore},
        {kVoidNeedsManager, kOtherWritersTicket},
    }};
    // Whole texts are compared, so "-1" does not match "-10", and a success answer that opens with
    // a negative refund, such as "-5+0+...", is not mistaken for code "-5".
    for (const auto &[code, message] : messages)
        if (result == code)
            return message;
    return std::nullopt;
}

VoidedTicketAnswer readVoidedTicket(const std::string &result)
{
    // The split checks the field count before any index is used, so fields[10] below is within
    // bounds.
    const auto fields = settledFields(result, '+', 11);
    VoidedTicketAnswer voided;
    voided.refund = numericField(fields[0]);
    voided.winnings = numericField(fields[1]);
    voided.voidDate = fields[2];
    voided.voidTime = fields[3];
    voided.gamesLeft = vb::CInt(numericField(fields[4]));
    // Kept in 32 bits because this is the absolute game number; the counts and the displayed first
    // game go into 16 bits.
    voided.openGame = vb::CLng(numericField(fields[5]));
    voided.ogArray = fields[6];
    voided.gcArray = fields[7];
    voided.specialType = fields[8];
    voided.gamesDrawn = vb::CInt(numericField(fields[9]));
    voided.firstGame = vb::CInt(numericField(fields[10]));
    return voided;
}

} // namespace writer
