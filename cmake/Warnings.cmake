add_library(dorvnet_warnings INTERFACE)
target_compile_options(dorvnet_warnings INTERFACE -Wall -Wextra -Werror -Wno-unknown-pragmas)
if(DORVNET_SANITIZE)
    target_compile_options(dorvnet_warnings INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(dorvnet_warnings INTERFACE -fsanitize=address,undefined)
endif()
