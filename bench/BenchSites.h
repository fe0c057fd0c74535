#pragma once

// What the database benchmarks share: whether an engine can be measured here, and the rows of a
// recursive count that fills their sites in one statement.
#include <testsupport/TestDatabase.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace benchsite {

// PostgreSQL is measured only when the environment names a server; the figure is skipped otherwise.
inline bool available(benchmark::State &state, testsupport::Engine kind)
{
    if (kind == testsupport::Engine::PostgreSQL && !(std::getenv("KENO_TEST_DSN") && std::getenv("KENO_TEST_PG_TEMPLATE"))) {
        state.SkipWithError("no PostgreSQL server named (KENO_TEST_DSN)");
        return false;
    }
    return true;
}

// "WITH RECURSIVE n(i) ..." counting 1 to count, to put before an INSERT ... SELECT ... FROM n.
inline std::string numbered(int count)
{
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) + ") ";
}

} // namespace benchsite
