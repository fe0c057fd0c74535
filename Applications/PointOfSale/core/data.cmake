# Data access: data sources, pooled connections (SQLite through its own library, PostgreSQL through
# ODBC), ADOUtility, Query, clsVCR.
target_sources(core PRIVATE
    ADOUtility.cpp ADOUtility.h
    AuditRow.cpp AuditRow.h
    Connection.cpp Connection.h
    ConnectionPool.cpp ConnectionPool.h
    DatabaseConnection.cpp DatabaseConnection.h
    DataSource.cpp DataSource.h
    FileIdentity.cpp FileIdentity.h
    ForwardReader.cpp ForwardReader.h
    OdbcConnection.cpp OdbcConnection.h
    SqliteConnection.cpp SqliteConnection.h
    Query.cpp Query.h
    StrictNumber.cpp StrictNumber.h
    clsVCR.cpp clsVCR.h
)

# SQLite connections and the forward reader use the sqlite3 library.
target_link_libraries(core PRIVATE PkgConfig::SQLITE3)

add_executable(core_data_tests
    tests/ADOUtilityTest.cpp
    tests/AuditRowTest.cpp
    tests/QueryTest.cpp
    tests/StrictNumberTest.cpp
    tests/clsVCRTest.cpp
)
target_link_libraries(core_data_tests PRIVATE core testsupport GTest::gtest_main)
gtest_discover_tests(core_data_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS database)
