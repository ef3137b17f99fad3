#!/usr/bin/env bash
# korvel_add_onefile refuses wrong options at configure time with a CMake error that names the
# function. Each case configures a tiny project (no compiler: the main library is an imported
# DLL) against the build's kit, which has the installed layout. A correct call passes the folders
# of the imported DLL targets that the main library links, through their link interfaces too,
# as --dll-search.
# Usage: wrong_options.sh KIT_DIR WORK_DIR
set -euo pipefail
kit=$1 work=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/project/app" "$work/project/vendor/bin"
cd "$work/project"
printf 'MZ' >main.dll
printf 'MZ' >vendor/bin/vendor.dll
printf 'data\n' >app/data.txt

# configure ARGUMENTS [TOOLCHAIN]: writes the project around one korvel_add_onefile call and
# configures it; prints cmake's output, returns its status.
configure() {
  cat >CMakeLists.txt <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(wrong_options LANGUAGES NONE)
find_package(KorvelOnefile REQUIRED)
add_library(main_dll SHARED IMPORTED)
set_target_properties(main_dll PROPERTIES IMPORTED_LOCATION \${CMAKE_CURRENT_SOURCE_DIR}/main.dll
                                          IMPORTED_IMPLIB \${CMAKE_CURRENT_SOURCE_DIR}/main.dll)
add_library(vendor_dll SHARED IMPORTED)
set_target_properties(vendor_dll PROPERTIES IMPORTED_LOCATION \${CMAKE_CURRENT_SOURCE_DIR}/vendor/bin/vendor.dll
                                            IMPORTED_IMPLIB \${CMAKE_CURRENT_SOURCE_DIR}/vendor/bin/vendor.dll)
add_library(vendor_interface INTERFACE)
target_link_libraries(vendor_interface INTERFACE vendor_dll)
set_target_properties(main_dll PROPERTIES INTERFACE_LINK_LIBRARIES vendor_interface)
add_custom_target(not_a_library)
korvel_add_onefile(app $1)
CMAKE
  rm -rf build
  cmake -S . -B build -G Ninja -DCMAKE_PREFIX_PATH="$kit" ${2:+-DCMAKE_TOOLCHAIN_FILE="$2"} 2>&1
}

# A correct call configures: the cases below fail for their option, not for the harness.
output=$(configure "MAIN_LIBRARY main_dll DIRECTORY app CONSOLE LEVEL 3" "$toolchain") || fail "a correct call failed: $output"
for folder in "$work/project" "$work/project/vendor/bin"; do
  grep -qE -- "--dll-search=$folder( |$)" build/build.ninja || fail "no --dll-search=$folder in the pack command"
done
# The window options become korvel-pack's (the file is checked by the pack, not here).
output=$(configure "MAIN_LIBRARY main_dll SPLASH app/data.txt SPLASH_TIMEOUT 3 ERROR_DIALOG" "$toolchain") ||
  fail "a call with the window options failed: $output"
for option in "--splash=$work/project/app/data.txt" --splash-timeout=3 --error-dialog; do
  grep -qE -- "$option( |$)" build/build.ninja || fail "no $option in the pack command"
done

cases=(
  "MAIN_LIBRARY main_dll LEVELS 3|unknown option 'LEVELS'"
  "MAIN_LIBRARY main_dll LEVEL|option LEVEL needs a value"
  "MAIN_LIBRARY main_dll CONSOLE DIRECTORY app CONSOLE|option CONSOLE is given twice"
  "DIRECTORY app|MAIN_LIBRARY <dll-target> is required"
  "MAIN_LIBRARY missing|MAIN_LIBRARY 'missing' is not a target"
  "MAIN_LIBRARY not_a_library|MAIN_LIBRARY 'not_a_library' is a UTILITY, not a DLL"
  "MAIN_LIBRARY main_dll LEVEL 23|LEVEL takes 1 to 22, not 23"
  "MAIN_LIBRARY main_dll WINDOW_LOG 9|WINDOW_LOG takes 10 to 27, not 9"
  "MAIN_LIBRARY main_dll LEVEL fast|LEVEL takes a whole number, not 'fast'"
  "MAIN_LIBRARY main_dll DIRECTORY nowhere|DIRECTORY '$work/project/nowhere' is not a folder"
  "MAIN_LIBRARY main_dll FILES app/data.txt gone.txt|FILES names '$work/project/gone.txt', which does not exist"
  "MAIN_LIBRARY main_dll ICON gone.ico|ICON '$work/project/gone.ico' does not exist"
  "MAIN_LIBRARY main_dll SPLASH gone.png|SPLASH '$work/project/gone.png' does not exist"
  "MAIN_LIBRARY main_dll SPLASH_TIMEOUT 5|SPLASH_TIMEOUT needs SPLASH"
  "MAIN_LIBRARY main_dll SPLASH app/data.txt SPLASH_TIMEOUT 3601|SPLASH_TIMEOUT takes 0 to 3600, not 3601"
  "MAIN_LIBRARY main_dll MAIN_EXECUTABLE main_dll|give either MAIN_LIBRARY or MAIN_EXECUTABLE, not both"
  "MAIN_EXECUTABLE missing|MAIN_EXECUTABLE 'missing' is not a target"
  "MAIN_EXECUTABLE main_dll|MAIN_EXECUTABLE 'main_dll' is a SHARED_LIBRARY, not an executable"
  "MAIN_LIBRARY main_dll CONSOLE GUI|give either CONSOLE or GUI, not both"
  "MAIN_LIBRARY main_dll DLL_SEARCH app nowhere|DLL_SEARCH '$work/project/nowhere' is not a folder"
)
for case in "${cases[@]}"; do
  arguments=${case%%|*} expected="korvel_add_onefile(app): ${case#*|}"
  status=0
  output=$(configure "$arguments" "$toolchain") || status=$?
  [ "$status" -ne 0 ] || fail "korvel_add_onefile($arguments) configured"
  # cmake wraps long error lines: compare with the line breaks and indentation taken out.
  grep -qF "$expected" <<<"$(tr -s ' \n' ' ' <<<"$output")" || fail "korvel_add_onefile($arguments): no '$expected' in: $output"
done

# Without the toolchain file the DLL would be a Linux library.
status=0
output=$(configure "MAIN_LIBRARY main_dll") || status=$?
[ "$status" -ne 0 ] && grep -qF "korvel_add_onefile(app): the main library must be built for Windows x86-64" <<<"$(tr -s ' \n' ' ' <<<"$output")" \
  || fail "a build for Linux was not refused: $output"
echo "$(( ${#cases[@]} + 1 )) wrong calls refused, each naming korvel_add_onefile"
