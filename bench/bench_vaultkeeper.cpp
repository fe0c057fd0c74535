// The archive server's load of a site's day ("rem3"): 200,000 staged tickets and their log rows into
// archive tables that already hold a year of history; on SQLite, and on PostgreSQL when
// KENO_TEST_DSN and KENO_TEST_PG_TEMPLATE name a server.
#include <Vaultkeeper/Vaultkeeper.h>

#include <core/data/ADOUtility.h>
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

long long countOf(core::ADOUtility &archive, const std::string &sql)
{
    const platform::Variant value = archive.OpenClientRecordSet(sql).rows().at(0).at(0);
    return value.type() == platform::Variant::Type::Double ? static_cast<long long>(value.real()) : value.integer();
}

// The counts the site announces for its day, as rem3 checks them after the load: what the archive
// keeps of other days and what is staged of this one (the ball draws replaced whole each round).
void announceTheDay(core::ADOUtility &archive, core::ADOUtility &log, const std::string &day)
{
    const auto of = [&](const std::string &table) {
        return countOf(archive, "SELECT count(*) FROM " + table + " WHERE GameLocation = '12'");
    };
    const long long trans =
        countOf(archive, "SELECT count(*) FROM keno_archived_trans WHERE GameLocation = '12' AND trans_date_of_record <> '"
                             + day + "'")
        + countOf(archive, "SELECT count(*) FROM keno_archived_trans_temp WHERE GameLocation = '12'");
    const std::pair<const char *, long long> counts[] = {
        {"keno_archived_trans", trans},
        {"keno_child", of("keno_child")},
        {"keno_child_archive", of("keno_child_archive") + of("keno_child_archive_temp")},
        {"keno_parent", of("keno_parent")},
        {"keno_parent_archive", of("keno_parent_archive") + of("keno_parent_archive_temp")},
        {"keno_original_group_archive", of("keno_original_group_archive") + of("keno_original_group_temp")},
        {"keno_ways_played_archive", of("keno_ways_played_archive") + of("keno_ways_played_temp")},
        {"keno_ways_played", of("keno_ways_played")},
        {"keno_original_group", of("keno_original_group")},
        {"keno_ball_draw", of("keno_ball_draw_temp")},
        {"keno_ball_draw_hist", of("keno_ball_draw_hist_temp")},
    };
    exec(log, "INSERT INTO keno_archive_logging (trans_date_of_record, gamelocation, loc_zip_size, rem_zip_size) "
              "VALUES ('" + day + "', '12', 1, 1)");
    for (const auto &[table, rows] : counts)
        exec(log, std::string("UPDATE keno_archive_logging SET loc_") + table + " = " + std::to_string(rows)
                      + " WHERE gamelocation = '12'");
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
    announceTheDay(archive, log, "2026-12-11");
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
        exec(archive, "DELETE FROM keno_ball_draw_hist WHERE GameLocation = '12'");
        exec(log, "UPDATE keno_archive_logging SET t_finish_time = NULL WHERE gamelocation = '12'");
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
