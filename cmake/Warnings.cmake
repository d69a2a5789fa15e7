# The warnings every target of the project is built with, and KESTRAVA_WERROR, which turns them
# into errors (the test command's presets set it; a plain build leaves it off, so a newer
# compiler's new warnings do not stop a user's build). Included before the targets it covers:
# code brought in earlier, such as GoogleTest's sources, keeps its own flags.
option(KESTRAVA_WERROR "Treat compiler warnings as errors" OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wshadow)
  if(KESTRAVA_WERROR)
    add_compile_options(-Werror)
  endif()
endif()
