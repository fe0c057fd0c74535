#pragma once

#include <string>

// Texts several of the ticket server's answers share, so each reads the same in every table.
namespace writer {

std::string wageringDisabledMessage(const std::string &gameLocation);
std::string gameConfigTwoRowsMessage(const std::string &gameLocation);
std::string gameConfigNoRowMessage(const std::string &gameLocation);

// A ticket's paper printed before the site's database was restored from a backup that does not hold
// the ticket: the number is never given to another ticket, and the manager settles the paper.
inline constexpr const char *kNotOnFileAfterRestore = "Ticket not on file: the site's database was restored; see the manager.";
inline constexpr const char *kNotAWinner = "Ticket not a winner.";
inline constexpr const char *kManagerApproval = "Ticket requires Game Manager approval.";
inline constexpr const char *kAdministratorApproval =
    "Ticket Requires Administrator approval (i.e. Greater permissions than Gaming Manager.).";
inline constexpr const char *kNoWaysPlayed = "Bad ticket info in keno_ways_played table.  Ticket replay failed.";
inline constexpr const char *kNoOriginalGroup =
    "Bad Original Group information in keno_original_group table.  Ticket replay failed.";
inline constexpr const char *kGameOpenFailed = "Unknown error in GameOpen routine of TicketCreate class.";
inline constexpr const char *kStateLaw = "State law says the game must be closed at this time.";
inline constexpr const char *kNoTerminal = "Terminal does not exist in database.";
inline constexpr const char *kTerminalInactive = "Terminal is not active.  Call Administrator";
inline constexpr const char *kOverSatelliteMaximum =
    "Pay out is over the satellite maximum.  The ticket must be cashed at main game.";

} // namespace writer
