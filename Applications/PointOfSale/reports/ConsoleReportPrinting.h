#pragma once

#include "ReportEngine.h"

#include <functional>
#include <memory>
#include <string>

// The reports the game manager console prints after its day-end operations: the shift reports after
// an End of Shift, the six end-of-day reports after an End of Day (and Reprint End Of Day), and the
// monthly, year and unclaimed-wins reports after the transaction log is cleaned. Reports go to the
// log printer only when log printing is on; the end-of-day, monthly and unclaimed-wins reports are
// always kept as PDF copies in the transaction-log folder.
namespace reports {

// What the console holds when it prints.
struct ConsoleReportContext {
    std::string gameLocation; // the station's location
    std::string reportsPath;  // the template folder the paths are made with
    std::string translogPath; // the PDF copies' folder
    std::string inkrolling;   // "Y": print on the log printer
    std::string dateOfRecord; // yyyymmdd of the console's last End of Day, "" before one
    long transLogNum = 0;     // TransLogNum of that End of Day
};

class ConsoleReportPrinting {
public:
    using EngineFactory = std::function<std::unique_ptr<ReportEngine>()>;
    using Message = std::function<void(const std::string &)>;

    ConsoleReportPrinting(EngineFactory engines, Message message);

    // A failure shows its number and description and leaves the remaining reports out.
    void PrintShiftReports(const ConsoleReportContext &context);
    void PrintEndOfDayReports(const ConsoleReportContext &context);
    void PrintMonthlySummary(const ConsoleReportContext &context);
    void PrintUnclaimedWins(const ConsoleReportContext &context);

    // The log printer: the first installed printer whose name begins with "Inkroller", made the
    // site's default printer; "Inkroller" when there is none.
    static std::string selectLogPrinter();

    // A PDF copy's name: the folder, the base name, the date of record, "-" and the location's day
    // (its name and TransLogNum as its day's transaction file has them).
    static std::string pdfName(const ConsoleReportContext &context, const std::string &base);

private:
    void printAndKeep(ReportEngine &engine, const ConsoleReportContext &context, const std::string &printer,
                      const std::string &report, const std::vector<std::pair<platform::Variant, int>> &parameters,
                      bool option);
    void reportFailure(long number, const std::string &description);

    EngineFactory m_engines;
    Message m_message;
};

} // namespace reports
