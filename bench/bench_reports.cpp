// The reports over a busy site: an archive of 1,000,000 rows over a year and two locations, and a
// day of 200,000 log rows. Each summary or archived report with its PDF, and the six end-of-day
// reports together; on SQLite, and on PostgreSQL when KENO_TEST_DSN and KENO_TEST_PG_TEMPLATE name
// a server.
#include <reports/ConsoleReportPrinting.h>
#include <reports/ReportEngine.h>

#include <testsupport/TestDatabase.h>

#include "BenchSites.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using benchsite::available;
using benchsite::numbered;

testsupport::TestDatabase &site(testsupport::Engine engine)
{
    // The modulus terms spread the rows: i % 5 puts one archive row in five at OTHER, and the
    // reports below ask for MAIN, so they have to pass over the rest. Day of month is 1 + d % 28,
    // which stays valid in February; d = 100 gives 2026-04-17. The month and year columns repeat
    // the date's own parts and must change with it.
    return benchsite::filledSite(engine, [](testsupport::TestDatabase &db) {
        // A year: day d of 364 is month 1 + d / 31 (twelve months of up to 31 days) of 2026.
        db.exec(numbered(benchsite::scaled(1000000)) + "INSERT INTO keno_archived_trans (TerminalNum, SeqNumber, Trans_Type, GameLocation, "
                "amount, logid, shift, trans_date_of_record, month_of_record, year_of_record, t_stamp_time) "
                "SELECT 1 + i % 50, i, " + benchsite::kDayCodes + ", CASE WHEN i % 5 = 0 THEN 'OTHER' ELSE 'MAIN' END, "
                + benchsite::kDayAmounts + ", 100 + i % 200, 1, "
                "'2026-' || (CASE WHEN 1 + (i % 364) / 31 < 10 THEN '0' ELSE '' END) || (1 + (i % 364) / 31) || '-' || "
                "(CASE WHEN 1 + (i % 364) % 28 < 10 THEN '0' ELSE '' END) || (1 + (i % 364) % 28), "
                "1 + (i % 364) / 31, 2026, '12:00:00' FROM n");
        // Every log row is at MAIN on 2026-12-12, the day BM_EndOfDayReports asks for as
        // "20261212"; the two dates must stay the same. Shifts run from 1 to 3.
        db.exec(numbered(benchsite::scaled(200000)) + "INSERT INTO keno_trans_log (TerminalNum, SeqNumber, Trans_Type, GameLocation, amount, "
                "logid, shift, t_stamp_time, T_stamp_date) SELECT 1 + i % 50, i, " + benchsite::kDayCodes + ", 'MAIN', "
                + benchsite::kDayAmounts + ", 100 + i % 200, 1 + i % 3, '12:00:00', '2026-12-12' FROM n");
        db.exec(numbered(50) + "INSERT INTO keno_terminal_config (TerminalNum, GameLocation, TerminalLocation) "
                "SELECT i, 'MAIN', CASE WHEN i % 2 = 0 THEN 'North' ELSE 'South' END FROM n");
        // With i counted from 1, 99 + i runs from 100 to 299, the same logids that 100 + i % 200
        // gives the transactions above.
        db.exec(numbered(200) + "INSERT INTO keno_writer (LogId, UserName, SecurityLevel, Active, GameLocation) "
                "SELECT 99 + i, 'w' || i, 200, 'A', 'MAIN' FROM n");
    });
}

void BM_Report(benchmark::State &state, testsupport::Engine engine, std::string report)
{
    if (!available(state, engine))
        return;
    // The site is fetched before the loop, so filling it is not part of the measured time.
    testsupport::TestDatabase &db = site(engine);
    reports::KenoReportEngine reportEngine;
    for (auto _ : state) {
        // The report is opened and given its parameters afresh in each iteration, so that work is
        // timed along with the export.
        reportEngine.OpenReport(report + ".rpt");
        reportEngine.SetParameter(1, "MAIN", reports::kStringValue);
        // Parameter numbers depend on the report: these two take month then year, YearSummary
        // takes the year as number 2, and the others get the location alone. Month 6 covers d from
        // 155 to 185.
        if (report == "MonthlySummary" || report == "DrawerReportByWriterArchives") {
            reportEngine.SetParameterText(2, "Month;6;true");
            reportEngine.SetParameterText(3, "Year;2026;true");
        }
        if (report == "YearSummary")
            reportEngine.SetParameterText(2, "Year;2026;true");
        // The file name is the same in each iteration, so a later export goes to the path of the
        // one before.
        reportEngine.SetExportFile((db.homeFolder() / (report + ".pdf")).string());
        reportEngine.ExportPdf();
    }
}

void BM_EndOfDayReports(benchmark::State &state, testsupport::Engine engine)
{
    if (!available(state, engine))
        return;
    testsupport::TestDatabase &db = site(engine);
    const auto translog = db.homeFolder() / "translog";
    std::filesystem::create_directories(translog);
    // The first function supplies a new engine whenever the printing asks for one. The second
    // turns a reported problem into a benchmark error, so a failed run does not pass for a fast
    // one.
    reports::ConsoleReportPrinting printing([] { return std::make_unique<reports::KenoReportEngine>(); },
                                            [&state](const std::string &text) { state.SkipWithError(text.c_str()); });
    for (auto _ : state)
        printing.PrintEndOfDayReports({"MAIN", "", translog.string() + "/", "N", "20261212", 1});
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this when the application object is constructed, so it has to be set first; it lets
    // the reports run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Eight benchmarks for each engine, named like BM_Report/YearSummary/SQLite, so a name filter
    // can pick one report or one engine. Registration has to come before the run below.
    for (const auto &[engine, name] : {std::pair{testsupport::Engine::SQLite, "SQLite"},
                                       std::pair{testsupport::Engine::PostgreSQL, "PostgreSQL"}}) {
        for (const char *report : {"MonthlySummary", "YearSummary", "SevenDayHandle", "DrawerReportByWriterArchives",
                                   "DrawerReportBySatelliteMonthly", "ArchivedTransLogByLogId", "ExciseTax"})
            benchmark::RegisterBenchmark((std::string("BM_Report/") + report + "/" + name).c_str(), BM_Report, engine,
                                         std::string(report))
                ->Unit(benchmark::kMillisecond)->Iterations(2);
        benchmark::RegisterBenchmark((std::string("BM_EndOfDayReports/") + name).c_str(), BM_EndOfDayReports, engine)
            ->Unit(benchmark::kMillisecond)->Iterations(2);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
