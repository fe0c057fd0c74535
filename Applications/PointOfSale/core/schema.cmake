# The tests of coded values, password hashing, this station's address, the day's files and kenosetup.
add_executable(core_schema_tests
    tests/KenoCodesTest.cpp
    tests/LocationFilesTest.cpp
    tests/PrintedDaysTest.cpp
    tests/PasswordHashTest.cpp
    tests/SchemaTest.cpp
    tests/StationAddressTest.cpp
    tests/kenosetupTest.cpp
    tests/SetupProgram.h
)
target_link_libraries(core_schema_tests PRIVATE core testsupport commandline OpenSSL::Crypto GTest::gtest_main)
target_compile_definitions(core_schema_tests PRIVATE KENO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KENOSETUP_PROGRAM="$<TARGET_FILE:kenosetup>")
add_dependencies(core_schema_tests kenosetup)
keno_test_suites(core_schema_tests DISCOVERY_MODE PRE_TEST TEST_FILTER "-SchemaDatabase.*:Kenosetup.*")
keno_test_suites(core_schema_tests DISCOVERY_MODE PRE_TEST TEST_FILTER "SchemaDatabase.*:Kenosetup.*"
    PROPERTIES LABELS database)
