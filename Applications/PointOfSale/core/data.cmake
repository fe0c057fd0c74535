# Data access: data sources, pooled connections (SQLite through the sqlite3 library, PostgreSQL
# through libpq), ADOUtility, Query, clsVCR.
target_sources(core PRIVATE
    data/ADOUtility.cpp data/ADOUtility.h
    rules/AuditRow.cpp rules/AuditRow.h
    data/Connection.cpp data/Connection.h
    data/ConnectionPool.cpp data/ConnectionPool.h
    data/DatabaseConnection.cpp data/DatabaseConnection.h
    data/DataSource.cpp data/DataSource.h
    FileIdentity.cpp FileIdentity.h
    rules/CallOutcomes.cpp rules/CallOutcomes.h
    rules/GameLock.cpp rules/GameLock.h
    rules/DayFileNoted.cpp rules/DayFileNoted.h
    rules/LocationDayFile.cpp rules/LocationDayFile.h
    data/ForwardReader.cpp data/ForwardReader.h
    data/PgConnection.cpp data/PgConnection.h
    data/SqliteConnection.cpp data/SqliteConnection.h
    data/Query.cpp data/Query.h
    data/StrictNumber.cpp data/StrictNumber.h
    data/ArgumentText.cpp data/ArgumentText.h
    data/clsVCR.cpp data/clsVCR.h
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
