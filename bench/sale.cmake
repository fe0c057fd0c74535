# The sale measured side by side: the keno data layer (sale_keno) against bare programs that run the
# same statements through the sqlite3 API and libpq. scripts/bench runs them in rounds.
enable_language(C)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_executable(bare_sale_sqlite bare/sale_sqlite.c)
target_link_libraries(bare_sale_sqlite PRIVATE PkgConfig::SQLITE3)
add_executable(bare_sale_pq bare/sale_pq.c)
target_link_libraries(bare_sale_pq PRIVATE PkgConfig::PQ OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
set_target_properties(bare_sale_sqlite bare_sale_pq PROPERTIES C_STANDARD 11 C_EXTENSIONS ON)

add_executable(sale_keno sale_keno.cpp)
target_include_directories(sale_keno PRIVATE bare)
target_link_libraries(sale_keno PRIVATE quillmark inkroll kenohost_lib testsupport core)
target_compile_definitions(sale_keno PRIVATE KENO_BENCH_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")

# Smoke tests: a couple of hundred sales on SQLite, each side (the bare one also with its day's file);
# the program fails when a sale does.
# On PostgreSQL (the server KENO_TEST_DSN names; passed without one) the bare program with two
# clients, and with two over the TLS hop, the sale in-process and through a kenohost of its own with
# two stations. The stations with a connection a call beside strangers' idle connections, on each
# engine.
add_test(NAME bare_sale_sqlite_smoke
         COMMAND bare_sale_sqlite ${PROJECT_SOURCE_DIR}/database/sqlite/schema.sql ${CMAKE_CURRENT_SOURCE_DIR}/sale-seed.sql 200)
add_test(NAME bare_sale_sqlite_day_file_smoke
         COMMAND bare_sale_sqlite ${PROJECT_SOURCE_DIR}/database/sqlite/schema.sql ${CMAKE_CURRENT_SOURCE_DIR}/sale-seed.sql 200 day-file)
add_test(NAME sale_keno_smoke COMMAND sale_keno in-process sqlite 200)
set(sale_smoke ${CMAKE_CURRENT_SOURCE_DIR}/sale-smoke)
add_test(NAME bare_sale_pq_smoke
         COMMAND ${sale_smoke} 200 $<TARGET_FILE:bare_sale_pq> {conninfo} {template} ${CMAKE_CURRENT_SOURCE_DIR}/sale-seed.sql 2 100)
add_test(NAME bare_sale_pq_tls_hop_smoke
         COMMAND ${sale_smoke} 200 $<TARGET_FILE:bare_sale_pq> {conninfo} {template} ${CMAKE_CURRENT_SOURCE_DIR}/sale-seed.sql 2 100 0 tls-hop)
add_test(NAME sale_keno_postgresql_smoke COMMAND ${sale_smoke} 200 $<TARGET_FILE:sale_keno> in-process postgresql 200)
add_test(NAME sale_keno_host_smoke COMMAND ${sale_smoke} 200 $<TARGET_FILE:sale_keno> host $<TARGET_FILE:kenohost> 2 100)
# A room of 10 stations (two station processes) selling for a second.
add_test(NAME sale_keno_room_smoke COMMAND ${sale_smoke} some $<TARGET_FILE:sale_keno> room $<TARGET_FILE:kenohost> 10 1)
add_test(NAME sale_keno_strangers_smoke
         COMMAND sale_keno strangers $<TARGET_FILE:kenohost> sqlite per-call 20 2 10)
add_test(NAME sale_keno_strangers_postgresql_smoke
         COMMAND ${sale_smoke} 20 $<TARGET_FILE:sale_keno> strangers $<TARGET_FILE:kenohost> postgresql per-call 20 2 10)
# Two stations, a connection a call, beside a stranger holding their address's places, a busy loop
# beside them: every sale is answered.
add_test(NAME sale_keno_own_address_smoke
         COMMAND sale_keno own-address $<TARGET_FILE:kenohost> sqlite per-call with 1 2 10)
set_tests_properties(bare_sale_sqlite_smoke bare_sale_sqlite_day_file_smoke sale_keno_smoke bare_sale_pq_smoke bare_sale_pq_tls_hop_smoke sale_keno_postgresql_smoke
                     sale_keno_host_smoke sale_keno_room_smoke sale_keno_strangers_smoke sale_keno_strangers_postgresql_smoke
                     sale_keno_own_address_smoke
                     PROPERTIES LABELS "bench;database" TIMEOUT 120)

# A TCP proxy that delays each direction, standing for a LAN between kenohost and its database
# server: scripts/bench puts it in front of the cluster with KENO_BENCH_DELAY_US.
add_executable(delay_proxy delay_proxy.cpp)
target_link_libraries(delay_proxy PRIVATE Threads::Threads)
add_test(NAME delay_proxy_smoke COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/proxy-smoke $<TARGET_FILE:delay_proxy>)
set_tests_properties(delay_proxy_smoke PROPERTIES LABELS bench TIMEOUT 120)
