#!/usr/bin/env bash
# The benchmark's own Windows programs build against this build's decoder, and its Python
# harness compiles: the benchmark is not part of the suite, so nothing else would notice when a
# change of the main build leaves it broken.
# Usage: bench_tools_test.sh ZSTD_LIBRARY WORK_DIR
set -euo pipefail
zstd_library=$1 work=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cmake -S "$root/bench" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64-wine.cmake" \
  -DKORVEL_ZSTD_SOURCE_DIR="$root/.deps/zstd" -DKORVEL_ZSTD_LIBRARY="$zstd_library" >"$work/log" 2>&1 ||
  fail "configure: $(cat "$work/log")"
cmake --build "$work/build" >>"$work/log" 2>&1 || fail "build: $(tail -30 "$work/log")"
python3 -m py_compile "$root"/bench/*.py || fail "the harness does not compile"
echo "the benchmark's programs built: $(cd "$work/build" && ls ./*.exe | wc -l) executables"
