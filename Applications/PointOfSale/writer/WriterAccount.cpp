/*
 * Serves the money side of the counter: it words the lines for the customer display, sends them
 * over a serial port, prints queued pay receipts and turns server answers into messages. The
 * functions are independent and take what they need as arguments. Only the display object keeps
 * state, a flag that stops repeated failures from filling the log. Display failures end here,
 * while receipt printing lets them reach the caller.
 */
#include "WriterAccount.h"

#include <component/ComError.h>
#include <serial/SerialPort.h>
#include <vb/Conversions.h>

#include <array>
#include <syslog.h>
#include <cmath>
#include <utility>

namespace writer {

std::string welcomeLine(const std::string &casinoName) { return "Welcome to " + casinoName; }

std::string totalLine(double total, const std::string &message)
{
    // The sign picks the label and is then dropped: a total of -12.5 reads as "Total Wins: " with
    // 12.5, and exactly 0 counts as owed.
    return message + " " + (total < 0 ? "Total Wins: " : "Total Owed: ") + vb::Str(std::fabs(total));
}

// An empty function tests false and is replaced by the system log, so m_log can be called without
// a check.
PoleDisplay::PoleDisplay(Log log)
    : m_log(log ? std::move(log) : Log([](const std::string &text) { syslog(LOG_WARNING, "%s", text.c_str()); }))
{
}

void PoleDisplay::show(const std::string &portValue, const std::string &line)
{
    platform::SerialPort port;
    try {
        port.setCommPort(portValue);
        port.setSettings("9600,N,8,1");
        port.setPortOpen(true);
        port.write(QByteArray::fromStdString(std::string(29, ' ') + "\r"));
        port.write(QByteArray::fromStdString(line + "\r"));
        port.setPortOpen(false);
        // Reached only when opening, both writes and closing all went through, which lets the next
        // failure be logged again.
        m_told = false;
    } catch (const platform::ComError &error) {
        if (m_told)
            return;
        // Set before logging, so three failing lines in a row leave one log entry. Only ComError
        // is absorbed here; another exception type would still reach the caller.
        m_told = true;
        m_log("writer pole display: CustomerDisplayPort " + portValue + " cannot be written (" +
              std::to_string(error.number()) + " " + error.description() +
              "); the customer display shows nothing until it can, and the station sells on");
    }
}

void printPaidReceipts(std::vector<PaidReceipt> &queue, int copies,
                       const std::function<void(const PaidReceipt &)> &print, const std::function<void()> &afterCopy)
{
    while (!queue.empty()) {
        for (int copy = 0; copy < copies; ++copy) {
            // The receipt is passed by reference from inside the queue, so the callback must not
            // add to or remove from that queue.
            print(queue.front());
            afterCopy();
        }
        // Erased only after the inner loop is done. With two copies, a failure on the second copy
        // of a receipt keeps it queued, and the next run prints both of its copies again. With
        // copies at 0 the receipts are dropped unprinted.
        queue.erase(queue.begin());
    }
}

std::optional<std::string> adjustmentCodeMessage(const std::string &result)
{
    static const std::array<std::pair<const char *, const char *>, 6> messages = {{
        {"-1", "Insert to Keno_trans_log failed."},
        {"-2", "There are multiple shift records in the keno_shift table for this location."},
        {"-3", "There is no record in the keno_shift table for this location."},
        {"-4", "Writer is logged into multiple terminals.  Cannot write the transaction."},
        {"-5", "Writer is not logged in.  Cannot write the transaction.   If this is a writer working at a remote "
               "location, the writer must log in at the remote location."},
        {"-6", "Two writers are logged into the station, where writer is currently logged in.  Cannot write "
               "transaction."},
    }};
    for (const auto &[code, message] : messages)
        if (result == code)
            return std::string(message);
    return std::nullopt;
}

namespace {

// The table is rebuilt per call because the "-6" text includes the answer itself.
std::optional<std::string> saveCodeMessage(const std::string &result)
{
    const std::array<std::pair<const char *, std::string>, 8> messages = {{
        {"-1", "Write to keno_parent_saved failed."},
        {"-2", "There is no sequence number in the keno_parent table for this terminal."},
        {"-3", "Write to keno_original_group_saved failed."},
        {"-4", "Write to keno_ways_played failed."},
        {"-5", "Write to the keno_trans_log failed."},
        {"-6", "Unknown error: " + result},
        {"-7", "There are two records in the keno_shift  table for this location."},
        {"-8", "There are no records in the keno_shift  table for this location."},
    }};
    for (const auto &[code, message] : messages)
        if (result == code)
            return message;
    return std::nullopt;
}

} // namespace

// Asks the same table that words the message, so the test and the text cannot disagree about what
// a code is.
bool isSaveTicketCode(const std::string &result) { return saveCodeMessage(result).has_value(); }

std::string saveTicketMessage(const std::string &result)
{
    if (auto message = saveCodeMessage(result))
        return *message;
    // Whatever is not in the code table is taken to be the saved number and shown as it came.
    return "The saved ticket number is " + result + ".  You will need to remember this number to recall this "
           "pre-programmed ticket.";
}

} // namespace writer
