add_executable(bench_writer bench_writer.cpp)
target_link_libraries(bench_writer PRIVATE writer testsupport benchmark::benchmark)
keno_bench_smoke(bench_writer DATABASE)
