#pragma once

#include "PaidReceipt.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace writer {

// The customer's account at the counter: the pole display's lines, the cash-out's receipts and the
// answers of the writer's own coupon and of Save Ticket. No widgets.

// "Welcome to " and the casino.
std::string welcomeLine(const std::string &casinoName);
// The message, a blank, then what the customer owes (total 0 or more) or wins, as a magnitude.
std::string totalLine(double total, const std::string &message);

// The customer's pole display on a serial port, opened for each line and closed after it so the
// port is free between sales. Each line is preceded by a line of 29 blanks that clears the device.
class PoleDisplay {
public:
    explicit PoleDisplay(std::string portValue) : m_portValue(std::move(portValue)) {}
    // A display that is not there (no such port) is silent; any other failure raises its ComError.
    void show(const std::string &line) const;

private:
    std::string m_portValue;
};

// Prints every queued receipt `copies` times, oldest first, calling afterCopy after each copy. A
// receipt leaves the queue once all its copies printed, so a failure (the print's ComError, passed
// on) leaves exactly the receipts not yet printed in full, and a second cash-out reprints nothing
// that came out whole.
void printPaidReceipts(std::vector<PaidReceipt> &queue, int copies,
                       const std::function<void(const PaidReceipt &)> &print, const std::function<void()> &afterCopy);

// The writer's coupon: the message of a code "-1" to "-6", or none.
std::optional<std::string> adjustmentCodeMessage(const std::string &result);
// Save Ticket's answer: a code's message, or the saved number to remember.
std::string saveTicketMessage(const std::string &result);
bool isSaveTicketCode(const std::string &result);

} // namespace writer
