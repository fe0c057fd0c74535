#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the writer station makes of the ticket server's answers to a payment and to a manager's
// approval. No widgets: the form shows the texts and books the amounts.
namespace writer {

// The pay's own words for a serial no ticket stands under.
inline constexpr const char *kNoSuchTicketToPay = "Ticket does not exist in the keno_parent table. Contact administrator.";

// What a coded answer shows: a text for the outcome label, a message box, or both (the label is
// written first). `pole` is the text the customer's pole display shows with the total, when any.
struct CodeMessage {
    std::string label;
    std::string box;
    std::string pole;
};

// paid_ticket's answer cut into its code and the value behind "+": "-6+12.5" is code "-6" with value
// "12.5"; "-18", "-19", "-25" and "-27" are cut the same way. Anything else (other codes, the
// nine-field success, even one whose amount begins "-6") stays whole in `code`.
struct PayCode {
    std::string code;
    std::string value;
};
PayCode cutPaidResult(const std::string &result);

// The message of a paid_ticket code ("0" and "-1" to "-30"), or nothing for an answer that is no code.
std::optional<CodeMessage> paidCodeMessage(const PayCode &code, const std::string &gameLocation);

// A paid ticket as the server describes it: payout (negative) + date + time + games + first game
// (displayed) + NumbersPlayed + GCAInfo + special type + late-pay flag.
struct PaidTicketAnswer {
    double amount = 0;
    std::string paidDate;
    std::string paidTime;
    std::int16_t numberOfGames = 0;
    std::int32_t gameNumber = 0;
    std::string ogArray;
    std::string gcArray;
    std::string specialType;
    std::string latePay; // "Y" or "N", blanks trimmed
};

// Reads a success answer. Raises ComError 9 "Subscript out of range" when it has fewer than nine
// fields and 13 "Type mismatch" when its amount, games or game is not a number, before anything is
// booked, so a malformed answer changes nothing on the station.
PaidTicketAnswer readPaidTicket(const std::string &result);

// The box gmauthorize_ticket's answer shows: a code's message, else "Authorization Successful".
std::string authorizeMessage(const std::string &result, const std::string &gameLocation);

// The message line and pole display of a paid win: the amount the customer is paid, without the
// server's sign (which only says that the money leaves the drawer).
std::string winsText(double amount);

// The message line after a replay whose old ticket won nothing: it speaks of the replay.
std::string replayedText(const std::string &oldSerial, const std::string &newSerial);

} // namespace writer
