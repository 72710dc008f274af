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

# dorvnet_add_test(<name> SOURCES <files> LIBS <targets> [NO_MAIN])
# Natively every GoogleTest case becomes a CTest test. Under Wine the whole program is one CTest
# test, run by wine-test.sh, which passes it only on exit status 0 and GoogleTest's closing line.
function(dorvnet_add_test name)
    cmake_parse_arguments(T "NO_MAIN" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} dorvnet_base ${DORVNET_GTEST_LIBS})
    if(NOT T_NO_MAIN)
        target_link_libraries(${name} PRIVATE ${DORVNET_GTEST_MAIN})
    endif()
    if(CMAKE_CROSSCOMPILING)
        add_test(NAME ${name}
            COMMAND sh ${DORVNET_WINE_TEST} ${DORVNET_WINE_LOADER} ${DORVNET_WINEPREFIX} $<TARGET_FILE:${name}>)
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}.")
    endif()
endfunction()
