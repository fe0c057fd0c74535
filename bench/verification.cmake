# Verification of a 100,000-ticket game as the console has it made, beside a bare pass over the same
# rows through the sqlite3 API and libpq.
add_executable(bench_verification bench_verification.cpp)
target_include_directories(bench_verification PRIVATE ${PROJECT_SOURCE_DIR}/Com)
target_link_libraries(bench_verification PRIVATE kenohost_lib drumlink spokewire testsupport PkgConfig::SQLITE3 PkgConfig::PQ
                      benchmark::benchmark)
# Smoke test: a few hundred tickets, one round, the day at that size too; the day's file of 2,000
# lines at the start of the day and 20,000 at its end, a game's sales 1,000 of them, where a check
# that reads the day's file whole reads a megabyte more at the end and fails.
keno_bench_smoke(bench_verification DATABASE ARGS --tickets 300 --day-lines 2000 20000
                 ENVIRONMENT KENO_BENCH_DAY_TICKETS=300 KENO_BENCH_GAME_LINES=1000)
