#!/usr/bin/env bash
# Every C and C++ source of the project is as clang-format (Debian's, through the root's
# .clang-format) writes it: lists the files that are not, with the first of their differences.
#   check_format.sh SOURCE_DIR
set -euo pipefail
cd "$1"
mapfile -d '' files < <(find . \( -path ./build -o -path ./.deps -o -path ./.git \) -prune -o \
  -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
[ "${#files[@]}" -gt 0 ] || { echo "check_format: no sources below $1" >&2; exit 1; }
if ! clang-format --dry-run --Werror "${files[@]}" 2>"${TMPDIR:-/tmp}/korvel-format.$$"; then
  grep -E '^[^ ].*error:' "${TMPDIR:-/tmp}/korvel-format.$$" | head -20 >&2
  rm -f "${TMPDIR:-/tmp}/korvel-format.$$"
  echo "check_format: run clang-format -i on the files above" >&2
  exit 1
fi
rm -f "${TMPDIR:-/tmp}/korvel-format.$$"
echo "check_format: ${#files[@]} files as clang-format writes them"
