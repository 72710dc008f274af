# cmake -DNM=<nm> -DPROGRAM=<file> -DPRESENT=<text> -DABSENT=<text> -P ProgramSymbols.cmake
# Fails unless the program's symbols (as nm -C names them) include PRESENT, which shows that they
# can be read at all, and nothing that contains ABSENT.
execute_process(COMMAND ${NM} -C ${PROGRAM} OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${PROGRAM}: ${errors}")
endif()
string(FIND "${symbols}" "${PRESENT}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} has no symbol naming ${PRESENT}: its symbols prove nothing")
endif()
string(REGEX MATCH "[^\n]*${ABSENT}[^\n]*" found "${symbols}")
if(found)
    message(FATAL_ERROR "${PROGRAM} links ${ABSENT}: ${found}")
endif()
message(STATUS "${PROGRAM}: ${PRESENT} linked, no ${ABSENT}")
