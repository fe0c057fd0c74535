# keno_test_suites(<target> [TEST_FILTER <gtest filter>] [SUFFIX <text>] [PROPERTIES <name> <value> ...])
#
# Registers a GoogleTest program with CTest as one test for each of its suites ("Suite" or
# "Instance/Suite"), run in one process with --gtest_filter. A process of a sanitizer build costs
# about a second before its first test (the runtime's start, the program's loading, the leak check
# at its end), which one process for each case paid over and over: most cases take a fraction of
# that. The cases of a suite share a fixture and run together here as they do in a developer's run
# of the program.
#
# The suites are listed when CTest starts (as gtest_discover_tests's PRE_TEST mode does), again
# only when the program was built anew. A case written DISABLED_ is registered on its own, disabled,
# so that the run still names it. TEST_FILTER picks the cases to register; a suite only part of
# which it picks runs those by name. The suite's COST is its count of cases unless PROPERTIES sets
# one, so that CTest starts the long suites first on a build folder that has no timings yet. SUFFIX
# follows each suite's name, for a program registered twice with two filters.
#
# A ThreadSanitizer build registers each case on its own instead (KENO_TESTS_BY_CASE): its run
# picks single cases by name.
set(_KENO_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/KenoTestSuitesAdd.cmake")

# How long CTest waits for a test program to list its cases, for every program however it is
# registered (here, or with gtest_discover_tests as the e2e programs are). A sanitizer build of a
# large program takes seconds just to start on a busy machine: CMake's own default of 5 s failed
# whole runs before their first test.
set(KENO_TEST_DISCOVERY_TIMEOUT 300)

function(keno_test_suites target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "NO_PRETTY_VALUES" "DISCOVERY_MODE;TEST_FILTER;SUFFIX" "PROPERTIES")
    if(KENO_TESTS_BY_CASE)
        set(forwarded DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES DISCOVERY_TIMEOUT ${KENO_TEST_DISCOVERY_TIMEOUT})
        if(arg_TEST_FILTER)
            list(APPEND forwarded TEST_FILTER "${arg_TEST_FILTER}")
        endif()
        if(arg_PROPERTIES)
            list(APPEND forwarded PROPERTIES ${arg_PROPERTIES})
        endif()
        gtest_discover_tests(${target} ${forwarded})
        return()
    endif()

    # One include file for each registration: a program registered twice (with two filters) lists twice.
    get_property(count TARGET ${target} PROPERTY KENO_TEST_SUITES_COUNT)
    if(NOT count)
        set(count 0)
    endif()
    math(EXPR count "${count} + 1")
    set_property(TARGET ${target} PROPERTY KENO_TEST_SUITES_COUNT ${count})
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_${count}")
    # Handed on as one argument: the call that reads it would split a list into arguments.
    string(REPLACE ";" "|" properties "${arg_PROPERTIES}")

    string(CONCAT content
        "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
        "  if(NOT EXISTS \"${base}_tests.cmake\" OR\n"
        "     NOT \"${base}_tests.cmake\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR\n"
        "     NOT \"${base}_tests.cmake\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
        "    include(\"${_KENO_TEST_SUITES_SCRIPT}\")\n"
        "    keno_test_suites_add(\n"
        "      EXECUTABLE [==[$<TARGET_FILE:${target}>]==]\n"
        "      WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
        "      FILTER [==[${arg_TEST_FILTER}]==]\n"
        "      SUFFIX [==[${arg_SUFFIX}]==]\n"
        "      PROPERTIES [==[${properties}]==]\n"
        "      OUTPUT [==[${base}_tests.cmake]==]\n"
        "      TIMEOUT ${KENO_TEST_DISCOVERY_TIMEOUT})\n"
        "  endif()\n"
        "  include(\"${base}_tests.cmake\")\n"
        "else()\n"
        "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
        "endif()\n")
    file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
