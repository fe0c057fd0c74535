#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the writer station makes of the ticket server's answer to a void. No widgets.
namespace writer {

// The message box of a void_ticket code ("-1" to "-23"), or nothing for an answer that is no code.
std::optional<std::string> voidCodeMessage(const std::string &result, const std::string &gameLocation);

// A voided ticket as the server describes it, eleven fields joined by "+".
struct VoidedTicketAnswer {
    double refund = 0;           // the games still to come, negative
    double winnings = 0;         // of the games already drawn, negative, 0 when none
    std::string voidDate;
    std::string voidTime;
    std::int16_t gamesLeft = 0;  // counting the open game
    std::int32_t openGame = 0;   // absolute number
    std::string ogArray;
    std::string gcArray;
    std::string specialType;
    std::int16_t gamesDrawn = 0;
    std::int16_t firstGame = 0;  // displayed number
};

// Reads a success answer; raises ComError 9 (fewer than eleven fields) or 13 (a number that is not
// one) before anything is booked.
VoidedTicketAnswer readVoidedTicket(const std::string &result);

} // namespace writer
