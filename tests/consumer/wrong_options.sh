#!/usr/bin/env bash
# korvel_add_onefile refuses wrong calls at configure time with one CMake error whose message,
# compared whole, names the function and what is wrong. Each case configures a tiny project
# against the build's kit, which has the installed layout: an imported main DLL and a DLL it
# links (no build step), and built targets whose output files an OUTPUT_NAME can run into. A
# correct call passes the folders of the imported DLL targets that the main library links,
# through their link interfaces too, as --dll-search.
# Usage: wrong_options.sh KIT_DIR WORK_DIR
set -euo pipefail
kit=$1 work=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
toolchain="$root/cmake/mingw-w64-x86_64-wine.cmake"
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/project/app" "$work/project/vendor/bin"
cd "$work/project"
printf 'MZ' >main.dll
printf 'MZ' >vendor/bin/vendor.dll
printf 'data\n' >app/data.txt
printf 'int main(void) { return 0; }\n' >program.c
printf 'int helper(void) { return 1; }\n' >helper.c

# configure CALL [TOOLCHAIN] [BUILD_DIR]: writes the project around korvel_add_onefile(CALL)
# and configures it in BUILD_DIR (default: build, kept between cases: the compiler is checked
# once); prints cmake's output, returns its status.
configure() {
  cat >CMakeLists.txt <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(wrong_options LANGUAGES C)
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
add_custom_target(existing)
add_executable(program program.c)
add_executable(renamed_program program.c)
set_target_properties(renamed_program PROPERTIES OUTPUT_NAME app RUNTIME_OUTPUT_DIRECTORY .)
add_executable(placed_program program.c)
set_target_properties(placed_program PROPERTIES OUTPUT_NAME tool RUNTIME_OUTPUT_DIRECTORY bin)
add_library(helper SHARED helper.c)
add_library(built_main SHARED helper.c)
target_link_libraries(built_main PRIVATE helper)
korvel_add_onefile($1)
CMAKE
  cmake -S . -B "${3:-build}" -G Ninja -DCMAKE_PREFIX_PATH="$kit" ${2:+-DCMAKE_TOOLCHAIN_FILE="$2"} 2>&1
}

# The message of the one CMake error in OUTPUT, its lines (which cmake wraps) joined again.
refusal() {
  [ "$(grep -c '^CMake Error' <<<"$1")" -eq 1 ] || { echo "not one CMake error: $1"; return; }
  awk '/^CMake Error/ { inside = 1; next } /^Call Stack/ { inside = 0 } inside' <<<"$1" \
    | sed 's/^ *//' | tr '\n' ' ' | sed 's/ *$//'
}

# A correct call configures: the cases below fail for their option, not for the harness.
output=$(configure "app MAIN_LIBRARY main_dll DIRECTORY app CONSOLE LEVEL 3 STRIP FAILURE_EXIT_CODE 70" "$toolchain") \
  || fail "a correct call failed: $output"
grep -qE -- "--failure-exit-code=70( |$)" build/build.ninja || fail "no --failure-exit-code=70 in the pack command"
for folder in "$work/project" "$work/project/vendor/bin"; do
  grep -qE -- "--dll-search=$folder( |$)" build/build.ninja || fail "no --dll-search=$folder in the pack command"
done
# The window options become korvel-pack's (the file is checked by the pack, not here).
output=$(configure "app MAIN_LIBRARY main_dll SPLASH app/data.txt SPLASH_TIMEOUT 3 SPLASH_DELAY 200 ERROR_DIALOG" \
  "$toolchain") || fail "a call with the window options failed: $output"
for option in "--splash=$work/project/app/data.txt" --splash-timeout=3 --splash-delay=200 --error-dialog; do
  grep -qE -- "$option( |$)" build/build.ninja || fail "no $option in the pack command"
done

