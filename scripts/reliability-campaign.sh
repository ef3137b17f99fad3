#!/usr/bin/env bash
# The reliability campaign: damaged attached data (1,000 seeded cases), a full disk, twenty
# instances at once, faults in the main library, the cleanup against a lock, cache mode (first
# runs at once, a killed first run, damages, versions), and the packer
# under load and on bad trees. Prints each part's table and a summary; exits 1 when a part
# missed a requirement. Not part of the test suite (ctest runs short versions of each part).
#   scripts/reliability-campaign.sh [--cases N] [--first-seed N] [--jobs N]
#   scripts/reliability-campaign.sh --replay SEED     one damage case, with its output
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
damage_options=()
replay=
while [ $# -gt 0 ]; do
  case "$1" in
    --cases|--first-seed|--jobs) damage_options+=("$1" "$2"); shift 2 ;;
    --replay) replay=$2; shift 2 ;;
    *) echo "usage: $0 [--cases N] [--first-seed N] [--jobs N] | --replay SEED" >&2; exit 64 ;;
  esac
done

scripts/bootstrap.sh || exit 1
scripts/wine-server.sh start || exit 1
trap 'scripts/wine-server.sh stop' EXIT
{ cmake --preset windows && cmake --build --preset windows; } >/dev/null || {
  echo "build failed: run cmake --build --preset windows to see why" >&2; exit 1; }
wine_run=scripts/wine-run.sh
build=build/windows
driver=$build/tests/reliability/korvel_reliability.exe
if [ -n "$replay" ]; then
  "$wine_run" "$driver" replay "$replay" --keep
  exit
fi

results=build/reliability
mkdir -p "$results"
summary=()
part() {  # part NAME COMMAND...: runs one part, notes its result and time
  local name=$1 started=$SECONDS status
  shift
  echo
  "$@"
  status=$?
  case $status in
    0) summary+=("$(printf '%-28s met       %4d s' "$name" $((SECONDS - started)))") ;;
    77) summary+=("$(printf '%-28s skipped   %4d s' "$name" $((SECONDS - started)))") ;;
    *) summary+=("$(printf '%-28s NOT MET   %4d s' "$name" $((SECONDS - started)))"); failed=1 ;;
  esac
}
failed=0
{
  echo "Reliability campaign on $(git log -1 --format='%h %s' 2>/dev/null || echo 'an unknown commit')"
  part "damaged attached data" "$wine_run" "$driver" damage "${damage_options[@]}" --case-list "$root/$results/damage-cases.tsv"
  echo "  every case with its seed: $results/damage-cases.tsv (replay one: $0 --replay SEED)"
  part "disk full" bash tests/reliability/disk_full.sh "$wine_run" "$driver" "$results/disk_full"
  part "twenty instances" "$wine_run" "$driver" instances --count 20
  part "faults in the main library" "$wine_run" "$driver" faults
  part "cleanup against a lock" "$wine_run" "$driver" lock
  part "cache mode" "$wine_run" "$driver" cache
  part "packer under load" python3 tests/reliability/packer_load.py --full --pack "$build/kit/bin/korvel-pack" \
    --wine "$wine_run" --driver "$driver" --main-library "$build/tests/reliability/campaign_app.dll" \
    --work "$results/packer"
  echo
  echo "Summary (requirements of each part):"
  printf '  %s\n' "${summary[@]}"
  exit $failed
} 2>&1 | tee "$results/campaign.log"
exit "${PIPESTATUS[0]}"
