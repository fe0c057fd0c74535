# The tests of the cipher, INI files, timing, the site's home folder, label printing, the game hours and
# how a station reaches its component host.
add_executable(core_modules_tests
    tests/CryptAllTest.cpp
    tests/GameHoursTest.cpp
    tests/KenoHomeTest.cpp
    tests/modINIRdWrTest.cpp
    tests/PrinterAPITest.cpp
    tests/StationComponentSettingsTest.cpp
    tests/TimingTest.cpp
)
target_link_libraries(core_modules_tests PRIVATE core GTest::gtest_main)
# The header-only test helpers (the local time zone of a test).
target_include_directories(core_modules_tests PRIVATE ${PROJECT_SOURCE_DIR})
keno_test_suites(core_modules_tests DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES)
