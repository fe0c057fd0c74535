/*
 * Builds the printer's reset jobs as raw text, sends text to the default printer and looks up the
 * roll-up's messages. The job builders print nothing themselves: the text they return is left to
 * the caller to send.
 */
#include "PrinterMaintenance.h"

#include <component/ComError.h>
#include <spool/Spool.h>

#include <array>
#include <utility>

namespace writer {

std::string printerResetJob(bool eltron, const std::function<void(int seconds)> &waitSeconds)
{
    if (eltron)
        return "\r\nOC\r\nN\r\nq784\r\nQ20,0\r\nrY\r\nU\r\nP1\r\n";
    // The literal is split because D is a hex digit and would otherwise be read as part of the
    // \x01 escape.
    std::string job = "\x01"
                      "D\r";
    for (int i = 0; i < 3; ++i) {
        // The waits pass while the text is being built, so the caller gets the job only after
        // three of them, 9 seconds in all.
        waitSeconds(3);
        job += "\x01#\r";
    }
    return job;
}

std::optional<std::string> printerMemoryResetJob(bool eltron)
{
    if (!eltron)
        return std::nullopt;
    return std::string("\r\nM340,5,5\r\nU\r\nP1\r\n");
}

void printToDefaultPrinter(const std::string &text)
{
    const std::string printer = platform::defaultPrinter();
    if (printer.empty())
        return;
    const platform::SpoolResult result = platform::PrintRaw(printer, text, "prn");
    // Any status but Accepted is raised, with the spooler's own message added.
    if (result.status != platform::SpoolStatus::Accepted)
        throw platform::ComError(57, "frmWriter", "Device I/O error: " + result.message);
}

std::optional<std::string> rollUpMessage(const std::string &result)
{
    const std::array<std::pair<const char *, const char *>, 9> messages = {{
        {"-1", "Delete of Keno_RolledUp_DailyWagers failed."},
        {"-2", "Rebuild of Keno_RolledUp_DailyWagers failed."},
        {"-3", "Multiple rows returned from sales sumation."},
        {"-4", "No rows returned from sales sumation."},
        {"-5", "Weighted Average Update to Keno_RolledUp_DailyWagers failed."},
        {"-6", "Total Sales Not greater than zero."},
        {"-7", "Roll up of keno_expectedreturns failed."},
        {"-8", "Delete of keno_expectedreturns failed."},
        {"0", "Build of Keno_RolledUp_DailyWagers successful"},
    }};
    // Compared as whole text, so "00" or " 0" finds no message.
    for (const auto &[code, message] : messages)
        if (result == code)
            return std::string(message);
    return std::nullopt;
}

} // namespace writer
