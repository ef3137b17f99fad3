#!/usr/bin/env bash
# korvel-pack.exe under wine packs the example application from Windows paths on drive C:,
# with non-ASCII folder and file names, into the same bytes as the Linux korvel-pack makes of
# the same folder with the same options; the result runs, and both packers list it alike. Both
# also add the C++ runtime's DLLs that RUNTIME_APP, a main library built with the toolchain's
# defaults, needs, from the RUNTIME_FOLDERs, alike, and refuse it without them.
# Usage: same_bytes_on_both_hosts.sh KORVEL_PACK KORVEL_PACK_EXE EXAMPLE_FOLDER RUNTIME_APP RUNTIME_FOLDER...
set -euo pipefail
korvel_pack=$1 korvel_pack_exe=$2 example=$3 runtime_app=$4
shift 4
runtime_folders=("$@")
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/wine-env.sh"  # its prefix, and the UTF-8 locale through which wine reads the names
drive_c="$WINEPREFIX/drive_c"
fail() { echo "FAILED: $*" >&2; exit 1; }

work_name="korvel-tests/packer-$$"
work="$drive_c/$work_name"
trap 'rm -rf "$work"' EXIT
rm -rf "$work"
app="$work/Äpp földer"
mkdir -p "$app" "$work/out wïn" "$work/out linux"
cp -r "$example"/. "$app"/
printf 'grüße\n' >"$app/data/ünïcødé 日本.txt"
windows_work="C:\\${work_name//\//\\}"

"$root/scripts/wine-run.sh" "$korvel_pack_exe" --input "$windows_work\\Äpp földer" --main example.dll \
  --output "$windows_work\\out wïn\\ëxample.exe" --console --version 4.5.6 --company "Körvel" \
  || fail "korvel-pack.exe failed"
"$korvel_pack" --input "$app" --main example.dll --output "$work/out linux/ëxample.exe" --console \
  --version 4.5.6 --company "Körvel"
cmp "$work/out wïn/ëxample.exe" "$work/out linux/ëxample.exe" || fail "the two packers wrote different bytes"

status=0
output=$("$root/scripts/wine-run.sh" "$work/out wïn/ëxample.exe" one "twö" | tr -d '\r') || status=$?
[ "$status" -eq 2 ] || fail "the packed example exited with $status, not 2 (its argument count)"
grep -q "Hello from a file that travelled inside the executable." <<<"$output" || fail "no greeting: $output"

"$root/scripts/wine-run.sh" "$korvel_pack_exe" --list "$windows_work\\out wïn\\ëxample.exe" | tr -d '\r' >"$work/listed-windows.txt"
"$korvel_pack" --list "$work/out linux/ëxample.exe" >"$work/listed-linux.txt"
cmp -s "$work/listed-windows.txt" "$work/listed-linux.txt" || fail "listings differ: $(diff "$work/listed-windows.txt" "$work/listed-linux.txt")"
grep -q 'data\\ünïcødé 日本.txt' "$work/listed-linux.txt" || fail "the non-ASCII entry is missing"
# Runs korvel-pack.exe with the arguments after $1 and $2; it must exit with $1 and print the one line $2.
expect_refusal() {
  local code=$1 line=$2 status=0
  shift 2
  "$root/scripts/wine-run.sh" "$korvel_pack_exe" "$@" >"$work/refused.txt" 2>&1 || status=$?
  [ "$status" -eq "$code" ] || fail "korvel-pack.exe $* exited with $status, not $code"
  [ "$(tr -d '\r' <"$work/refused.txt")" = "$line" ] || fail "unexpected failure output: $(cat "$work/refused.txt")"
}

# A failing pack says so in one line and leaves nothing in the output folder.
expect_refusal 1 "korvel-pack: main library 'missing.dll' not found in the input folder" \
  --input "$windows_work\\Äpp földer" --main missing.dll --output "$windows_work\\out wïn\\failed.exe"
[ "$(ls "$work/out wïn")" = "ëxample.exe" ] || fail "a failed pack left files: $(ls "$work/out wïn")"

