add_executable(bench_balldraw bench_balldraw.cpp)
target_link_libraries(bench_balldraw PRIVATE balldraw engine testsupport clock benchmark::benchmark)
