#pragma once

#include <string>
#include <vector>

namespace gamemanager {

// A ticket of the location that a day end marked unclaimed.
struct UnclaimedTicket {
    long long terminal = 0;
    long long sequence = 0;
    std::string unclaimedDate; // as the day end stamped it
    // "0012 101", as the ticket is printed and typed.
    std::string serial() const;
};

// The location's unclaimed tickets, the most recently marked first.
std::vector<UnclaimedTicket> unclaimedTickets(const std::string &location);

// Takes back a ticket's unclaimed mark through the day-end server, as the acting manager of this
// station; answers the text the manager is shown. Server faults raise ComError.
std::string takeBackUnclaimed(const UnclaimedTicket &ticket);

} // namespace gamemanager
