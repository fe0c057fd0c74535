/*
 * Picks the default printer from the installed ones. SelectDefaultPrinter finds a name by
 * substring, has its entry built as text and split back into driver and port, and records the
 * printer only when both are there.
 */
#include <core/SetDefaultPrinter.h>

#include <component/ComError.h>
#include <spool/Spool.h>

#include <system_error>

namespace core {

void SelectDefaultPrinter(const std::string &text)
{
    for (const auto &printer : platform::installedPrinters()) {
        if (printer.name.find(text) == std::string::npos)
            continue;
        std::string driver;
        std::string port;
        SplitPrinterPortsEntry(PrinterPortsEntry(printer.name), driver, port);
        if (!driver.empty() && !port.empty())
            WriteDefaultPrinterEntry(printer.name, driver, port);
        // The first match ends the search even when its entry was incomplete, so later matches are
        // not tried.
        return;
    }
}

std::string PrinterPortsEntry(const std::string &deviceName)
{
    for (const auto &printer : platform::installedPrinters())
        if (printer.name == deviceName)
            return printer.driver + "," + printer.port + ",";   // the port ends at a comma, as before the time-outs of old
    return {};
}

void SplitPrinterPortsEntry(const std::string &entry, std::string &driver, std::string &port)
{
    // Cleared first, so that an entry without a comma leaves both empty and not the caller's old
    // values.
    driver.clear();
    port.clear();
    const auto first = entry.find(',');
    if (first == std::string::npos)
        return;
    const auto second = entry.find(',', first + 1);
    driver = entry.substr(0, first);
    // The port needs its closing comma: "spool,/q," gives "/q", while "spool,/q" gives the driver
    // alone.
    if (second != std::string::npos)
        port = entry.substr(first + 1, second - first - 1);
}

void WriteDefaultPrinterEntry(const std::string &device, const std::string &driver, const std::string &port)
{
    try {
        platform::setDefaultPrinter(device);
    } catch (const std::system_error &e) {
        throw platform::ComError(75, "WriteDefaultPrinterEntry", std::string("Path/File access error: ") + e.what());
    }
}

} // namespace core
