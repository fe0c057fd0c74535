// The random-number draw's database work: the ball source's queries for one 20-ball game and the
// console's last-verified-game question, with keno_trans_log at 1,000,000 rows; on SQLite, and on
// PostgreSQL when KENO_TEST_DSN and KENO_TEST_PG_TEMPLATE name a server.
#include <balldraw/GameQueries.h>
#include <engine/clsRand.h>

#include <testsupport/TestDatabase.h>

#include "BenchSites.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using benchsite::available;

// A busy day's log: a million rows over four locations, one verification per 100 rows.
struct Site {
    testsupport::TestDatabase db;
    explicit Site(testsupport::Engine engine) : db(engine)
    {
        const std::string count = std::to_string(benchsite::scaled(1000000));
        db.exec((db.isPostgreSQL() ? "" : "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + count + ") ") +
                "INSERT INTO keno_trans_log (GameLocation, Trans_Type, absGameNumber, GameNumber) "
                "SELECT 'L' || (i % 4), CASE WHEN i % 100 = 0 THEN 'VG' ELSE 'SL' END, i / 100, (i / 100) % 1000 FROM " +
                (db.isPostgreSQL() ? "generate_series(1, " + count + ") AS i" : std::string("n")));
        db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) "
                "SELECT MAX(absGameNumber) % 1000, MAX(absGameNumber), 'L0', "
                "'1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20', 'C' FROM keno_trans_log "
                "WHERE GameLocation = 'L0' AND Trans_Type = 'VG'");
        if (db.isPostgreSQL())
            db.exec("ANALYZE keno_trans_log");
    }
};

Site &site(testsupport::Engine kind)
{
    static std::unique_ptr<Site> sqlite, postgres;
    auto &slot = kind == testsupport::Engine::PostgreSQL ? postgres : sqlite;
    if (!slot) {
        slot = std::make_unique<Site>(kind);
        // Dropped at exit ahead of the statics its making built, which dropping it uses (see BenchSites.h).
        std::atexit([] {
            sqlite.reset();
            postgres.reset();
        });
    }
    return *slot;
}

struct FixedGenerator : engine::KissGenerator {
    std::int32_t NextNumber(const Values &values) override { return static_cast<std::int32_t>(values[7]); }
};

// The source's work for one game after the first: seeds before position 1, the last verified game
// before every ball (22 queries).
void BM_RandomSourceOneGame(benchmark::State &state, testsupport::Engine kind)
{
    if (!available(state, kind))
        return;
    site(kind);
    engine::setKissGeneratorForTests([] { return std::make_unique<FixedGenerator>(); });
    for (auto _ : state) {
        engine::clsRand source;
        for (std::int16_t position = 1; position <= 20; ++position)
            benchmark::DoNotOptimize(source.VBkiss_rnd(80, "L0", 20, position, 41));
    }
    engine::setKissGeneratorForTests({});
}

void BM_LastVerifiedGame(benchmark::State &state, testsupport::Engine kind)
{
    if (!available(state, kind))
        return;
    site(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(balldraw::GetLastVerifiedGame("L0").game);
}

BENCHMARK_CAPTURE(BM_RandomSourceOneGame, SQLite, testsupport::Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RandomSourceOneGame, PostgreSQL, testsupport::Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LastVerifiedGame, SQLite, testsupport::Engine::SQLite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LastVerifiedGame, PostgreSQL, testsupport::Engine::PostgreSQL)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