p="$work/project" b="$work/project/build"
another="give the packed executable another OUTPUT_NAME"
cases=(
  "app MAIN_LIBRARY main_dll LEVELS 3|unknown option 'LEVELS'"
  "app MAIN_LIBRARY main_dll LEVEL|option LEVEL needs a value"
  "app MAIN_LIBRARY main_dll CONSOLE DIRECTORY app CONSOLE|option CONSOLE is given twice"
  "app MAIN_LIBRARY main_dll STRIP STRIP|option STRIP is given twice"
  "existing MAIN_LIBRARY main_dll|a target named 'existing' exists already"
  "app DIRECTORY app|MAIN_LIBRARY <dll-target> is required (or MAIN_EXECUTABLE <exe-target>)"
  "app MAIN_LIBRARY missing|MAIN_LIBRARY 'missing' is not a target"
  "app MAIN_LIBRARY not_a_library|MAIN_LIBRARY 'not_a_library' is a UTILITY, not a DLL (add_library(not_a_library SHARED ...))"
  "app MAIN_LIBRARY main_dll LEVEL 23|LEVEL takes 1 to 22, not 23"
  "app MAIN_LIBRARY main_dll WINDOW_LOG 9|WINDOW_LOG takes 10 to 27, not 9"
  "app MAIN_LIBRARY main_dll FAILURE_EXIT_CODE 0|FAILURE_EXIT_CODE takes 1 to 255, not 0"
  "app MAIN_LIBRARY main_dll FAILURE_EXIT_CODE 256|FAILURE_EXIT_CODE takes 1 to 255, not 256"
  "app MAIN_LIBRARY main_dll LEVEL fast|LEVEL takes a whole number, not 'fast'"
  "app MAIN_LIBRARY main_dll CACHE_NAME x|CACHE_NAME needs CACHE"
  "app MAIN_LIBRARY main_dll CACHE_VERIFY|CACHE_VERIFY needs CACHE"
  "app MAIN_LIBRARY main_dll DIRECTORY nowhere|DIRECTORY '$p/nowhere' is not a folder"
  "app MAIN_LIBRARY main_dll FILES app/data.txt gone.txt|FILES names '$p/gone.txt', which does not exist"
  "app MAIN_LIBRARY main_dll ICON gone.ico|ICON '$p/gone.ico' does not exist"
  "app MAIN_LIBRARY main_dll SPLASH gone.png|SPLASH '$p/gone.png' does not exist"
  "app MAIN_LIBRARY main_dll SPLASH_TIMEOUT 5|SPLASH_TIMEOUT needs SPLASH"
  "app MAIN_LIBRARY main_dll SPLASH app/data.txt SPLASH_TIMEOUT 3601|SPLASH_TIMEOUT takes 0 to 3600, not 3601"
  "app MAIN_LIBRARY main_dll SPLASH_DELAY 100|SPLASH_DELAY needs SPLASH"
  "app MAIN_LIBRARY main_dll SPLASH app/data.txt SPLASH_DELAY 60001|SPLASH_DELAY takes 0 to 60000, not 60001"
  "app MAIN_LIBRARY main_dll MAIN_EXECUTABLE main_dll|give either MAIN_LIBRARY or MAIN_EXECUTABLE, not both"
  "app MAIN_EXECUTABLE missing|MAIN_EXECUTABLE 'missing' is not a target"
  "app MAIN_EXECUTABLE main_dll|MAIN_EXECUTABLE 'main_dll' is a SHARED_LIBRARY, not an executable (add_executable(main_dll ...))"
  "app MAIN_LIBRARY main_dll CONSOLE GUI|give either CONSOLE or GUI, not both"
  "app MAIN_LIBRARY main_dll DLL_SEARCH app nowhere|DLL_SEARCH '$p/nowhere' is not a folder"
  # The output on a file that the pack is made from: the build would replace it, or pack the output.
  "app MAIN_EXECUTABLE program OUTPUT_NAME program.exe|the output '$b/program.exe' is the main program's own file (MAIN_EXECUTABLE 'program'); $another"
  "app MAIN_EXECUTABLE renamed_program|the output '$b/app.exe' is the main program's own file (MAIN_EXECUTABLE 'renamed_program'); $another"
  "app MAIN_EXECUTABLE placed_program OUTPUT_NAME bin/../bin/tool.exe|the output '$b/bin/tool.exe' is the main program's own file (MAIN_EXECUTABLE 'placed_program'); $another"
  "app MAIN_LIBRARY main_dll OUTPUT_NAME ../main.dll|the output '$p/main.dll' is the main library's own file (MAIN_LIBRARY 'main_dll'); $another"
  "app MAIN_LIBRARY main_dll OUTPUT_NAME ../vendor/bin/vendor.dll|the output '$p/vendor/bin/vendor.dll' is the file of 'vendor_dll', a DLL that the main library links; $another"
  "app MAIN_LIBRARY built_main OUTPUT_NAME libhelper.dll|the output '$b/libhelper.dll' is the file of 'helper', a DLL that the main library links; $another"
  "app MAIN_LIBRARY main_dll FILES app/data.txt OUTPUT_NAME ../app/data.txt|the output '$p/app/data.txt' is a file that FILES names; $another"
  "app MAIN_LIBRARY main_dll DIRECTORY app OUTPUT_NAME ../app/app.exe|the output '$p/app/app.exe' is inside DIRECTORY '$p/app', whose files are packed; $another"
)
for case in "${cases[@]}"; do
  call=${case%%|*} expected="korvel_add_onefile(${case%% *}): ${case#*|}"
  status=0
  output=$(configure "$call" "$toolchain") || status=$?
  [ "$status" -ne 0 ] || fail "korvel_add_onefile($call) configured"
  message=$(refusal "$output")
  [ "$message" = "$expected" ] || fail "korvel_add_onefile($call):"$'\n'"  expected: $expected"$'\n'"  got:      $message"
done

# Without the toolchain file the DLL or program would be one for Linux.
linux_cases=(
  "app MAIN_LIBRARY main_dll|the main library"
  "app MAIN_EXECUTABLE program|the main program"
)
for case in "${linux_cases[@]}"; do
  call=${case%%|*}
  expected="korvel_add_onefile(app): ${case#*|} must be built for Windows x86-64 (a mingw-w64 toolchain file, or a Windows compiler), not for Linux"
  status=0
  output=$(configure "$call" "" build-linux) || status=$?
  [ "$status" -ne 0 ] || fail "korvel_add_onefile($call) configured for Linux"
  message=$(refusal "$output")
  [ "$message" = "$expected" ] || fail "korvel_add_onefile($call) for Linux:"$'\n'"  expected: $expected"$'\n'"  got:      $message"
done
echo "$((${#cases[@]} + ${#linux_cases[@]})) wrong calls refused, each with its whole message"
