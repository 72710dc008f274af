# How everything the Windows targets build is compiled and linked, the module first: it parses files
# from outside inside the host's process.
#
# Hardening: stack canaries in every function with arrays or address-taken locals, checked buffer
# sizes in the C library's copy and format functions, and the image at a random address with its
# data not executable (a 64-bit image anywhere in the 64-bit address space). The stack-protector
# library (libssp, which also holds the checked functions) is linked statically like the rest of the
# run-time, so the module still imports only the system's own DLLs. scripts/release.sh checks all of
# it on the files it ships (tests/installer/hardening.sh).
#
# Debug information: the files are built with it; the release step moves it into separate files
# linked from the shipped ones, so that a crash report can be read against the release.
target_compile_options(dorvnet_sys INTERFACE -fstack-protector-strong -g)
target_compile_definitions(dorvnet_sys INTERFACE _FORTIFY_SOURCE=2)
target_link_options(dorvnet_sys INTERFACE -fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    target_link_options(dorvnet_sys INTERFACE -Wl,--high-entropy-va)
endif()
