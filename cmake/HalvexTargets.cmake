# Helpers that give every Halvex target the same warnings and layout.

# halvex_warnings(<target>): our warnings, private to the target so dependants are not affected.
function(halvex_warnings target)
    if(EMSCRIPTEN)
        # The browser build's clang: no -Wshadow=local (GCC's), and fields it sees unread where
        # GCC does not look, and the coroutine shim (src/apps/web/compat); the desktop build keeps the checks.
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wno-unused-private-field
                                                 -Wno-deprecated-experimental-coroutine)
        if(HALVEX_WERROR)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
        return()
    endif()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor)
    if(HALVEX_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# halvex_library(<name> SOURCES ... [DEPS ...]): a static library whose headers are included as
# "engine/core/Foo.h", "game/core/Bar.h" and so on, from the src folder.
function(halvex_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    if(NOT ARG_SOURCES)
        # A library whose sources are still to come: headers only for now.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    halvex_warnings(${name})
endfunction()

# halvex_test(<name> SOURCES ... DEPS ... [LABEL unit|integration] [SERIAL] [PICTURES filter]
#             [SCREENSHOTS]): one GoogleTest executable, every case listed in CTest; SERIAL cases
# run alone (they measure time under load). PICTURES names (a gtest filter) the cases that only
# write pictures for people to look at: CTest leaves them out and scripts/pictures runs them.
# SCREENSHOTS: the other cases write screenshots too when asked, so scripts/pictures runs them all.
function(halvex_test name)
    cmake_parse_arguments(ARG "SERIAL;SCREENSHOTS" "LABEL;PICTURES" "SOURCES;DEPS" ${ARGN})
    if(NOT ARG_LABEL)
        set(ARG_LABEL unit)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    halvex_warnings(${name})
    set(properties LABELS ${ARG_LABEL})
    if(ARG_SERIAL)
        list(APPEND properties RUN_SERIAL TRUE)
    endif()
    if(ARG_PICTURES)
        gtest_discover_tests(${name} TEST_FILTER "-${ARG_PICTURES}" PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
    else()
        gtest_discover_tests(${name} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
    endif()
    if(ARG_SCREENSHOTS)
        set_property(GLOBAL APPEND PROPERTY HALVEX_PICTURES "$<TARGET_FILE:${name}> *")
    elseif(ARG_PICTURES)
        set_property(GLOBAL APPEND PROPERTY HALVEX_PICTURES "$<TARGET_FILE:${name}> ${ARG_PICTURES}")
    endif()
endfunction()

# Writes <build>/tests/pictures.txt, one "program gtest-filter" line per picture writer, which
# scripts/pictures runs. Call once after every test is declared.
function(halvex_picture_list)
    get_property(lines GLOBAL PROPERTY HALVEX_PICTURES)
    list(JOIN lines "\n" content)
    file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/tests/pictures.txt" CONTENT "${content}\n")
endfunction()

# halvex_bench(<name> SOURCES ... DEPS ...): a Google Benchmark program, run by scripts/bench only.
function(halvex_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    if(NOT HALVEX_BENCHMARKS)
        return()
    endif()
    find_package(benchmark REQUIRED)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    halvex_warnings(${name})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/tests/bench")
endfunction()
