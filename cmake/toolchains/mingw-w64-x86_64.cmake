# Cross build for 64-bit Windows on Linux with Debian's mingw-w64 (posix thread model), for a
# project that packs its main library with korvel_add_onefile. The kit installs it as
# share/korvel-onefile/mingw-w64-x86_64.cmake:
#   cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=<kit>/share/korvel-onefile/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
