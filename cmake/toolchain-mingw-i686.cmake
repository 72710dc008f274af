# Cross build of the 32-bit Windows DLL (the host is a 32-bit process).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(DORVNET_WINE_LOADER wine CACHE STRING "Wine loader that runs the test programs")
set(DORVNET_WIDL_TARGET --win32 CACHE STRING "widl target option")
# Floating point in SSE2 registers, as on the 64-bit build: every processor that runs a supported
# Windows has SSE2. Doubles are then computed as doubles (no wider x87 intermediate that rounds
# twice), so the two builds compute the same values and the amount reading's short path applies.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
