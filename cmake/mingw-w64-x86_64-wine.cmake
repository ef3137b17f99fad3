# The toolchain file of this project's own build: the kit's mingw-w64 toolchain file
# (toolchains/mingw-w64-x86_64.cmake) with wine as the emulator that runs the tests (a start that
# wine refused is tried again: scripts/wine-emulator.sh).
include(${CMAKE_CURRENT_LIST_DIR}/toolchains/mingw-w64-x86_64.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-emulator.sh)
