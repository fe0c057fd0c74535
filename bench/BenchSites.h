#pragma once

// What the database benchmarks share: whether an engine can be measured here, a site per engine
// filled once, the rows of a recursive count that fills it in one statement, and the mix of
// transaction codes of a busy day.
#include <testsupport/TestDatabase.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace benchsite {

// PostgreSQL is measured only when the environment names a server; the figure is skipped otherwise.
inline bool serverNamed(testsupport::Engine kind)
{
    return kind != testsupport::Engine::PostgreSQL || (std::getenv("KENO_TEST_DSN") && std::getenv("KENO_TEST_PG_TEMPLATE"));
}

inline bool available(benchmark::State &state, testsupport::Engine kind)
{
    if (!serverNamed(kind)) {
        state.SkipWithError("no PostgreSQL server named (KENO_TEST_DSN)");
        return false;
    }
    return true;
}

// The rows a site is filled with, scaled by KENO_BENCH_SCALE (default 1) for a quick run: the smoke
// tests run at a thousandth, never below minimum rows.
inline int scaled(int rows, int minimum = 100)
{
    const char *text = std::getenv("KENO_BENCH_SCALE");
    const double scale = text ? std::atof(text) : 1.0;
    return std::max(minimum, static_cast<int>(rows * scale));
}

// "WITH RECURSIVE n(i) ..." counting 1 to count, to put before an INSERT ... SELECT ... FROM n.
inline std::string numbered(int count)
{
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) + ") ";
}

// The site of that engine, made and filled by fill the first time this call site asks, so every
// benchmark of the engine measures the same rows (each lambda passed in keeps sites of its own).
template <typename Fill> testsupport::TestDatabase &filledSite(testsupport::Engine engine, Fill fill)
{
    static std::unique_ptr<testsupport::TestDatabase> sites[3];
    auto &db = sites[static_cast<int>(engine)];
    if (!db) {
        db = std::make_unique<testsupport::TestDatabase>(engine);
        fill(*db);
        // Dropped at exit ahead of the statics its making built (the data sources' cache among them),
        // which dropping a PostgreSQL site uses; left to this static's destructor it would run after.
        std::atexit([] {
            for (auto &site : sites)
                site.reset();
        });
    }
    return *db;
}

// The Trans_Type and amount of log row i of a busy day: a tenth of the rows pay, one in a hundred
// voids, a few replay or take a coupon; the rest sell.
inline constexpr const char *kDayCodes = "CASE WHEN i % 100 < 10 THEN 'PT' WHEN i % 100 = 10 THEN 'VT' "
                                         "WHEN i % 100 < 14 THEN 'RT' WHEN i % 100 = 14 THEN 'CO' ELSE 'CT' END";
inline constexpr const char *kDayAmounts = "CASE WHEN i % 100 <= 10 OR i % 100 = 14 THEN -1.5 ELSE 2 END";

} // namespace benchsite
