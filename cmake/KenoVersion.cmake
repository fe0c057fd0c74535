# The version a build says it is (KENO_VERSION): the release of project() and, in a git checkout, the
# tree it was built from: the commit's date (UTC), the number of commits up to it and its abbreviated
# hash, "1.1.0+git20261216.1432.abc1234". dpkg orders such versions by the release, then the date,
# then the count, and puts each after the release alone, so that a newer build installs over an older
# one and an auditor can read which commit a site runs. A tree without git's metadata (an export, a
# copy) builds as the release alone.
set(KENO_VERSION ${PROJECT_VERSION})
find_package(Git QUIET)
if(GIT_FOUND)
    # The tree's own checkout only: a tree copied into another repository's folder is not its commit.
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --show-toplevel
        OUTPUT_VARIABLE kenoTopLevel OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(GIT_FOUND AND kenoTopLevel AND kenoTopLevel STREQUAL PROJECT_SOURCE_DIR)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0
            ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%cd.%h --date=format-local:%Y%m%d
        OUTPUT_VARIABLE kenoCommit RESULT_VARIABLE kenoCommitFailed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-list --count HEAD
        OUTPUT_VARIABLE kenoCommitCount RESULT_VARIABLE kenoCountFailed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(kenoCommitFailed EQUAL 0 AND kenoCountFailed EQUAL 0 AND kenoCommitCount MATCHES "^[0-9]+$"
            AND kenoCommit MATCHES "^([0-9]+)\\.([0-9a-f]+)$")
        set(KENO_VERSION "${PROJECT_VERSION}+git${CMAKE_MATCH_1}.${kenoCommitCount}.${CMAKE_MATCH_2}")
        # A commit or a checkout moves the checkout's HEAD log: the next build configures again and
        # says the new version (scripts/build and scripts/package configure every time anyway).
        foreach(kenoGitFile logs/HEAD HEAD)
            execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --path-format=absolute
                    --git-path ${kenoGitFile}
                OUTPUT_VARIABLE kenoGitPath OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            if(kenoGitPath AND EXISTS ${kenoGitPath})
                set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kenoGitPath})
            endif()
        endforeach()
    endif()
endif()
