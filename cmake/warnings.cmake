# The warnings of the two programs that read untrusted input, the launcher (a packed
# executable's attached data, its command line and environment) and the packer (folders,
# icons, executables to list or extract), every one an error.
include_guard(GLOBAL)
set(KORVEL_STRICT_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror)
# clang's -Wconversion also covers changes of sign, which gcc's leaves out for C++: the same set on
# both (the sanitize and fuzz presets build the packer with clang).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND KORVEL_STRICT_WARNINGS -Wno-sign-conversion)
endif()
