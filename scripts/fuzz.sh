#!/usr/bin/env bash
# Fuzzes each of korvel-pack's readers for SECONDS (default 60) on all cores, the targets side by
# side (fuzz/, one source file per target). Builds the Windows build's seed inputs and the
# fuzz preset first. Each target's grown corpus, its findings (crash-*, leak-*, timeout-*,
# oom-*) and libFuzzer's log (with the cov: and ft: figures) are kept in build/fuzz/<target>/.
# Prints one line per target and last "N passed, M failed"; a target passes when it found nothing.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [SECONDS]" >&2; exit 64; }
cores=$(nproc)

scripts/bootstrap.sh
mkdir -p build/fuzz
log=build/fuzz/build.log
echo "building the seed inputs and the fuzz targets…"
{ cmake --preset windows && cmake --build --preset windows --target korvel_fuzz_seed_inputs &&
  cmake --preset fuzz && cmake --build --preset fuzz; } >"$log" 2>&1 || { cat "$log" >&2; exit 1; }

# Artifacts of this run only: earlier findings stay beside them.
count() { find "$1" -maxdepth 1 -name "$2-*" -newer "$1/.started" | wc -l; }
with_commas() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }

# Runs one target with WORKERS processes; its exit code goes to build/fuzz/<target>/.status.
fuzz_target() {
  local target=$1 workers=$2 out=build/fuzz/$1 status=0
  mkdir -p "$out/corpus"
  touch "$out/.started"
  local corpora=("$out/corpus")
  for folder in build/fuzz/seeds/$target fuzz/seeds/$target fuzz/regressions/$target; do
    [ -d "$folder" ] && corpora+=("$folder")
  done
  "build/fuzz/targets/$target" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -rss_limit_mb=512 -timeout=10 -dict=fuzz/korvel.dict \
    -artifact_prefix="$out/" "${corpora[@]}" >"$out/fuzz.log" 2>&1 || status=$?
  echo "$status" >"$out/.status"
}

report() {
  local target=$1 out=build/fuzz/$1
  local status runs crashes leaks timeouts ooms findings note=""
  status=$(cat "$out/.status")
  runs=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$out/fuzz.log" | tail -1)
  crashes=$(count "$out" crash) leaks=$(count "$out" leak) timeouts=$(count "$out" timeout) ooms=$(count "$out" oom)
  findings=$((crashes + leaks + timeouts + ooms))
  # libFuzzer also ends with an error after findings; without any, its log says what went wrong.
  [ "$status" -eq 0 ] || [ "$findings" -gt 0 ] || note=" (libFuzzer ended with exit code $status: $out/fuzz.log)"
  echo "$target: $(with_commas "${runs:-0}") runs, $crashes crashes, $leaks leaks, $timeouts timeouts, $ooms out-of-memory$note"
  [ "$status" -eq 0 ] && [ "$findings" -eq 0 ]
}

# The targets run side by side, as many at once as there are cores, sharing them out: each gets
# at least one core for the whole time, and the run takes SECONDS per wave of targets.
targets=()
for source in fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
passed=0 failed=0
for ((first = 0; first < ${#targets[@]}; first += cores)); do
  wave=("${targets[@]:first:cores}")
  for ((i = 0; i < ${#wave[@]}; i++)); do
    workers=$((cores / ${#wave[@]} + (i < cores % ${#wave[@]} ? 1 : 0)))
    fuzz_target "${wave[i]}" "$workers" &
  done
  wait
  for target in "${wave[@]}"; do
    if report "$target"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  done
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
