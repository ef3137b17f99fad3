#!/usr/bin/env bash
# ctest's emulator (the toolchain file's CMAKE_CROSSCOMPILING_EMULATOR): runs a test program
# through wine-run.sh and passes its output and exit code through. A start that wine refused
# before the program ran is tried again, four times at most, and each retry is counted on
# standard error, as the test runner counts the refused starts of the processes that tests
# start. Refused means: the run failed and nothing came out but wine's complaints about the
# start (wine 8's words below), or it ended with exit code 1 and no output at all, as wine 8
# ends, under WINEDEBUG=-all, a process that it cannot set up (seen under load: the shared
# user data could not be mapped). A test program that ran has written something (GoogleTest
# always does), so a failing test is never tried again.
#   wine-emulator.sh [--terminal] PROGRAM [ARGUMENT...]
# --terminal: under a pseudo-terminal, for console programs (console control events reach
# only processes attached to a console). KORVEL_WINE_RUN names another runner (for the
# emulator's own test).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runner=${KORVEL_WINE_RUN:-$root/scripts/wine-run.sh}
attempts=5
terminal=false
if [ "${1:-}" = --terminal ]; then
  terminal=true
  shift
fi
[ $# -gt 0 ] || { echo "usage: $0 [--terminal] PROGRAM [ARGUMENT...]" >&2; exit 64; }
# What wine 8 writes when it does not get as far as the program (its loader's messages).
refusal='^(wine: (failed to (open|start|load|create|map) |could not (load|find) |__wine_main )|wine client error)'
seen=$(mktemp -d) || exit 70
trap 'rm -rf "$seen"' EXIT

run_once() {  # the program's output passes through, and is kept for the verdict
  if $terminal; then
    { script -qec "$(printf '%q ' "$runner" "$@")" /dev/null 2>&1 1>&3 3>&- | tee "$seen/err" >&2; } 3>&1 |
      tee "$seen/out"
  else
    { "$runner" "$@" 2>&1 1>&3 3>&- | tee "$seen/err" >&2; } 3>&1 | tee "$seen/out"
  fi
}

refused() {  # refused STATUS: whether the run that ended with STATUS never reached the program
  [ "$1" -ne 0 ] || return 1
  if [ ! -s "$seen/out" ] && [ ! -s "$seen/err" ]; then
    [ "$1" -eq 1 ]
  else
    ! grep -aqvE "$refusal" "$seen/out" "$seen/err"
  fi
}

for ((retry = 1; ; retry++)); do
  run_once "$@"
  status=$?
  refused "$status" && [ "$retry" -lt "$attempts" ] || exit "$status"
  echo "wine-emulator: wine refused to start $(basename "$1"), retry $retry of $((attempts - 1))" >&2
  sleep 0.2
done
