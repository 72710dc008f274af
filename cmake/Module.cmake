# The in-process server module the host loads: TarqDORVNet.dll on Windows, libTarqDORVNet.so off
# Windows. Both export exactly the four entry points of an in-process server (the .def file, the
# linker version script) and land in the build's bin folder, beside the command-line host.
set(component_dir ${PROJECT_SOURCE_DIR}/src/component)
set(resources_dir ${PROJECT_SOURCE_DIR}/src/resources)

if(WIN32)
    add_library(TarqDORVNet SHARED ${component_dir}/Module.cpp ${component_dir}/TarqDORVNet.def
                $<TARGET_OBJECTS:dorvnet_rc>)
    set_target_properties(TarqDORVNet PROPERTIES PREFIX "")
    # The .def names the entry points undecorated; the linker matches them to their stdcall symbols.
    target_link_options(TarqDORVNet PRIVATE -Wl,--enable-stdcall-fixup)
    # The module registers its type library from its own resource (TYPELIB 1), so the resource
    # script takes it in; the library is made by widl with the interface headers.
    target_compile_definitions(dorvnet_rc PRIVATE DORVNET_WITH_TYPELIB)
    set_property(SOURCE ${resources_dir}/TarqDORVNet.rc DIRECTORY ${resources_dir} APPEND PROPERTY OBJECT_DEPENDS
                 ${DORVNET_GEN_DIR}/TarqDORVNet.tlb)
else()
    # No loader calls DllMain off Windows: the stand-in's module entry does, from the module itself.
    add_library(TarqDORVNet SHARED ${component_dir}/Module.cpp ${PROJECT_SOURCE_DIR}/src/platform/module_entry.cpp)
    target_link_options(TarqDORVNet PRIVATE -Wl,--version-script=${component_dir}/TarqDORVNet.map)
    set_property(TARGET TarqDORVNet APPEND PROPERTY LINK_DEPENDS ${component_dir}/TarqDORVNet.map)

    # The stand-in's raw-data module resources (winbase_resources.h): every REGISTRY resource the
    # resource script names, as a table generated when the build is configured (again whenever the
    # script or one of its files changes).
    set(rc ${resources_dir}/TarqDORVNet.rc)
    set(pattern "^([0-9]+)[ \t]+REGISTRY[ \t]+\"([^\"]+)\"")
    file(STRINGS ${rc} registry_lines REGEX "${pattern}")
    set(arrays "")
    set(entries "")
    set(inputs ${rc})
    set(index 0)
    foreach(line IN LISTS registry_lines)
        string(REGEX MATCH "${pattern}" matched "${line}")
        set(id ${CMAKE_MATCH_1})
        set(file ${resources_dir}/${CMAKE_MATCH_2})
        file(READ ${file} hex HEX)
        string(LENGTH "${hex}" digits)
        math(EXPR size "${digits} / 2")
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(APPEND arrays "const unsigned char resource${index}[] = {${bytes}};\n")
        string(APPEND entries "    {\"REGISTRY\", ${id}, resource${index}, ${size}},\n")
        list(APPEND inputs ${file})
        math(EXPR index "${index} + 1")
    endforeach()
    file(CONFIGURE OUTPUT ${DORVNET_GEN_DIR}/standin_module_resources.cpp CONTENT
"// Generated from src/resources/TarqDORVNet.rc by cmake/Module.cmake: do not edit.
#include \"${PROJECT_SOURCE_DIR}/src/platform/module_resources.h\"

namespace {
${arrays}} // namespace

const standin::RawResource standin::kRawResources[] = {
${entries}};
const size_t standin::kRawResourceCount = ${index};
")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${inputs})
    target_sources(winplatform PRIVATE ${DORVNET_GEN_DIR}/standin_module_resources.cpp)
endif()

target_link_libraries(TarqDORVNet PRIVATE dorvnet_component dorvnet_base)
set_target_properties(TarqDORVNet PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                                             LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
