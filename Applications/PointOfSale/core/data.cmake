# Data access: data sources, pooled ODBC connections, ADOUtility, Query, clsVCR.
target_sources(core PRIVATE
    ADOUtility.cpp ADOUtility.h
    AuditRow.cpp AuditRow.h
    Connection.cpp Connection.h
    ConnectionPool.cpp ConnectionPool.h
    DataSource.cpp DataSource.h
    FileIdentity.cpp FileIdentity.h
    ForwardReader.cpp ForwardReader.h
    OdbcConnection.cpp OdbcConnection.h
    Query.cpp Query.h
    StrictNumber.cpp StrictNumber.h
    clsVCR.cpp clsVCR.h
)

# The forward reader reads SQLite through its own library: the ODBC driver copies each result whole.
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
