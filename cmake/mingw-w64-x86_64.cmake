# This project's cross build: the kit's mingw-w64 toolchain file, with the tests run through wine
# (a start that wine refused is tried again: scripts/wine-emulator.sh).
include(${CMAKE_CURRENT_LIST_DIR}/toolchains/mingw-w64-x86_64.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-emulator.sh)
