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
    add_library(TarqDORVNet SHARED ${component_dir}/Module.cpp ${PROJECT_SOURCE_DIR}/src/platform/module_entry.cpp
                $<TARGET_OBJECTS:dorvnet_rc>)
    target_link_options(TarqDORVNet PRIVATE -Wl,--version-script=${component_dir}/TarqDORVNet.map)
    set_property(TARGET TarqDORVNet APPEND PROPERTY LINK_DEPENDS ${component_dir}/TarqDORVNet.map)
endif()

target_link_libraries(TarqDORVNet PRIVATE dorvnet_component dorvnet_base)
set_target_properties(TarqDORVNet PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                                             LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
