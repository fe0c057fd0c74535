#pragma once

#include <printing/ReceiptLayouts.h>

#include <cstdint>
#include <string>

namespace writer {

// One paid receipt waiting for the cash-out: a payment, or the winnings of a void. It keeps the
// ticket it was paid for, so the receipt shows that ticket and never the one on the screen then.
struct PaidReceipt {
    std::string TicketInfo;
    std::string PaidDate;
    std::string PaidTime;
    std::int16_t NumberOfGames = 0;
    std::int16_t GameNumber = 0;
    double Amount = 0; // negative
    std::string LatePay; // "Y", "N", or empty for a void's winnings
    printing::ReceiptTicket ticket;
};

} // namespace writer
