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

// A new station, as its administrator's approval shows it: "a new station: the type from no row to W".
std::string newStationChange(const std::string &type);
// The ball blower switched on or off as the location's draw source; none: it stays as it was.
std::optional<std::string> blowerChange(const std::string &location, const std::string &autoGameBefore,
                                        const std::string &autoGameAfter);

} // namespace core
