# The JSON library (nlohmann/json, Debian's nlohmann-json3-dev, header-only) that writes every JSON
# document of the command-line host: dorvnet_json, an interface library that tools and tests link.
#
# The native build finds the header where the system keeps it. A cross build searches its own
# toolchain's root first (a mingw copy of the library, if one is installed there); failing that it
# takes the host's copy, which is plain portable C++. The host's include folder itself must never
# reach a cross compile (its C library headers would stand in front of mingw's), so the build tree
# gets a folder of its own that holds the library's folder alone, and that is what the compiler sees.
find_path(DORVNET_JSON_INCLUDE_DIR nlohmann/json.hpp
          DOC "Folder holding nlohmann/json.hpp (Debian package nlohmann-json3-dev)")
if(NOT DORVNET_JSON_INCLUDE_DIR AND CMAKE_CROSSCOMPILING)
    find_path(DORVNET_HOST_JSON_INCLUDE_DIR nlohmann/json.hpp NO_CMAKE_FIND_ROOT_PATH
              PATHS /usr/include /usr/local/include
              DOC "The build machine's folder holding nlohmann/json.hpp, for the cross build")
    if(DORVNET_HOST_JSON_INCLUDE_DIR)
        set(staged ${CMAKE_BINARY_DIR}/json-include)
        if(NOT EXISTS ${staged}/nlohmann/json.hpp)
            file(MAKE_DIRECTORY ${staged})
            file(CREATE_LINK ${DORVNET_HOST_JSON_INCLUDE_DIR}/nlohmann ${staged}/nlohmann SYMBOLIC COPY_ON_ERROR)
        endif()
        set(DORVNET_JSON_INCLUDE_DIR ${staged} CACHE PATH "Folder holding nlohmann/json.hpp" FORCE)
    endif()
endif()
if(NOT DORVNET_JSON_INCLUDE_DIR)
    message(FATAL_ERROR "nlohmann/json.hpp not found: install the Debian package nlohmann-json3-dev "
                        "(bash scripts/setup.sh), or set DORVNET_JSON_INCLUDE_DIR to its folder")
endif()

add_library(dorvnet_json INTERFACE)
target_include_directories(dorvnet_json SYSTEM INTERFACE ${DORVNET_JSON_INCLUDE_DIR})
# No silent conversions out of a JSON value: every read says the type it wants.
target_compile_definitions(dorvnet_json INTERFACE JSON_USE_IMPLICIT_CONVERSIONS=0)
