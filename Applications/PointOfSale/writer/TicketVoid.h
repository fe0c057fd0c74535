#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the writer station makes of the ticket server's answer to a void. No widgets.
namespace writer {

// The message box of a void_ticket code ("-1" to "-25"), or nothing for an answer that is no code.
std::optional<std::string> voidCodeMessage(const std::string &result, const std::string &gameLocation);

// The code of a ticket another writer sold, voided only under a manager's approval: the station asks
// for the manager's log-on and sends the void again naming the manager.
inline constexpr const char *kVoidNeedsManager = "-25";
inline constexpr const char *kOtherWritersTicket =
    "This ticket was sold by another writer. A game manager must approve its void.";
inline constexpr const char *kVoidApproverNotManager =
    "Only a game manager may approve the void of another writer's ticket.";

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
