#!/usr/bin/env bash
# wine-emulator.sh tries again a start that wine refused before the program ran, counting each
# retry, and never a program that ran: first against a fake wine that refuses as many starts
# as a case asks, then against the real one with a missing program and a launcher that fails.
# Usage: wine_emulator_test.sh APP_CONSOLE_EXE WORK_FOLDER   (run by ctest inside scripts/test.sh)
set -euo pipefail
app=$1 work=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
emulator=$root/scripts/wine-emulator.sh
fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"

# The fake: "PROGRAM REFUSALS HOW" refuses the first REFUSALS starts of PROGRAM (HOW: silent,
# or a loader line of wine 8's on stderr), then runs it as the program's name says.
cat >"$work/fake-wine.sh" <<'EOF'
#!/usr/bin/env bash
program=$1 refusals=$2 how=$3 count=$FAKE_WINE_STARTS/$1
echo $(( $(cat "$count" 2>/dev/null || echo 0) + 1 )) >"$count"
if [ "$(cat "$count")" -le "$refusals" ]; then
  [ "$how" = silent ] || echo 'wine: could not load kernel32.dll, status c0000135' >&2
  [ "$how" = silent ] && exit 1 || exit 53
fi
case $program in
  passes) printf '[==========] 1 test ran\n'; printf 'a line on stderr\n' >&2 ;;
  fails) printf '[  FAILED  ] Case.Name\n'; exit 1 ;;
  crashes) echo 'wine: Unhandled page fault on read access to 0000000000000000 at address 0000000140001000' >&2
           exit 5 ;;
  complains) echo 'error: no such case' >&2; exit 1 ;;
  quiet) exit 0 ;;
  quietly-fails) exit 3 ;;
esac
EOF
chmod +x "$work/fake-wine.sh"

# PROGRAM REFUSALS HOW, then the exit code, the starts and the retry lines expected.
cases=(
  "passes 1 silent       0 2 1"
  "passes 2 loader-line  0 3 2"
  "passes 9 loader-line 53 5 4"
  "passes 9 silent       1 5 4"
  "fails 0 -             1 1 0"
  "crashes 0 -           5 1 0"
  "complains 0 -         1 1 0"
  "quiet 0 -             0 1 0"
  "quietly-fails 0 -     3 1 0"
)
for row in "${cases[@]}"; do
  read -r program refusals how code starts retries <<<"$row"
  export FAKE_WINE_STARTS="$work/starts-$program-$refusals-$how"
  mkdir -p "$FAKE_WINE_STARTS"
  status=0
  KORVEL_WINE_RUN="$work/fake-wine.sh" "$emulator" "$program" "$refusals" "$how" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq "$code" ] || fail "$row: exit code $status"
  [ "$(cat "$FAKE_WINE_STARTS/$program")" -eq "$starts" ] || fail "$row: $(cat "$FAKE_WINE_STARTS/$program") starts"
  counted=$(grep -c "^wine-emulator: wine refused to start $program, retry [1-4] of 4$" "$work/err" || true)
  [ "$counted" -eq "$retries" ] || fail "$row: $counted retry lines: $(cat "$work/err")"
  if [ "$program $code" = "passes 0" ]; then
    [ "$(cat "$work/out")" = '[==========] 1 test ran' ] || fail "$row: standard output $(cat "$work/out")"
    [ "$(tail -n 1 "$work/err")" = 'a line on stderr' ] || fail "$row: standard error $(cat "$work/err")"
  fi
done

# Under a pseudo-terminal, the terminal's output decides.
export FAKE_WINE_STARTS="$work/starts-terminal"
mkdir -p "$FAKE_WINE_STARTS"
output=$(KORVEL_WINE_RUN="$work/fake-wine.sh" "$emulator" --terminal passes 1 silent 2>"$work/err" | tr -d '\r') ||
  fail "the run under a terminal ended with $?"
[[ $output == *'[==========] 1 test ran'* ]] || fail "under a terminal: $output"
grep -qx 'wine-emulator: wine refused to start passes, retry 1 of 4' "$work/err" || fail "under a terminal: $(cat "$work/err")"

# The real wine: what it says about a program that is not there is a refusal, tried again
# (and given up); a launcher that ends with its own code, silently, ran.
status=0
"$emulator" "$work/no such program.exe" 2>"$work/err" || status=$?
[ "$status" -eq 53 ] || fail "a missing program ended with $status: $(cat "$work/err")"
[ "$(grep -c '^wine: failed to open ' "$work/err")" -eq 5 ] || fail "missing program: $(cat "$work/err")"
grep -qx 'wine-emulator: wine refused to start no such program.exe, retry 4 of 4' "$work/err" ||
  fail "missing program: $(cat "$work/err")"
status=0
"$emulator" "$app" exit 3 2>"$work/err" || status=$?
[ "$status" -eq 3 ] && [ ! -s "$work/err" ] || fail "a launcher's exit 3 gave $status: $(cat "$work/err")"
output=$("$emulator" "$app" report "twö" | tr -d '\r') || fail "the report run ended with $?"
grep -qxF 'argv=tw\u00F6' <<<"$output" || fail "the argument did not arrive intact: $output"
echo "refused starts are tried again and counted; programs that ran are not"
