add_executable(bench_winreckon bench_winreckon.cpp)
target_include_directories(bench_winreckon PRIVATE ${PROJECT_SOURCE_DIR}/Com)
target_link_libraries(bench_winreckon PRIVATE winreckon quillmark inkroll kenohost_lib testsupport core PkgConfig::SQLITE3
                      PkgConfig::PQ benchmark::benchmark)
keno_bench_smoke(bench_winreckon DATABASE)
