# The keypad dialog: part of core_ui, with its own test binary.
if(TARGET core_ui)
    target_sources(core_ui PRIVATE
        screens/KeypadActions.h screens/KeypadGlobals.h
        screens/KeypadRules.cpp screens/KeypadRules.h
        screens/frmCalculator.cpp screens/frmCalculator.h
    )
    target_link_libraries(core_ui PUBLIC vb ui clock component)

    add_executable(keypad_tests tests/KeypadRulesTest.cpp tests/frmCalculatorTest.cpp)
    target_link_libraries(keypad_tests PRIVATE core_ui testsupport_qtmain)
    keno_test_suites(keypad_tests DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
