# GoogleTest on both targets: Debian's packaged libraries natively, and on Windows built from Debian's
# googletest sources with the cross compiler.
include(GoogleTest)
if(CMAKE_CROSSCOMPILING)
    set(DORVNET_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${DORVNET_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set(DORVNET_GTEST_LIBS GTest::gtest)
    set(DORVNET_GTEST_MAIN GTest::gtest_main)
else()
    find_package(GTest REQUIRED)
    set(DORVNET_GTEST_LIBS GTest::gtest)
    set(DORVNET_GTEST_MAIN GTest::gtest_main)
endif()

set(DORVNET_WINE_TEST ${PROJECT_SOURCE_DIR}/cmake/wine-test.sh)
set(DORVNET_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
# Programs that show windows run in a prefix of their own: one Wine server serves every program of a
# prefix with the desktop of whichever started it, and a headless desktop cannot show a window.
set(DORVNET_WINEPREFIX_WINDOWED ${CMAKE_BINARY_DIR}/wineprefix-windowed)

# What the tests share (tests/common, included as "common/Status.h"): one Hex and EXPECT_HR, the
# error-object checks, the payment and statement fixtures, the temporary folder. Added to every test.
add_library(dorvnet_test_common INTERFACE)
target_include_directories(dorvnet_test_common INTERFACE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(dorvnet_test_common INTERFACE dorvnet_hoststub)

# dorvnet_add_test(<name> SOURCES <files> LIBS <targets> [NO_MAIN] [WINDOWED] [HOST] [ARGS <arguments>])
# Natively every GoogleTest case becomes a CTest test. Under Wine the whole program is one CTest
# test, run by wine-test.sh, which passes it only on exit status 0 and GoogleTest's closing line.
# WINDOWED: the program shows real windows. Under Wine it runs on a virtual desktop of its own X
# server (Xvfb), in the windowed prefix, one such program at a time (they share that prefix's
# server). Natively the flag changes nothing. ARGS: the program's arguments under Wine.
# A test program carries the module's resources, so that the component's code linked into it finds
# its strings, dialog and scripts in the program as it does in the module. HOST: a host-level test,
# which meets the component only through the module's entry points; it links none of the component's
# libraries (LIBS says so) and carries none of its resources.
function(dorvnet_add_test name)
    cmake_parse_arguments(T "NO_MAIN;WINDOWED;HOST" "" "SOURCES;LIBS;ARGS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    if(NOT T_HOST)
        target_sources(${name} PRIVATE $<TARGET_OBJECTS:dorvnet_rc>)
    endif()
    target_link_libraries(${name} PRIVATE ${T_LIBS} dorvnet_test_common dorvnet_base ${DORVNET_GTEST_LIBS})
    # In a Release build the code under test is optimised as the module is, in its own libraries; the
    # test program's own sources, mostly GoogleTest's macros, build at -O1: a Windows target then
    # builds in about half the time (3 min against 6 on two cores), and its tests run as well.
    if(CMAKE_BUILD_TYPE STREQUAL "Release")
        target_compile_options(${name} PRIVATE -O1)
    endif()
    if(NOT T_NO_MAIN)
        target_link_libraries(${name} PRIVATE ${DORVNET_GTEST_MAIN})
    endif()
    if(CMAKE_CROSSCOMPILING AND T_WINDOWED)
        add_test(NAME ${name}
            COMMAND sh ${DORVNET_WINE_TEST} --windowed ${DORVNET_WINE_LOADER} ${DORVNET_WINEPREFIX_WINDOWED}
                    $<TARGET_FILE:${name}> ${T_ARGS})
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK dorvnet_wine_desktop)
    elseif(CMAKE_CROSSCOMPILING)
        add_test(NAME ${name}
            COMMAND sh ${DORVNET_WINE_TEST} ${DORVNET_WINE_LOADER} ${DORVNET_WINEPREFIX} $<TARGET_FILE:${name}>
                    ${T_ARGS})
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}.")
    endif()
endfunction()
