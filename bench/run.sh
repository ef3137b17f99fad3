#!/usr/bin/env bash
# The benchmark in one command: builds the launcher kit, korvel-pack and the bench's own
# Windows programs into build/bench, makes the applications, packs them, times every
# contender under wine and prints the figures with PASS/MISS per target.
# Not part of the test suite. Options go to bench.py (--quick: a short check of the harness).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
cd "$root"

scripts/bootstrap.sh hyperfine nsis  # the timer and the NSIS contender, for the bench only
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" --target korvel_templates korvel_host_tools korvel_zstd >/dev/null
cmake -S bench -B "$build/tools" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64-wine.cmake" -DKORVEL_ZSTD_SOURCE_DIR="$root/.deps/zstd" -DKORVEL_ZSTD_LIBRARY="$build/libkorvel_zstd.a" >/dev/null
cmake --build "$build/tools" >/dev/null

# A wine prefix of the bench's own, copied from the project's, with its own persistent
# server: the bench neither waits for nor disturbs the test suite's wine processes.
prefix="$build/wineprefix"
if [ ! -f "$prefix/system.reg" ]; then
  rm -rf "$prefix"
  cp -a "${KORVEL_WINEPREFIX:-$root/.deps/wineprefix}" "$prefix"
fi
export KORVEL_WINEPREFIX="$prefix"
. scripts/wine-env.sh  # bench.py runs wine itself, with this environment
scripts/wine-server.sh start
trap 'scripts/wine-server.sh stop' EXIT
scripts/wine-run.sh "$build/tools/trivial_console.exe"  # lets the prefix finish its first-run update

python3 "$root/bench/bench.py" --build "$build" "$@"
