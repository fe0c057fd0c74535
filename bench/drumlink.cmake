add_executable(bench_drumlink bench_drumlink.cpp)
target_link_libraries(bench_drumlink PRIVATE drumlink kenohost_lib spokewire testsupport clock benchmark::benchmark)
