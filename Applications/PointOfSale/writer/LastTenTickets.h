#pragma once

#include <string>
#include <vector>

namespace core {
class ADOUtility;
}

namespace writer {

// A row of the transaction log that carries a ticket sequence number.
struct LoggedTicket {
    std::string seqNumber;
    std::string transType;
};

// The terminal's ten newest log rows with a sequence number, of every writer and every code, newest
// first by the stored date and time texts (ISO dates keep the order across days), ties by the
// larger sequence number. Database faults raise ComError.
std::vector<LoggedTicket> LastTenTickets(core::ADOUtility &data, const std::string &gameLocation,
                                         const std::string &terminalNum);

} // namespace writer
