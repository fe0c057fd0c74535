# The tests of the data layer (data/), the audit rows, the call journal and the location's lock.
add_executable(core_data_tests
    tests/ADOUtilityTest.cpp
    tests/AuditRowTest.cpp
    tests/CallOutcomesTest.cpp
    tests/GameLockTest.cpp
    tests/QueryTest.cpp
    tests/SiteClockTest.cpp
    tests/StampOffsetTest.cpp
    tests/StrictNumberTest.cpp
    tests/clsVCRTest.cpp
)
target_link_libraries(core_data_tests PRIVATE core testsupport GTest::gtest_main)
keno_test_suites(core_data_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS database)
