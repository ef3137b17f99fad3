#!/usr/bin/env bash
# With a WINEPREFIX exported that names no folder and a C locale, wine-run.sh still runs in the
# project's prefix and hands a non-ASCII argument over intact; wine-server.sh start, while the
# suite's server runs, refuses and leaves that server and its programs running.
# Usage: wine_scripts_test.sh APP_CONSOLE_EXE WORK_FOLDER   (run by ctest inside scripts/test.sh)
set -euo pipefail
app=$1 work=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/no such prefix" LC_ALL=C
unset LANG LANGUAGE

output=$("$root/scripts/wine-run.sh" "$app" report "twö" | tr -d '\r') || fail "the run ended with $?"
grep -qxF 'argv=tw\u00F6' <<<"$output" || fail "the argument did not arrive intact: $output"

# A program that holds a file until told to end, as a user's program would run in the prefix.
markers="Z:${work//\//\\}"
"$root/scripts/wine-run.sh" "$app" hold-file "$markers" >/dev/null 2>&1 &
holder=$!
trap 'touch "$work/release"; wait "$holder" || true' EXIT
for _ in $(seq 200); do [ -e "$work/holding" ] && break; sleep 0.05; done
[ -e "$work/holding" ] || fail "the holding program did not start"
status=0
refusal=$("$root/scripts/wine-server.sh" start 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "start while the suite's server runs ended with $status: $refusal"
[[ $refusal == *"runs for ${KORVEL_WINEPREFIX:-$root/.deps/wineprefix}"* ]] || fail "start's refusal: $refusal"
kill -0 "$holder" 2>/dev/null || fail "start ended the program running in the prefix"
