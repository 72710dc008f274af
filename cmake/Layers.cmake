# The layers of the component, kept by the build. Each folder of the component's layers is one
# library, dorvnet_<folder>, whose headers are included by folder ("payments/ExportDriver.h"): from the
# foundation up support (the string class and smart pointers), hostcall (the error convention, the
# host-call layer, the configuration service), calendar, registrar (the registration scripts'
# interpreter and the classes' registry entries), then settings, batchdialog, payments, statements,
# then component (the object model), with resources (the resource ids), and outside the module
# hostobjects (the host objects the command-line host runs on) and above it hoststub (the test double
# that controls them), made the same way. The others build otherwise: src/platform is the
# shared library winplatform (linux only), with its desktop beside it in src/platform/desktop, the
# shared library winplatform_desktop that links winplatform and that only the programs that drive
# the component's windows link; src/modulus is dorvnet_modulus with its tables in
# dorvnet_modulus_tables, and the IDL of src/host and src/resources gives dorvnet_ids.
#
# A library reaches a folder's headers only through that folder's own include directory in the build
# tree, which holds nothing but the folder, and it gets that directory only by linking the folder's
# library. Libraries link PRIVATE
# and only downwards, so an include that reaches up (or sideways to a library not linked) fails to
# build instead of tying the layers together unseen.
set(DORVNET_LAYER_INCLUDE_DIR ${CMAKE_BINARY_DIR}/layers)

# dorvnet_folder_include(<folder>): the include directory that holds src/<folder> alone.
function(dorvnet_folder_include folder out)
    set(root ${DORVNET_LAYER_INCLUDE_DIR}/${folder})
    if(NOT IS_SYMLINK ${root}/${folder})
        file(MAKE_DIRECTORY ${root})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    set(${out} ${root} PARENT_SCOPE)
endfunction()

# dorvnet_layer(<folder> [SOURCES <files>] [LINKS <libraries>] [PUBLIC_LINKS <libraries>])
# The library dorvnet_<folder> of the folder being configured: a static library of SOURCES, or with
# no sources an interface library of headers. LINKS are the libraries below whose headers it
# includes, linked PRIVATE: a user of the library that includes those headers too links them itself.
# PUBLIC_LINKS is for the host objects and the test double alone, whose headers hand the smart
# pointers (and, for the test double, the host objects) to their users.
function(dorvnet_layer folder)
    cmake_parse_arguments(L "" "" "SOURCES;LINKS;PUBLIC_LINKS" ${ARGN})
    set(name dorvnet_${folder})
    dorvnet_folder_include(${folder} root)
    if(L_SOURCES)
        add_library(${name} STATIC ${L_SOURCES})
        target_include_directories(${name} PUBLIC ${root})
        target_link_libraries(${name} PRIVATE dorvnet_base ${L_LINKS} PUBLIC ${L_PUBLIC_LINKS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${root})
    endif()
    # What the layer probe compiles its source against (dorvnet_add_layer_probe).
    set_target_properties(${name} PROPERTIES DORVNET_LAYER_LINKS "${L_LINKS};${L_PUBLIC_LINKS}")
endfunction()

# dorvnet_add_layer_probe(<name> LIBRARY <library> | PROGRAM <program> SOURCE <file> FORBIDDEN <header>)
# Two tests that keep a layer's boundary from rotting: <name>_builds compiles SOURCE as a source of
# LIBRARY would be compiled (its own headers and those of the libraries it links), or as a source of
# PROGRAM (the headers of the libraries it links), and <name>_refused compiles it again with
# DORVNET_LAYER_PROBE_REACH_UP=1, under which SOURCE includes FORBIDDEN, a header of a layer above or
# of a library the program must not link; that build must fail, and fail on that include.
function(dorvnet_add_layer_probe name)
    cmake_parse_arguments(P "" "LIBRARY;PROGRAM;SOURCE;FORBIDDEN" "" ${ARGN})
    if(P_PROGRAM)
        get_target_property(links ${P_PROGRAM} LINK_LIBRARIES)
    else()
        get_target_property(links ${P_LIBRARY} DORVNET_LAYER_LINKS)
    endif()
    foreach(variant builds refused)
        set(target ${name}_${variant})
        add_library(${target} OBJECT EXCLUDE_FROM_ALL ${P_SOURCE})
        target_link_libraries(${target} PRIVATE ${P_LIBRARY} dorvnet_base ${links})
        add_test(NAME ${target} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${target})
        # One build tool at a time in the build tree.
        set_tests_properties(${target} PROPERTIES RESOURCE_LOCK dorvnet_build_tree)
    endforeach()
    target_compile_definitions(${name}_refused PRIVATE DORVNET_LAYER_PROBE_REACH_UP=1)
    # gcc says "No such file or directory", clang "file not found".
    string(REPLACE "." "\\." forbidden "${P_FORBIDDEN}")
    set_tests_properties(${name}_refused PROPERTIES
        PASS_REGULAR_EXPRESSION "${forbidden}['\"]?:? (No such file or directory|file not found)")
endfunction()
