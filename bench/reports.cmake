add_executable(bench_reports bench_reports.cpp)
target_link_libraries(bench_reports PRIVATE reports testsupport benchmark::benchmark Qt6::Gui)
keno_bench_smoke(bench_reports DATABASE)
