# The data layer beside raw ODBC through unixODBC and the SQLite and PostgreSQL drivers.
pkg_check_modules(ODBC REQUIRED IMPORTED_TARGET odbc)
add_executable(bench_adoutility bench_adoutility.cpp)
target_link_libraries(bench_adoutility PRIVATE core testsupport benchmark::benchmark PkgConfig::ODBC)
keno_bench_smoke(bench_adoutility DATABASE)
