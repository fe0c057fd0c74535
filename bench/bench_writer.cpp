// The writer station's drawer report over a busy site: the live report over a day log of 500,000
// rows from 50 terminals and 200 writers (by writer and by terminal), and the archived report over
// 5,000,000 archived rows; on SQLite, and on PostgreSQL when KENO_TEST_DSN and
// KENO_TEST_PG_TEMPLATE name a server.
#include <writer/DrawerReport.h>

#include <core/data/ADOUtility.h>
#include <testsupport/TestDatabase.h>

#include "BenchSites.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using benchsite::available;
using benchsite::numbered;

// Fills both tables for one engine and hands back a reference, so callers do not own the database.
// Writer and terminal both follow from i, which ties them together: writer 117 needs i % 200 = 17
// and so appears only on terminal 18, while terminal 17 (i % 50 = 16) carries writers 116, 166,
// 216 and 266.
testsupport::TestDatabase &site(testsupport::Engine engine)
{
    return benchsite::filledSite(engine, [](testsupport::TestDatabase &db) {
        db.exec(numbered(benchsite::scaled(500000)) + "INSERT INTO keno_trans_log (TerminalNum, SeqNumber, Trans_Type, GameLocation, "
                "amount, logid, shift, t_stamp_time, T_stamp_date) SELECT 1 + i % 50, i, " + benchsite::kDayCodes +
                ", 'MAIN', " + benchsite::kDayAmounts + ", 100 + i % 200, 1, '12:00:00', '2026-12-12' FROM n");
        // 5,000,000 archived rows: 200 writers over 250 business days.
        db.exec(numbered(benchsite::scaled(5000000, 20000)) + "INSERT INTO keno_archived_trans (TerminalNum, SeqNumber, Trans_Type, "
                "GameLocation, amount, logid, shift, trans_date_of_record) SELECT 1 + i % 50, i, " +
                benchsite::kDayCodes + ", 'MAIN', " + benchsite::kDayAmounts + ", 100 + i % 200, 1, "
                "'2026-' || (CASE WHEN 1 + (i / 200 % 250) / 28 < 10 THEN '0' ELSE '' END) || "
                "(1 + (i / 200 % 250) / 28) || '-' || "
                "(CASE WHEN 1 + (i / 200 % 250) % 28 < 10 THEN '0' ELSE '' END) || (1 + (i / 200 % 250) % 28) FROM n");
        // Run after both bulk inserts, so that the planner's statistics describe the filled tables
        // and not empty ones.
        db.exec("ANALYZE");
    });
}

void BM_LiveDrawerReport(benchmark::State &state, testsupport::Engine engine, bool byWriter)
{
    if (!available(state, engine))
        return;
    // Filled ahead of the loop, which keeps the cost of the inserts out of the measured time.
    site(engine);
    core::ADOUtility data;
    for (auto _ : state) {
        // At full scale writer 117 has 2,500 of the 500,000 log rows and terminal 17 has 10,000,
        // so the two variants read different amounts.
        const auto lines = writer::liveDrawerReport(data, "MAIN", byWriter, "117", "17");
        if (!lines || lines->size() < 3)
            state.SkipWithError("the report found no rows");
    }
}

void BM_ArchivedDrawerReport(benchmark::State &state, testsupport::Engine engine)
{
    if (!available(state, engine))
        return;
    site(engine);
    core::ADOUtility data;
    for (auto _ : state) {
        // The date must be one the fill produces: 2026-03-05 is day index 60 (60 / 28 = 2 gives
        // month 3, 60 % 28 = 4 gives day 5). Writer 117 first meets it at i = 12,017 and then
        // every 50,000 rows, 100 rows at full scale; an archive shorter than 12,017 rows would
        // have none.
        const auto lines = writer::archivedDrawerReport(data, "MAIN", "117", "2026-03-05");
        if (!lines || lines->size() < 3)
            state.SkipWithError("the report found no rows");
    }
}

} // namespace

int main(int argc, char **argv)
{
    for (const auto &[engine, name] : {std::pair{testsupport::Engine::SQLite, "SQLite"},
                                       std::pair{testsupport::Engine::PostgreSQL, "PostgreSQL"}}) {
        // The report and the engine are both in the name, so a benchmark filter can pick a single
        // combination.
        benchmark::RegisterBenchmark((std::string("BM_LiveDrawerReport/writer/") + name).c_str(), BM_LiveDrawerReport,
                                     engine, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_LiveDrawerReport/terminal/") + name).c_str(),
                                     BM_LiveDrawerReport, engine, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_ArchivedDrawerReport/") + name).c_str(), BM_ArchivedDrawerReport,
                                     engine)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
