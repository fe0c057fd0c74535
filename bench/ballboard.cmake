add_executable(bench_ballboard bench_ballboard.cpp)
target_link_libraries(bench_ballboard PRIVATE ballboard vb testsupport benchmark::benchmark)
keno_bench_smoke(bench_ballboard DATABASE)
