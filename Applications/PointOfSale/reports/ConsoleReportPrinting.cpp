/*
 * Prints the console's shift, end-of-day, monthly and unclaimed-wins reports on the log printer,
 * and keeps PDF copies of all but the shift reports. Each Print method picks the printer, takes a
 * new engine from the factory and then runs its reports in a fixed order through that engine.
 * Paper comes out only when the context's inkrolling flag is exactly "Y"; the PDFs are written
 * either way. A ComError ends the remaining reports of that method and is passed to the message
 * callback instead of the caller.
 */
#include "ConsoleReportPrinting.h"

#include "ReportCatalog.h"

#include <core/rules/SiteClock.h>
#include <core/rules/LocationFiles.h>
#include <core/data/Query.h>
#include <core/SetDefaultPrinter.h>

#include <component/ComError.h>
#include <spool/Spool.h>
#include <vb/Conversions.h>

namespace reports {

namespace {

using Parameters = std::vector<std::pair<platform::Variant, int>>;

// The parameter list for reports that take nothing but the location, as the end-of-day reports do.
Parameters locationOnly(const ConsoleReportContext &context)
{
    return {{context.gameLocation, kStringValue}};
}

} // namespace

ConsoleReportPrinting::ConsoleReportPrinting(EngineFactory engines, Message message)
    : m_engines(std::move(engines))
    , m_message(std::move(message))
{
}

// Takes the first installed printer whose name begins with "Inkroller", case included, so
// "Inkroller 2" would match. If there is none, the bare name is used. The choice also becomes the
// default printer, and nothing in this class sets it back.
std::string ConsoleReportPrinting::selectLogPrinter()
{
    std::string printer = "Inkroller";
    for (const platform::PrinterInfo &installed : platform::installedPrinters()) {
        if (installed.name.compare(0, printer.size(), printer) == 0) {
            // The loop has to end here, because printer is also the prefix being searched for and
            // now holds the full name.
            printer = installed.name;
            break;
        }
    }
    core::SelectDefaultPrinter(printer);
    return printer;
}

// The parts are joined without a separator, so translogPath has to end in one. The name starts
// with the report's own name, which keeps the reports of one day apart.
std::string ConsoleReportPrinting::pdfName(const ConsoleReportContext &context, const std::string &base)
{
    // The location's day names the copy: two locations ending their days on one date with one
    // number keep their reports apart.
    return context.translogPath + base + context.dateOfRecord + "-"
           + core::locationDayName(context.gameLocation, context.transLogNum) + ".pdf";
}

void ConsoleReportPrinting::reportFailure(long number, const std::string &description)
{
    if (number != 0 && m_message)
        m_message(vb::Str(number) + " " + description);
}

// The template is opened first, then the parameters are set, and only then is anything printed or
// exported. Printing comes before the export, so an error raised by PrintOut also costs this
// report its PDF.
void ConsoleReportPrinting::printAndKeep(ReportEngine &engine, const ConsoleReportContext &context,
                                         const std::string &printer, const std::string &report,
                                         const Parameters &parameters, bool option)
{
    engine.OpenReport(context.reportsPath + report + ".rpt");
    if (option)
        engine.SetOption(8, 2); // the old engine's page option; kept for the record
    // The engine counts parameters from 1, and they are matched by position, so the order in the
    // caller's list must be the order the report expects.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        engine.SetParameter(static_cast<int>(i + 1), parameters[i].first, parameters[i].second);
    engine.SetExportFile(pdfName(context, report));
    if (context.inkrolling == "Y")
        engine.PrintOut(printer);
    engine.ExportPdf();
}

// Needs exactly one keno_shift row for the location, because its Shift value becomes a report
// parameter. The row is checked before the inkrolling flag, so a missing or doubled record is
// announced even at a station that prints nothing.
void ConsoleReportPrinting::PrintShiftReports(const ConsoleReportContext &context)
{
    try {
        const std::string printer = selectLogPrinter();
        auto engine = m_engines();
        core::Query query;
        const platform::Recordset shift =
            query.QryGenericSQL("select Shift from keno_shift where GameLocation = ?", {context.gameLocation});
        if (shift.RecordCount() >= 2) {
            m_message("More than one shift record for this location");
            return;
        }
        if (shift.RecordCount() == 0) {
            m_message("No shift record for this location");
            return;
        }
        const std::int16_t current = vb::CInt(shift.field("Shift"));
        if (context.inkrolling != "Y")
            return;
        // The engine is driven directly instead of through printAndKeep, since that would also
        // write a PDF.
        engine->OpenReport(context.reportsPath + "DrawerReportByOverallSatellite.rpt");
        engine->SetParameter(1, context.gameLocation, kStringValue);
        engine->PrintOut(printer);
        engine->OpenReport(context.reportsPath + "ShiftSummaryOverallBySatellite.rpt");
        // The parameters are set again after each OpenReport, the location included; this report
        // takes the shift number as its second.
        engine->SetParameter(1, context.gameLocation, kStringValue);
        engine->SetParameter(2, static_cast<long long>(current), kNumberValue);
        engine->PrintOut(printer);
    } catch (const platform::ComError &error) {
        // The shift has ended all the same; the manager is told the reports did not print.
        reportFailure(error.number(), error.description());
    }
}

// All six reports share one try block, so an error in the third, for example, also leaves out the
// last three.
void ConsoleReportPrinting::PrintEndOfDayReports(const ConsoleReportContext &context)
{
    try {
        const std::string printer = selectLogPrinter();
        auto engine = m_engines();
        for (const char *report : {"SpotActionReport", "DrawerReportByOverallSatellite", "DrawerReportOverallByWriter",
                                   "ActiveKenoWriters", "Exceptions", "CrossPay"}) {
            // Copied into a string so that the comparisons below look at the text; on the bare
            // pointers they would compare addresses.
            const std::string name = report;
            const bool option = name == "DrawerReportByOverallSatellite" || name == "DrawerReportOverallByWriter"
                                || name == "Exceptions";
            printAndKeep(*engine, context, printer, name, locationOnly(context), option);
        }
    } catch (const platform::ComError &error) {
        reportFailure(error.number(), error.description());
    }
}

void ConsoleReportPrinting::PrintMonthlySummary(const ConsoleReportContext &context)
{
    try {
        const std::string printer = selectLogPrinter();
        auto engine = m_engines();
        // Read once, so both summaries cover the same period even if the clock passes into a new
        // month between them.
        const ReportMonth period = reportPeriod(core::siteNow());
        printAndKeep(*engine, context, printer, "MonthlySummary",
                     {{context.gameLocation, kStringValue},
                      {static_cast<long long>(period.month), kNumberValue},
                      {static_cast<long long>(period.year), kNumberValue}},
                     true);
        // This report has no month, so the year is parameter 2 here and parameter 3 in the monthly
        // summary.
        printAndKeep(*engine, context, printer, "YearSummary",
                     {{context.gameLocation, kStringValue}, {static_cast<long long>(period.year), kNumberValue}}, true);
    } catch (const platform::ComError &error) {
        reportFailure(error.number(), error.description());
    }
}

void ConsoleReportPrinting::PrintUnclaimedWins(const ConsoleReportContext &context)
{
    try {
        const std::string printer = selectLogPrinter();
        auto engine = m_engines();
        const ReportMonth period = reportPeriod(core::siteNow());
        // Takes location, month and year in the same order as the monthly summary, but without the
        // page option.
        printAndKeep(*engine, context, printer, "UnclaimedWinsDaily",
                     {{context.gameLocation, kStringValue},
                      {static_cast<long long>(period.month), kNumberValue},
                      {static_cast<long long>(period.year), kNumberValue}},
                     false);
    } catch (const platform::ComError &error) {
        reportFailure(error.number(), error.description());
    }
}

} // namespace reports
