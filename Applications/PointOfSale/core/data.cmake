# Data access: data sources, pooled connections (SQLite through the sqlite3 library, PostgreSQL
# through libpq), ADOUtility, Query, clsVCR.
target_sources(core PRIVATE
    ADOUtility.cpp ADOUtility.h
    AuditRow.cpp AuditRow.h
    Connection.cpp Connection.h
    ConnectionPool.cpp ConnectionPool.h
    DatabaseConnection.cpp DatabaseConnection.h
    DataSource.cpp DataSource.h
    FileIdentity.cpp FileIdentity.h
    CallOutcomes.cpp CallOutcomes.h
    GameLock.cpp GameLock.h
    DayFileNoted.cpp DayFileNoted.h
    LocationDayFile.cpp LocationDayFile.h
    ForwardReader.cpp ForwardReader.h
    PgConnection.cpp PgConnection.h
    SqliteConnection.cpp SqliteConnection.h
    Query.cpp Query.h
    StrictNumber.cpp StrictNumber.h
    ArgumentText.cpp ArgumentText.h
    clsVCR.cpp clsVCR.h
)

# The two engines' own client libraries.
target_link_libraries(core PRIVATE PkgConfig::SQLITE3 PkgConfig::PQ)

add_executable(core_data_tests
    tests/ADOUtilityTest.cpp
    tests/AuditRowTest.cpp
    tests/CallOutcomesTest.cpp
    tests/GameLockTest.cpp
    tests/QueryTest.cpp
    tests/SiteClockTest.cpp
    tests/StrictNumberTest.cpp
    tests/clsVCRTest.cpp
)
target_link_libraries(core_data_tests PRIVATE core testsupport GTest::gtest_main)
keno_test_suites(core_data_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS database)
