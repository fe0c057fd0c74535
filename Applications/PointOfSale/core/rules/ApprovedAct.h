#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace core {

class ADOUtility;

// What a manager's approval is typed for, as one text: the approval box shows it above the password,
// the log-on's row records it, and the server keeps it with the grant, which it spends only on the
// call that does exactly that. One routine makes it on both sides, so that a text the station shows
// and the one the server reads from the call can only differ where the act differs.
enum class TicketAct { Void = 1, BigWin = 2 };

// "the void of ticket 0013 000045 for $1.00": a void approves the ticket's stake, a big win what
// the ticket has won.
std::string ticketActText(TicketAct act, const std::string &serial, std::int64_t cents);

// The act as the site's database holds the ticket now; none: no such ticket at the location, or a
// serial that names none.
std::optional<std::string> storedTicketAct(ADOUtility &ado, TicketAct act, const std::string &serial,
                                           const std::string &location);

// An administrator's change, "station 13: the type from W to S": what is changed (a station, a
// location) and the field with its old and new value.
std::string changeText(const std::string &what, const std::string &field, const std::string &from,
                       const std::string &to);

// The administrator's change of a station's row, or none where the change is not one: a new station
// (no row), or another type, or the random-number draw switched. station: "station 13", or "a new
// station"; storedType and storedRng are its row's, none for a new station.
std::optional<std::string> stationKindChange(const std::string &station, const std::optional<std::string> &storedType,
                                             const std::optional<std::string> &storedRng, const std::string &type,
                                             const std::string &rng);
// The ball blower switched on or off as the location's draw source; none: it stays as it was.
std::optional<std::string> blowerChange(const std::string &location, const std::string &autoGameBefore,
                                        const std::string &autoGameAfter);

} // namespace core
