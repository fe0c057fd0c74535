# Cipher, INI files, timing, machine name and label printing; the number and text conversions come
# from vb, raw print jobs from spool.
target_sources(core PRIVATE
    security/CryptAll.cpp security/CryptAll.h
    rules/DayEndNotice.cpp rules/DayEndNotice.h
    modINIRdWr.cpp modINIRdWr.h
    PrinterAPI.cpp PrinterAPI.h
    SecondCopy.cpp SecondCopy.h
    SettingTruth.cpp SettingTruth.h
    SetDefaultPrinter.cpp SetDefaultPrinter.h
    SYSGetComputerName.cpp SYSGetComputerName.h
    Timing.cpp Timing.h
)
target_link_libraries(core PUBLIC vb spool Cups::Cups)

add_executable(core_modules_tests
    tests/CryptAllTest.cpp
    tests/GameHoursTest.cpp
    tests/KenoHomeTest.cpp
    tests/modINIRdWrTest.cpp
    tests/PrinterAPITest.cpp
    tests/TimingTest.cpp
)
target_link_libraries(core_modules_tests PRIVATE core GTest::gtest_main)
keno_test_suites(core_modules_tests DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES)
