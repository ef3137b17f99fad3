#!/usr/bin/env bash
# A program that imports an export of a DLL that forwards it to another DLL, which the loader loads
# while it binds the import: korvel-pack refuses the pack without that DLL, warns with
# --allow-missing-dlls, and with it packs an executable that runs under wine.
#   forwarders_test.sh KORVEL_PACK EMULATOR PROGRAM FORWARDER TARGET WORK_DIR
set -euo pipefail
pack=$1 emulator=$2 program=$3 forwarder=$4 target=$5 work=$6
rm -rf "$work"
mkdir -p "$work/app"
cp "$program" "$forwarder" "$work/app/"
main=$(basename "$program")
missing="korvel_fixture_forward_target.dll, imported by korvel_fixture_forwarder.dll, is neither in the\
 application folder nor a Windows system DLL (add it, or --dll-search DIR, or --assume-system\
 korvel_fixture_forward_target.dll)"
failed=0
expect() {  # what, expected, actual
  if [ "$2" != "$3" ]; then
    printf 'FAIL: %s\nexpected: %s\nactual:   %s\n' "$1" "$2" "$3"
    failed=1
  fi
}

set +e
refused=$("$pack" --input "$work/app" --main "$main" --output "$work/refused.exe" 2>&1)
code=$?
warned=$("$pack" --input "$work/app" --main "$main" --output "$work/warned.exe" --allow-missing-dlls 2>&1)
warned_code=$?
set -e
expect "refused exit code" 1 "$code"
expect "refused output" "korvel-pack: $missing" "$refused"
expect "nothing written when refused" "" "$(ls "$work" | grep -v '^app$' | grep -v '^warned.exe$' || true)"
expect "warned exit code" 0 "$warned_code"
expect "warning line" "korvel-pack: warning: $missing" "$(printf '%s\n' "$warned" | head -n 1)"

cp "$target" "$work/app/"
"$pack" --input "$work/app" --main "$main" --output "$work/app.exe" --quiet
set +e
"$emulator" "$work/app.exe" >"$work/run.out" 2>&1
run_code=$?
set -e
expect "exit code of the packed program run under wine" 42 "$run_code"
[ "$failed" = 0 ] || { cat "$work/run.out"; exit 1; }
echo "forwarders: refused, warned and ran as expected"
