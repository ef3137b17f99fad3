#!/usr/bin/env bash
# The kit preset as the quick start uses it, in a folder of its own: it configures, builds and
# installs the kit's files and nothing else (no test program, example, sanitized packer or fuzz
# target is built), and its templates and packers are the windows build's bytes.
# Usage: kit_preset_test.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1 work=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
cd "$root"
cmake --preset kit -B "$work/build" -DCMAKE_INSTALL_PREFIX="$work/installed" >"$work.log" 2>&1 \
  || fail "configure: $(cat "$work.log")"
cmake --build "$work/build" --target install >>"$work.log" 2>&1 || fail "build: $(cat "$work.log")"

installed=$(cd "$work/installed" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
expected=$(printf 'bin/korvel-pack\n%s\nshare/man/man1/korvel-pack.1\n' "$(cat tests/packages/kit_files.txt)" | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "the kit preset installed: $(diff <(echo "$expected") <(echo "$installed"))"
built=$(find "$work/build" -name '*_tests*' -o -name 'korvel-example.exe' -o -name 'sanitize' -o -name 'fuzz' | head -5)
[ -z "$built" ] || fail "the kit preset built more than the kit: $built"
for file in bin/korvel-pack share/korvel-onefile/korvel-pack.exe share/korvel-onefile/templates/launcher-gui.exe \
  share/korvel-onefile/templates/launcher-console.exe; do
  cmp "$work/installed/$file" "$build/kit/$file" || fail "the kit preset's $file differs from the windows build's"
done
echo "the kit preset installed the kit's $(wc -l <<<"$installed") files and built nothing else"
