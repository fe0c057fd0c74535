// The archive server's load of a site's day ("rem3"): 200,000 staged tickets and their log rows into
// archive tables that already hold a year of history; on SQLite, and on PostgreSQL when
// KENO_TEST_DSN and KENO_TEST_PG_TEMPLATE name a server.
#include <Vaultkeeper/Vaultkeeper.h>

#include <core/ADOUtility.h>
#include <testsupport/TestDatabase.h>

#include "BenchSites.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

using benchsite::available;

// A day of 200,000 tickets over a year of 2,000 a day (KENO_BENCH_SCALE scales both).
int dayTickets() { return benchsite::scaled(200000); }
int historyTickets() { return benchsite::scaled(365 * 2000); }

// Rows first..last of a numbered table, through a recursive count both engines run.
std::string numbered(int first, int last)
{
    return "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) + " UNION ALL SELECT i + 1 FROM n WHERE i < "
           + std::to_string(last) + ") ";
}

void exec(core::ADOUtility &archive, const std::string &sql)
{
    if (archive.ExecuteSQL(sql))
        throw std::runtime_error(sql + ": " + archive.LastErrorDescription());
}

// A ticket, its way, its group and its sale row for each number of first..last, of one day.
void fill(core::ADOUtility &archive, const std::string &suffix, int first, int last, const std::string &day)
{
    const std::string rows = numbered(first, last);
    exec(archive, rows + "INSERT INTO keno_parent_archive" + suffix
            + " (TerminalNum, SeqNumber, GameLocation, NumberOfGames, TicketType, status) "
              "SELECT 1 + i % 8, i, '12', 1, 'S', 'P' FROM n");
    exec(archive, rows + "INSERT INTO keno_child_archive" + suffix
            + " (TerminalNum, SeqNumber, NumbersPlayed, NumOfNums, Price, WagerType, GameLocation) "
              "SELECT 1 + i % 8, i, '3|17|45|', 3, 1, 'ST', '12' FROM n");
    exec(archive, rows + "INSERT INTO keno_original_group" + (suffix.empty() ? "_archive" : suffix)
            + " (TerminalNum, SeqNumber, NumbersPlayed, GameLocation) SELECT 1 + i % 8, i, '3|17|45|', '12' FROM n");
    exec(archive, rows + "INSERT INTO keno_archived_trans" + suffix
                      + " (TerminalNum, SeqNumber, Trans_Type, GameLocation, amount, trans_date_of_record) "
                        "SELECT 1 + i % 8, i, 'CT', '12', 1, '" + day + "' FROM n");
}

void BM_LoadADayOfTheArchive(benchmark::State &state, testsupport::Engine engine)
{
    if (!available(state, engine))
        return;
    testsupport::TestDatabase db(engine);
    db.addDatabase("ARCHIVE.DSN", false, {"archive-log.sql"});
    db.addDatabase("ARCHIVE12.DSN", true, {"archive-site.sql"});
    core::ADOUtility archive(core::Deliverable::Vaultkeeper);
    archive.DSN("FILEDSN=ARCHIVE12.DSN");
    fill(archive, "", 1, historyTickets(), "2025-12-11");
    fill(archive, "_temp", 10000001, 10000000 + dayTickets(), "2026-12-11");
    exec(archive, numbered(1, 300) + "INSERT INTO keno_ball_draw_temp (GameNumber, GameLocation, BallDrawString) "
                                     "SELECT i, '12', '1,2,3' FROM n");
    exec(archive, numbered(1, 300) + "INSERT INTO keno_ball_draw_hist_temp (GameNumber, GameLocation, BallDrawString) "
                                     "SELECT i, '12', '1,2,3' FROM n");

    const auto transfer = db.homeFolder() / "transfer";
    std::filesystem::create_directories(transfer / "bat");
    std::filesystem::permissions(transfer / "bat", std::filesystem::perms::owner_all);
    std::ofstream(transfer / "bat" / "move.bat") << "#!/bin/sh\n";
    std::filesystem::permissions(transfer / "bat" / "move.bat", std::filesystem::perms::owner_all);
    core::ADOUtility log(core::Deliverable::Vaultkeeper);
    log.DSN("FILEDSN=ARCHIVE.DSN");
    exec(log, "INSERT INTO keno_archive_logging (trans_date_of_record, gamelocation) VALUES ('2026-12-11', '12')");
    {
        std::ofstream ini(db.homeFolder() / "BallBoard.ini");
        ini << "[Vaultkeeper]\nSiteFolder=" << db.homeFolder().string() << "\n";
    }
    std::filesystem::create_directories(db.homeFolder() / "debug");

    for (auto _ : state) {
        if (vaultkeeper::remote_archive3(transfer.string(), "12") != vaultkeeper::StepEnd::Completed)
            state.SkipWithError("the load failed; see debug/error.txt");
        state.PauseTiming();
        // The next round loads the day into the archive as it stood before.
        for (const char *table : {"keno_parent_archive", "keno_child_archive", "keno_original_group_archive"})
            exec(archive, std::string("DELETE FROM ") + table + " WHERE SeqNumber > 10000000");
        state.ResumeTiming();
    }
    state.counters["staged_tickets"] = dayTickets();
    state.counters["history_tickets"] = historyTickets();
}

} // namespace

BENCHMARK_CAPTURE(BM_LoadADayOfTheArchive, SQLite, testsupport::Engine::SQLite)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_LoadADayOfTheArchive, PostgreSQL, testsupport::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
