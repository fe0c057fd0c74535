# The console's devices: the ball blower and its draw, the outside keno board's frames, and the
# plain rules of the ball-frequency and automation screens.
target_sources(balldraw PRIVATE
    AutomationSettings.cpp AutomationSettings.h
    BallFrequency.cpp BallFrequency.h
    BlowerCommands.cpp BlowerCommands.h
    BlowerDraw.cpp BlowerDraw.h
    BlowerLogs.cpp BlowerLogs.h
    KenoBoardFrames.cpp KenoBoardFrames.h
)
set_target_properties(balldraw PROPERTIES AUTOMOC ON)
target_link_libraries(balldraw PUBLIC Qt6::Core)

add_executable(balldraw_devices_tests
    tests/AutomationSettingsTest.cpp
    tests/BallFrequencyTest.cpp
    tests/BlowerDrawTest.cpp
    tests/KenoBoardFramesTest.cpp
)
target_link_libraries(balldraw_devices_tests PRIVATE balldraw testsupport testsupport_qtmain)
keno_test_suites(balldraw_devices_tests DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS database ENVIRONMENT QT_QPA_PLATFORM=offscreen)

target_sources(balldraw_ui PRIVATE
    StationDevices.cpp StationDevices.h
    frmAutomateGame.cpp frmAutomateGame.h
    frmBallBlower.cpp frmBallBlower.h
    frmBallFrequency.cpp frmBallFrequency.h
)
target_link_libraries(balldraw_ui PUBLIC administration reports PRIVATE process)

add_executable(balldraw_devices_ui_tests
    tests/BlowerConsoleTest.cpp
    tests/StationDevicesTest.cpp
    tests/frmAutomateGameTest.cpp
    tests/frmBallBlowerTest.cpp
    tests/frmBallFrequencyTest.cpp
)
target_link_libraries(balldraw_devices_ui_tests PRIVATE balldraw_ui drumlink inkroll spokewire testsupport testsupport_qtmain)
# One test has the counts written by the site's server.
add_dependencies(balldraw_devices_ui_tests kenohost)
keno_test_suites(balldraw_devices_ui_tests DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS database ENVIRONMENT QT_QPA_PLATFORM=offscreen)
