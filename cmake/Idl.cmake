# IDL is the one source of the interfaces: widl turns it into the C++ headers, the identifier
# definitions and (for the Windows module) the type libraries, on every target.
find_program(DORVNET_WIDL NAMES widl REQUIRED)
set(DORVNET_WIDL_IMPORT_DIR /usr/include/wine/wine/windows CACHE PATH "Folder holding oaidl.idl and friends")
if(NOT DEFINED DORVNET_WIDL_TARGET)
    set(DORVNET_WIDL_TARGET "")
endif()

# dorvnet_idl(<idl file> [TLB] [DEPENDS <files or targets>])
# Produces <name>.h and <name>_i.c in the generated folder, and <name>.tlb when TLB is given.
# Appends the outputs to the list variable DORVNET_IDL_OUTPUTS in the caller's scope.
function(dorvnet_idl idl)
    cmake_parse_arguments(A "TLB" "" "DEPENDS" ${ARGN})
    get_filename_component(name ${idl} NAME_WE)
    get_filename_component(src ${idl} ABSOLUTE)
    get_filename_component(srcdir ${src} DIRECTORY)
    set(flags ${DORVNET_WIDL_TARGET} -I${DORVNET_WIDL_IMPORT_DIR} -I${PROJECT_SOURCE_DIR}/src/host
              -I${PROJECT_SOURCE_DIR}/src/resources -I${srcdir} -L${DORVNET_GEN_DIR})
    set(hdr ${DORVNET_GEN_DIR}/${name}.h)
    set(ids ${DORVNET_GEN_DIR}/${name}_i.c)
    add_custom_command(OUTPUT ${hdr}
        COMMAND ${DORVNET_WIDL} ${flags} -h -o ${hdr} ${src}
        DEPENDS ${src} ${A_DEPENDS} VERBATIM)
    add_custom_command(OUTPUT ${ids}
        COMMAND ${DORVNET_WIDL} ${flags} -u -o ${ids} ${src}
        DEPENDS ${src} ${A_DEPENDS} VERBATIM)
    set(outs ${hdr} ${ids})
    if(A_TLB)
        set(tlb ${DORVNET_GEN_DIR}/${name}.tlb)
        add_custom_command(OUTPUT ${tlb}
            COMMAND ${DORVNET_WIDL} ${flags} -t -o ${tlb} ${src}
            DEPENDS ${src} ${A_DEPENDS} VERBATIM)
        list(APPEND outs ${tlb})
    endif()
    set(DORVNET_IDL_OUTPUTS ${DORVNET_IDL_OUTPUTS} ${outs} PARENT_SCOPE)
endfunction()