# An output inside the input folder, written in other letter case, is the same folder on Windows:
# refused before anything is read, and the folder stays as it was.
before=$(ls -R "$app")
expect_refusal 2 "korvel-pack: --output '$windows_work\\ÄPP FöLDER\\inside.exe' lies inside the input folder '$windows_work\\Äpp földer': korvel-pack never writes over what it packs (see --help)" \
  --input "$windows_work\\Äpp földer" --main example.dll --output "$windows_work\\ÄPP FöLDER\\inside.exe"
[ "$(ls -R "$app")" = "$before" ] || fail "the refused pack changed the input folder"
# A reserved name opens a device in any folder: as an output it is refused before compressing.
expect_refusal 1 "korvel-pack: output '$windows_work\\out wïn\\nul' exists and is a device; korvel-pack replaces only a regular file" \
  --input "$windows_work\\Äpp földer" --main example.dll --output "$windows_work\\out wïn\\nul"
[ "$(ls "$work/out wïn")" = "ëxample.exe" ] || fail "the refused pack left files: $(ls "$work/out wïn")"

# The runtime DLLs: refused without a folder to take them from, one line each, nothing written;
# added from the folders (given to korvel-pack.exe as Windows paths) into the same bytes, which run.
mkdir -p "$work/Rüntime" "$work/rt wïn" "$work/rt linux"
cp "$runtime_app" "$work/Rüntime/"
main_name=$(basename "$runtime_app")
status=0
"$root/scripts/wine-run.sh" "$korvel_pack_exe" --input "$windows_work\\Rüntime" --main "$main_name" \
  --output "$windows_work\\rt wïn\\app.exe" >"$work/refused.txt" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "the main library without its runtime DLLs packed (exit $status)"
grep -qx "korvel-pack: libstdc++-6.dll, imported by $main_name, is neither in the application folder nor a Windows system DLL (add it, or --dll-search DIR, or --assume-system libstdc++-6.dll)" \
  <(tr -d '\r' <"$work/refused.txt") || fail "no line for libstdc++-6.dll: $(cat "$work/refused.txt")"
[ -z "$(ls "$work/rt wïn")" ] || fail "a refused pack left files: $(ls "$work/rt wïn")"
windows_search=() linux_search=()
for folder in "${runtime_folders[@]}"; do
  linux_search+=(--dll-search "$folder")
  windows_search+=(--dll-search "Z:${folder//\//\\}")
done
"$root/scripts/wine-run.sh" "$korvel_pack_exe" --input "$windows_work\\Rüntime" --main "$main_name" \
  --output "$windows_work\\rt wïn\\app.exe" --console "${windows_search[@]}" >"$work/added-windows.txt" 2>&1 \
  || fail "korvel-pack.exe with --dll-search failed: $(cat "$work/added-windows.txt")"
"$korvel_pack" --input "$work/Rüntime" --main "$main_name" --output "$work/rt linux/app.exe" --console \
  "${linux_search[@]}" 2>"$work/added-linux.txt"
grep -q "^korvel-pack: added libstdc++-6.dll from " "$work/added-linux.txt" || fail "nothing added: $(cat "$work/added-linux.txt")"
[ "$(wc -l <"$work/added-linux.txt")" -eq "$(wc -l <"$work/added-windows.txt")" ] \
  || fail "the packers added other DLLs: $(cat "$work/added-linux.txt" "$work/added-windows.txt")"
cmp "$work/rt wïn/app.exe" "$work/rt linux/app.exe" || fail "the two packers wrote different bytes with --dll-search"
status=0
output=$("$root/scripts/wine-run.sh" "$work/rt linux/app.exe" one | tr -d '\r') || status=$?
[ "$status" -eq 42 ] && [ "$output" = "the C++ runtime came along, 2 arguments" ] \
  || fail "the packed runtime app exited with $status: $output"

echo "same bytes from both packers: $(stat -c %s "$work/out linux/ëxample.exe") bytes, with the runtime DLLs added $(stat -c %s "$work/rt linux/app.exe") bytes"
