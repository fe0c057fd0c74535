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
// The display only mirrors the account for the customer: a display that is missing, held by
// another program or failing never stops the sale or the pay that shows a line on it, and nobody
// at the counter is asked to acknowledge it. The first failure is told in the system log (through
// log, which tests replace), and a later one again only after a line reached the display.
class PoleDisplay {
public:
    using Log = std::function<void(const std::string &)>;
    explicit PoleDisplay(Log log = {});
    // portValue: BallBoard.ini CustomerDisplayPort, a port number or a device path.
    void show(const std::string &portValue, const std::string &line);

private:
    Log m_log;
    bool m_told = false;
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
