# A day of 20 games through a kenohost process while eight stations sell.
add_executable(bench_site_day bench_site_day.cpp)
target_link_libraries(bench_site_day PRIVATE engine spokewire testsupport core clock benchmark::benchmark)
target_compile_definitions(bench_site_day PRIVATE
    KENOHOST_PATH="$<TARGET_FILE:kenohost>"
    SPOKEWIRE_PATH="$<TARGET_FILE:Spokewire>")
add_dependencies(bench_site_day kenohost Spokewire)
keno_bench_smoke(bench_site_day DATABASE ENVIRONMENT KENO_BENCH_GAME_SECONDS=0.2 KENO_BENCH_GAMES=2)
