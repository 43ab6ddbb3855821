# Writes halvex/BuildVersion.h (run with cmake -P at build time by HalvexVersion.cmake).
# Inputs: SOURCE_DIR, OUTPUT, VERSION, COMMIT (empty: ask git). Rewrites the file only when its
# text changes, so an unchanged commit rebuilds nothing.
if(COMMIT STREQUAL "")
    set(COMMIT "unknown")
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
            RESULT_VARIABLE rc OUTPUT_VARIABLE head ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(rc EQUAL 0 AND NOT head STREQUAL "")
            set(COMMIT "${head}")
            # Changes to tracked files not yet committed: the build is not exactly that commit.
            execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                RESULT_VARIABLE rc OUTPUT_VARIABLE changes ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
            if(rc EQUAL 0 AND NOT changes STREQUAL "")
                string(APPEND COMMIT "-dirty")
            endif()
        endif()
    endif()
endif()
string(REGEX REPLACE "[^A-Za-z0-9._+-]" "" COMMIT "${COMMIT}")
string(REGEX REPLACE "[^A-Za-z0-9._+-]" "" VERSION "${VERSION}")

set(text "// Written by cmake/WriteVersion.cmake at build time; do not edit.
#pragma once

inline constexpr const char* kHalvexVersion = \"${VERSION}\";
inline constexpr const char* kHalvexCommit = \"${COMMIT}\";
")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
    if(old STREQUAL text)
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
