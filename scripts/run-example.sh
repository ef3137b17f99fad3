#!/usr/bin/env bash
# Builds the example application into one executable and runs it under wine with a few
# arguments; the example returns their number as its exit code. Works from a fresh clone:
# bootstrap installs everything it needs.
# Usage: scripts/run-example.sh [ARGUMENT...]   (default: three sample arguments)
# KORVEL_BUILD_DIR chooses the build folder (default: build/windows, the preset's).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${KORVEL_BUILD_DIR:-build/windows}
scripts/bootstrap.sh
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" --target korvel_example
if [ "$#" -eq 0 ]; then
  set -- "hello" "two words" 'a "quoted" one'
fi
status=0
scripts/wine-run.sh "$build/example/korvel-example.exe" "$@" || status=$?
# The example's run_code returns the number of arguments it was given: anything else is a failure.
if [ "$status" -ne "$#" ]; then
  echo "korvel-example.exe exited with code $status, not $# (the number of its arguments): it failed" >&2
  exit 1
fi
echo "korvel-example.exe exited with code $status: the example returns the number of its arguments"
