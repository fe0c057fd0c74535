/*
 * Turns the ticket server's payment and approval answers into texts and values for the writer
 * station. A payment answer goes through cutPaidResult, and the code it yields through
 * paidCodeMessage; an answer with no message there is one for readPaidTicket. The codes have to be
 * tried first, because a coded answer lacks the nine fields and would raise an error when read as
 * a ticket. The functions keep no state and work on their arguments alone.
 */
#include "TicketPayment.h"

#include "SettlementFields.h"
#include "SettlementMessages.h"

#include <vb/Conversions.h>

#include <algorithm>
#include <cmath>
#include <array>

namespace writer {

namespace {

CodeMessage box(std::string text)
{
    return {{}, std::move(text), {}};
}

CodeMessage label(std::string text)
{
    return {std::move(text), {}, {}};
}

// Counts the plus signs and adds one: "-6+12.5" has 2 parts, a paid ticket's answer has 9, and an
// empty text still has 1.
std::size_t partCount(const std::string &result)
{
    return static_cast<std::size_t>(std::count(result.begin(), result.end(), '+')) + 1;
}

} // namespace

PayCode cutPaidResult(const std::string &result)
{
    // A success paying 6.50 also begins with "-6", and its nine parts are what keep it from being
    // cut as the still-active code.
    if (partCount(result) <= 2) {
        const std::size_t plus = result.find('+');
        const std::string value = plus == std::string::npos ? std::string() : result.substr(plus + 1);
        if (result.rfind("-6", 0) == 0)
            return {"-6", value};
        // These codes are three characters long, so the head is compared whole: "-18+250" gives
        // code "-18" and value "250", and a bare "-18" gives an empty value.
        const std::string head = result.substr(0, 3);
        if (head == "-27" || head == "-18" || head == "-25" || head == "-19")
            return {head, value};
    }
    return {result, {}};
}

// For "-25" the value picks the text: "-25+0" says the ticket is not a winner, "-25+12.5" that it
// has been paid. Val reads an empty value as 0, so a bare "-25" is also shown as not a winner.
std::optional<CodeMessage> paidCodeMessage(const PayCode &code, const std::string &gameLocation)
{
    const std::string &v = code.value;
    const std::string &loc = gameLocation;
    // The array size must equal the number of rows: a spare element would hold a null code, which
    // the loop below must not compare with a string. Codes match as whole texts, so "-1" does not
    // catch "-18".
    const std::array<std::pair<const char *, CodeMessage>, 31> messages = {{
        {"0", {kNotAWinner, {}, kNotAWinner}},
        // The server's first check finds no ways row for a serial it does not know: the pay says so in
        // its own words for no such ticket, not in the replay's.
        {"-1", box(kNoSuchTicketToPay)},
        {"-2", box(kNoOriginalGroup)},
        {"-3", label("Ticket Paid, Void, or not Complete.")},
        {"-4", box("There are two games open in the database.")},
        {"-5", box("There are no games open in the database.")},
        {"-6", box("The ticket is still active.  Current Ticket Value = " + v)},
        {"-8", box("There are no tickets in the keno_child table for the ticket being voided.")},
        {"-9", box("Update to keno_parent failed.")},
        {"-10", box("Write to Keno_trans_log failed.")},
        {"-11", box("There are multiple shift records in the keno_shift Table.")},
        {"-12", box("There is no record in the keno_shift table.")},
        {"-13", box(wageringDisabledMessage(loc))},
        {"-14", box(gameConfigTwoRowsMessage(loc))},
        {"-15", box(gameConfigNoRowMessage(loc))},
        {"-16", box(kGameOpenFailed)},
        {"-17", box(kStateLaw)},
        {"-18", {"Ticket is a winner.  Ticket Value = " + v, kManagerApproval, {}}},
        {"-19", {"Ticket is a winner.  Ticket Value = " + v, kAdministratorApproval, {}}},
        {"-20", box("Ticket is a Late Pay.  Requires Gaming Manager approval.")},
        {"-21", box(kNoTerminal)},
        {"-22", box(kTerminalInactive)},
        {"-23", box(kOverSatelliteMaximum)},
        {"-24", box(kNoSuchTicketToPay)},
        {"-25", label(vb::Val(v) == 0 ? kNotAWinner : "Ticket has been paid.")},
        {"-26", label("Ticket has been voided.")},
        {"-27", label("Ticket is still active.  Current Ticket Value = " + v)},
        {"-28", box("This is an unclaimed ticket.  Ticket too old to pay.  Check late pay limit.")},
        {"-29", box("Failed to write Last Ball Bonus transaction.")},
        {"-30", label("You have attempted to pay a ticket that is in the archives.    The ticket is either already "
                      "been paid or is a non-winner.")},
        {"-31", box(kNotOnFileAfterRestore)},
    }};
    for (const auto &[each, message] : messages)
        if (code.code == each)
            return message;
    return std::nullopt;
}

PaidTicketAnswer readPaidTicket(const std::string &result)
{
    const auto fields = settledFields(result, '+', 9);
    PaidTicketAnswer paid;
    // The amount keeps the server's negative sign here; winsText drops it for display.
    paid.amount = numericField(fields[0]);
    paid.paidDate = fields[1];
    paid.paidTime = fields[2];
    paid.numberOfGames = vb::CInt(numericField(fields[3]));
    paid.gameNumber = vb::CLng(numericField(fields[4]));
    paid.ogArray = fields[5];
    paid.gcArray = fields[6];
    paid.specialType = fields[7];
    paid.latePay = vb::Trim(fields[8]);
    return paid;
}

// The numbers belong to this answer alone and cannot share the payment table: "-3" means not found
// here, but paid, void or not complete there.
std::string authorizeMessage(const std::string &result, const std::string &gameLocation)
{
    const std::array<std::pair<const char *, std::string>, 11> messages = {{
        {"-1", "There are multiple shift records in the keno_shift table."},
        {"-2", "There is no record in the keno_shift table."},
        {"-3", "Ticket Not found in keno_parent."},
        {"-4", "Update to keno_parent failed."},
        {"-5", "Write to Keno_trans_log failed."},
        {"-13", wageringDisabledMessage(gameLocation)},
        {"-14", gameConfigTwoRowsMessage(gameLocation)},
        {"-15", gameConfigNoRowMessage(gameLocation)},
        {"-16", kGameOpenFailed},
        {"-17", kStateLaw},
        {"-18", "Ticket must be scanned by writer."},
    }};
    for (const auto &[code, message] : messages)
        if (result == code)
            return message;
    return "Authorization Successful";
}

std::string winsText(double amount)
{
    // Str puts a blank before a number that is not negative, and Trim removes it: -12.5 becomes
    // 12.5, then " 12.5", and shows as "$12.5".
    return "Ticket wins = $" + vb::Trim(vb::Str(std::fabs(amount)));
}

std::string replayedText(const std::string &oldSerial, const std::string &newSerial)
{
    return "Ticket " + vb::Trim(oldSerial) + " replayed as " + vb::Trim(newSerial) + ".";
}

} // namespace writer
