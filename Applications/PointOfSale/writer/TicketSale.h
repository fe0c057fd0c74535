#pragma once

#include <optional>
#include <string>

namespace writer {

// The station's own rules of a sale, before and after the ticket server writes the ticket. The
// Print button's handler runs them in order; none of them touches the screen.

// Parlay tickets ("P", "D") always play two games.
int gamesOnTicket(const std::string &ticketType, int numOfGames);

// The cost of the ticket: the price per game times the games, except for parlays, whose price
// already covers both games.
double ticketAmount(double pricePerGame, const std::string &ticketType, int numOfGames);

// Yesterday's end of day has not run (a game close older than today is still in the log) and the
// day's finish time has passed: the sale is refused with this message. Dates are ISO texts, times
// HH:MM compared as text.
std::optional<std::string> endOfDayRefusal(const std::string &oldestCloseDate, const std::string &today,
                                           const std::string &timeNow, const std::string &gameFinishTime);

// A ticket that costs nothing, or more per game than the location's legal limit (whole units of
// money): the message to show; a cost per game equal to the limit passes.
std::optional<std::string> wagerLimitRefusal(double amount, int numOfGames, int maxWager);

// The message of a code write_ticket answers ("-1" to "-27"), or nothing when the result is no code.
std::optional<std::string> saleCodeMessage(const std::string &result, const std::string &gameLocation, int maxWager);

// A written ticket as the server describes it: "amount| sequence|date|time|absolute game".
struct SoldTicket {
    double amount = 0;
    std::string serialNumber; // the terminal number, a blank and the sequence number
    std::string saleDate;
    std::string saleTime;
    long absoluteGame = 0;
};

// Reads a deciphered result that is no code. Raises ComError 9 "Subscript out of range" for a result
// without its five fields and 13 "Type mismatch" for one whose numbers are not numbers, before
// anything is counted, so a malformed answer changes nothing on the station.
SoldTicket readSoldTicket(const std::string &result, const std::string &terminalNum);

// The serial printed on a ticket and typed or scanned to settle it: the terminal number in four
// digits, one blank, the sequence number. The keypad and the ticket server read the terminal from
// the first four characters, so terminal 3 must be written "0003": the station keeps its number
// trimmed ("3"), and a serial built from that as it stands could never be paid or voided.
std::string ticketSerial(const std::string &terminalNum, const std::string &sequence);

} // namespace writer
