# core_ui: the start-up, the log-on and authorisation form and the password change.
add_library(core_ui STATIC
    screens/AdminScreen.cpp screens/AdminScreen.h
    screens/ConsoleSession.cpp screens/ConsoleSession.h
    screens/FormRegistry.cpp screens/FormRegistry.h
    screens/Globals.cpp screens/Globals.h
    screens/StartUp.cpp screens/StartUp.h
    screens/TouchPad.cpp screens/TouchPad.h
    screens/frmChangePassword.cpp screens/frmChangePassword.h
    screens/frmMainMenu.cpp screens/frmMainMenu.h
)
set_target_properties(core_ui PROPERTIES AUTOMOC ON)
target_link_libraries(core_ui PUBLIC core ui Qt6::Widgets)

add_executable(core_ui_tests
    tests/clsDataAccessTest.cpp
    tests/clsExceptionsTest.cpp
    tests/OwedLogOutsTest.cpp
    tests/SecurityTest.cpp
    tests/frmMainMenuTest.cpp
    tests/frmChangePasswordTest.cpp
    tests/kenosetupLogOnTest.cpp
    tests/SetupProgram.h
)
target_link_libraries(core_ui_tests PRIVATE core_ui testsupport testsupport_qtmain PkgConfig::SQLITE3)
target_compile_definitions(core_ui_tests PRIVATE KENOSETUP_PROGRAM="$<TARGET_FILE:kenosetup>")
add_dependencies(core_ui_tests kenosetup kenohost)
keno_test_suites(core_ui_tests DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES LABELS database ENVIRONMENT QT_QPA_PLATFORM=offscreen)
