#pragma once

#include <string>

// The site's default printer, the one reports and other output without a named printer go to.
//
// On this system the printers are the CUPS queues and the spool folder's queues (platform/spool), and
// what Windows kept in WIN.INI stands as follows:
//   [PrinterPorts] entry of a printer -> PrinterPortsEntry: "<driver>,<port>,", the driver "CUPS" or
//                                        "spool", the port the CUPS device URI or the queue's folder;
//   [windows] Device                  -> the site's default-printer setting in the spool folder, which
//                                        every program reads when it prints, so no broadcast is needed.
namespace core {

// Makes the first installed printer whose name contains text (case-sensitive) the default; with no
// such printer, or an incomplete entry, the default stays as it was.
void SelectDefaultPrinter(const std::string &text);

// The [PrinterPorts] entry of an installed printer, "" for a name that is not installed.
std::string PrinterPortsEntry(const std::string &deviceName);

// The driver is the text before the first comma, the port the text between the first and the second.
void SplitPrinterPortsEntry(const std::string &entry, std::string &driver, std::string &port);

// Records device as the default printer. The driver and port are not stored: printing looks the
// printer up by its name each time. A setting that cannot be written raises ComError 75.
void WriteDefaultPrinterEntry(const std::string &device, const std::string &driver, const std::string &port);

} // namespace core
