#!/usr/bin/env bash
# korvel-pack.exe is reproducible: a second, separate build of the packer's sources for Windows,
# in another folder, makes the same bytes as this build's, whose header has no link time stamp.
# Usage: reproducible_build.sh PACKER_SOURCE_DIR TOOLCHAIN_FILE DEPS_DIR KORVEL_PACK_EXE WORK_DIR
set -euo pipefail
source_dir=$1 toolchain=$2 deps=$3 built=$4 work=$5
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DKORVEL_DEPS_DIR="$deps" >"$work/configure.log" 2>&1 || fail "configure: $(cat "$work/configure.log")"
cmake --build "$work/build" --target korvel-pack >"$work/build.log" 2>&1 || fail "build: $(cat "$work/build.log")"

# The COFF header's TimeDateStamp: 4 bytes, 8 bytes after the PE signature that e_lfanew points to.
pe_offset=$(od -An -tu4 -j60 -N4 "$built" | tr -d ' ')
stamp=$(od -An -tu4 -j$((pe_offset + 8)) -N4 "$built" | tr -d ' ')
[ "$stamp" = 0 ] || fail "korvel-pack.exe has the link time stamp $stamp"
cmp "$built" "$work/build/korvel-pack.exe" || fail "a second build of korvel-pack.exe made other bytes"
echo "two builds of korvel-pack.exe in two folders made the same bytes, with no time stamp"
