// A Modify of a 20-spot pay table at a location whose keno_child holds a million ways: every row of
// the table first asks whether an unsettled ticket plays it. On SQLite, and on PostgreSQL when
// KENO_TEST_DSN and KENO_TEST_PG_TEMPLATE name a server.
#include <masterdata/clsPayTableModifications.h>

#include <component/ComponentRegistry.h>
#include <core/data/ADOUtility.h>
#include <testsupport/TestDatabase.h>

#include "BenchSites.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

using benchsite::available;

constexpr int kSpots = 20;

struct QuietPrint {
    std::string PrintTrans(std::string, std::string, std::string, std::string, std::string, std::string)
    {
        return "";
    }
};

void exec(core::ADOUtility &ado, const std::string &sql)
{
    if (ado.ExecuteSQL(sql))
        throw std::runtime_error(sql + ": " + ado.LastErrorDescription());
}

void BM_ModifyTwentySpotTable(benchmark::State &state, testsupport::Engine engine)
{
    if (!available(state, engine))
        return;
    testsupport::TestDatabase db(engine);
    platform::registerClass<QuietPrint>("Inkroll.clsPrint", platform::TransactionAttribute::RequiresNew)
        .member("PrintTrans", &QuietPrint::PrintTrans);
    core::ADOUtility ado;
    const int ways = benchsite::scaled(1000000);
    exec(ado, "INSERT INTO keno_wager_type (WagerType, Active, ProgressiveFlag, ProgressiveAmount, BaseUOM, "
              "GameLocation) VALUES ('ST', 'A', 'N', 0, 1, 'MAIN')");
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                std::to_string(ways) + ") ";
    // A settled ticket of one way each, its spot count 1 to 20, of the table's wager type; a few
    // unsettled ones of other spot counts.
    exec(ado, numbers + "INSERT INTO keno_parent (TerminalNum, SeqNumber, GameLocation, status, authorized) "
                        "SELECT 1 + i % 8, i, 'MAIN', CASE WHEN i % 100000 = 7 THEN NULL ELSE 'P' END, 0 FROM n");
    exec(ado, numbers + "INSERT INTO keno_child (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, "
                        "GameLocation) SELECT 1 + i % 8, i, '3|17|45|', 1 + i % 20, 1, 'ST', 'MAIN' FROM n");
    for (int caught = 0; caught <= kSpots; ++caught)
        exec(ado, "INSERT INTO keno_pay_table (WagerType, NumofSpotsPlayed, NumOfSpotsPosted, GameLocation) "
                  "VALUES ('ST', 20, " + std::to_string(caught) + ", 'MAIN')");
    // PostgreSQL plans by the statistics its autovacuum keeps; nothing analyses a SQLite site.
    if (db.isPostgreSQL())
        exec(ado, "ANALYZE");

    int payout = 0;
    for (auto _ : state) {
        ++payout;
        for (int caught = 0; caught <= kSpots; ++caught) {
            const auto result = masterdata::clsPayTableModifications().Update_PayTable(
                "ST", "20", std::to_string(caught), std::to_string(payout), "0", "0", "0", "0", "N", "MAIN", "3", "42",
                20, 80, "");
            if (result != 0)
                throw std::runtime_error("Update_PayTable answered " + std::to_string(result));
        }
    }
    platform::unregisterClass("Inkroll.clsPrint");
}

BENCHMARK_CAPTURE(BM_ModifyTwentySpotTable, sqlite, testsupport::Engine::SQLite)
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_ModifyTwentySpotTable, postgresql, testsupport::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
