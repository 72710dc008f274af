add_library(dorvnet_warnings INTERFACE)
target_compile_options(dorvnet_warnings INTERFACE -Wall -Wextra -Werror -Wno-unknown-pragmas)
# GCC 12 warns falsely of overlapping copies inside std::string's own code (GCC bug 105329) once the
# optimiser inlines it (-O2 and above), in any code that concatenates or assigns short strings. The
# warning says nothing about our code there, so optimised builds with that compiler go without it;
# the Debug builds, which do not inline, keep it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(dorvnet_warnings INTERFACE $<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>)
endif()
if(DORVNET_SANITIZE)
    target_compile_options(dorvnet_warnings INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(dorvnet_warnings INTERFACE -fsanitize=address,undefined)
endif()
# ThreadSanitizer, for the tests that run the component on two threads at once (apart from the
# address sanitizer, which it cannot be combined with).
if(DORVNET_TSAN)
    target_compile_options(dorvnet_warnings INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(dorvnet_warnings INTERFACE -fsanitize=thread)
endif()
