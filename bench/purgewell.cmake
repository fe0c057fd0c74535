add_executable(bench_purgewell bench_purgewell.cpp)
target_link_libraries(bench_purgewell PRIVATE purgewell inkroll kenohost_lib testsupport core benchmark::benchmark)
