/*
 * Hands each day-end report request on to the console report printing, after joining the caller's
 * context with the station's global settings. All four methods take the same path: a new printer
 * from printing(), a context from siteContext(), then the call of the same name. Nothing is kept
 * between calls.
 */
#include "SiteDayEndReports.h"

#include <core/screens/Globals.h>
#include <reports/ConsoleReportPrinting.h>
#include <ui/MsgBox.h>

namespace gamemanager {

namespace {

reports::ConsoleReportPrinting printing()
{
    return reports::ConsoleReportPrinting([] { return std::make_unique<reports::KenoReportEngine>(); },
                                          [](const std::string &text) { platform::MsgBox(text); });
}

reports::ConsoleReportContext siteContext(const DayEndReports::Context &context)
{
    // The values are matched to fields by position, and neighbouring strings swapped by mistake
    // would still compile. The globals are read afresh for each report.
    return {core::g_strGameLocation, core::g_strReportsPath, core::g_strTranslogPath,
            context.inkrolling,      context.dateOfRecord,   context.transLogNum};
}

} // namespace

void SiteDayEndReports::PrintShiftReports(const Context &context)
{
    printing().PrintShiftReports(siteContext(context));
}

void SiteDayEndReports::PrintEndOfDayReports(const Context &context)
{
    printing().PrintEndOfDayReports(siteContext(context));
}

void SiteDayEndReports::PrintMonthlySummary(const Context &context)
{
    printing().PrintMonthlySummary(siteContext(context));
}

void SiteDayEndReports::PrintUnclaimedWins(const Context &context)
{
    printing().PrintUnclaimedWins(siteContext(context));
}

} // namespace gamemanager
