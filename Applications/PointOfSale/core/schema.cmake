# Coded values, password hashing and this station's address.
target_sources(core PRIVATE
    rules/DrawerLines.cpp rules/DrawerLines.h
    KenoCodes.cpp KenoCodes.h
    security/PasswordHash.cpp security/PasswordHash.h
    LocalLink.cpp LocalLink.h
    rules/LocationFiles.cpp rules/LocationFiles.h
    rules/PrintedDays.cpp rules/PrintedDays.h
    rules/RestoredDatabase.cpp rules/RestoredDatabase.h
    StationAddress.cpp StationAddress.h
)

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
target_link_libraries(core_schema_tests PRIVATE core testsupport OpenSSL::Crypto GTest::gtest_main)
target_compile_definitions(core_schema_tests PRIVATE KENO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KENOSETUP_PROGRAM="$<TARGET_FILE:kenosetup>")
add_dependencies(core_schema_tests kenosetup)
keno_test_suites(core_schema_tests DISCOVERY_MODE PRE_TEST TEST_FILTER "-SchemaDatabase.*:Kenosetup.*")
keno_test_suites(core_schema_tests DISCOVERY_MODE PRE_TEST TEST_FILTER "SchemaDatabase.*:Kenosetup.*"
    PROPERTIES LABELS database)
