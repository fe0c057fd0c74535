// The ball frequency of the last 1,000 games over a site whose archive holds 1,000,000 draws (two
// locations), counting and writing keno_ball_frequency; on SQLite, and on PostgreSQL when
// KENO_TEST_DSN and KENO_TEST_PG_TEMPLATE name a server.
#include <balldraw/BallFrequency.h>

#include <testsupport/TestDatabase.h>

#include "BenchSites.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using benchsite::available;
using benchsite::numbered;

// A full draw of 20 balls starting at a ball that moves with the game.
std::string drawExpression()
{
    std::string expression;
    for (int k = 0; k < 20; ++k)
        expression += std::string(k ? " || ',' || " : "") + "CAST(1 + (i * 7 + " + std::to_string(k * 3) + ") % 80 AS TEXT)";
    return expression;
}

testsupport::TestDatabase &site(testsupport::Engine engine)
{
    return benchsite::filledSite(engine, [](testsupport::TestDatabase &db) {
        // Games 1 to 1,000,000 archived, every fourth at another location; the next 1,000 closed and still
        // live, and the game on sale after them.
        db.exec(numbered(benchsite::scaled(1000000)) + "INSERT INTO keno_ball_draw_hist (GameNumber, absGameNumber, GameLocation, "
                "BallDrawString) SELECT i % 1000, i, CASE WHEN i % 4 = 0 THEN 'B2' ELSE 'A1' END, " + drawExpression()
                + " FROM n");
        db.exec(numbered(1000) + "INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, "
                "GameStatus) SELECT i % 1000, 1000000 + i, 'A1', " + drawExpression() + ", 'C' FROM n");
        db.exec("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, BallDrawString, GameStatus) "
                "VALUES (1, 1001001, 'A1', '', 'O')");
        if (db.isPostgreSQL())
            db.exec("ANALYZE");
    });
}

void BallFrequencyOfTheLast1000Games(benchmark::State &state, testsupport::Engine engine)
{
    if (!available(state, engine))
        return;
    site(engine);
    for (auto _ : state) {
        const auto counts = balldraw::BallFrequency::count("A1", 1000);
        if (!counts || counts->games != 1000) {
            state.SkipWithError("the range did not hold 1,000 full draws");
            return;
        }
        balldraw::BallFrequency::writeTable(*counts, 1000);
    }
}

} // namespace

BENCHMARK_CAPTURE(BallFrequencyOfTheLast1000Games, SQLite, testsupport::Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BallFrequencyOfTheLast1000Games, PostgreSQL, testsupport::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
