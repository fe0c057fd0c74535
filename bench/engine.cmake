add_executable(bench_engine bench_engine.cpp)
target_link_libraries(bench_engine PRIVATE engine spokewire testsupport vb clock benchmark::benchmark)
keno_bench_smoke(bench_engine DATABASE)
