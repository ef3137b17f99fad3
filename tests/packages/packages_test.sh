#!/usr/bin/env bash
# cpack's three archives: their contents (the licence files in all three, Debian's copyright
# file and changelog in the .deb), the .deb's packer packing the example (the same
# bytes as the build's own korvel-example.exe, and it runs), and the Windows kit's
# korvel-pack.exe under wine finding its templates in the unpacked .zip.
# Usage: packages_test.sh BUILD_DIR EXAMPLE_FOLDER EXAMPLE_EXE WORK_DIR
set -euo pipefail
build=$1 example=$2 example_exe=$3 work=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
tgz="$work/korvel-onefile-$version-linux-x86_64.tar.gz"
zip="$work/korvel-onefile-$version-windows-x86_64.zip"
deb="$work/korvel-onefile_${version}_amd64.deb"

# The Windows kit's files (kit_files.txt, sorted); the Linux kit adds its packer and the man page.
kit_files=$(cat "$root/tests/packages/kit_files.txt")
linux_files=$(printf 'bin/korvel-pack\n%s\nshare/man/man1/korvel-pack.1\n' "$kit_files" | LC_ALL=C sort)
deb_files=$(printf '%s\nshare/doc/korvel-onefile/changelog.Debian.gz\nshare/doc/korvel-onefile/copyright\n' "$linux_files" | LC_ALL=C sort)
# files_of LISTING PREFIX: the files of an archive listing, below PREFIX, sorted.
files_of() { grep -v '/$' | sed "s|^$1||" | LC_ALL=C sort; }
listed=$(cmake -E tar tf "$tgz" | files_of "korvel-onefile-$version-linux-x86_64/")
[ "$listed" = "$linux_files" ] || fail "the .tar.gz holds: $listed"
listed=$(cmake -E tar tf "$zip" | files_of "korvel-onefile-$version-windows-x86_64/")
[ "$listed" = "$kit_files" ] || fail "the .zip holds: $listed"
listed=$(dpkg-deb --contents "$deb" | awk '{print $NF}' | files_of ./usr/)
[ "$listed" = "$deb_files" ] || fail "the .deb holds: $listed"
# korvel-pack links the project's own zstd: the .deb depends on the C and C++ runtimes, not on libzstd1.
depends=$(dpkg-deb --field "$deb" Depends)
grep -q libstdc++6 <<<"$depends" || fail "the .deb does not depend on libstdc++6: $depends"
! grep -q libzstd <<<"$depends" || fail "the .deb depends on the system's zstd: $depends"
# The kit's toolchain file needs mingw-w64's compilers.
recommends=$(dpkg-deb --field "$deb" Recommends)
[ "$recommends" = "g++-mingw-w64-x86-64-posix, gcc-mingw-w64-x86-64-posix" ] || fail "the .deb recommends: $recommends"

# The .deb's documents, read from the package itself (a dpkg set to leave out /usr/share/doc
# would not install them): the kit's licence files as committed, a copyright file that
# Debian's tools can read, and this version's changelog, compressed without name or time stamp.
dpkg-deb -x "$deb" "$work/deb-files"
docs="$work/deb-files/usr/share/doc/korvel-onefile"
for file in README.md LICENSE THIRD-PARTY-NOTICES; do
  cmp "$docs/$file" "$root/$file" || fail "the .deb's $file differs from the committed one"
done
"$root/tests/packages/check_debian_copyright.py" "$docs/copyright" "$docs/LICENSE" "$docs/THIRD-PARTY-NOTICES" \
  >/dev/null || fail "the .deb's copyright file"
# korvel-pack(1) as man shows it: its description is the packer's --help text, line for line
# (indented by 7 columns).
rendered=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -rLL=200n -P-cbou "$work/deb-files/usr/share/man/man1/korvel-pack.1" 2>&1)
description=$(sed -n '/^       The text of korvel-pack --help:$/,/^SEE ALSO$/p' <<<"$rendered" | sed '1,2d;$d' | sed 's/^       //')
help=$("$work/deb-files/usr/bin/korvel-pack" --help)
[ "$description" = "$help" ] || fail "korvel-pack(1) does not show --help as it is: $(diff <(echo "$help") <(echo "$description"))"
changelog_version=$(zcat "$docs/changelog.Debian.gz" | dpkg-parsechangelog -l - -S Version)
[ "$changelog_version" = "$version" ] || fail "the .deb's changelog is of version $changelog_version, not $version"
# gzip's header: no FNAME flag (byte 3), a zero MTIME (bytes 4-7), best compression (byte 8).
header=$(od -An -tx1 -j3 -N6 "$docs/changelog.Debian.gz" | tr -d ' \n')
[ "$header" = 000000000002 ] || fail "changelog.Debian.gz is not gzip -9n: header bytes $header"

# The .deb installed by dpkg into a clean root (its libraries are this machine's, hence
# --force-depends; without root rights, unpacked as dpkg would); its korvel-pack finds the
# templates in /usr/share below that root and packs the example into the build's own bytes.
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$work/root/var/lib/dpkg/info" "$work/root/var/lib/dpkg/updates"
  touch "$work/root/var/lib/dpkg/status"
  dpkg --root="$work/root" --force-depends --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 \
    || fail "dpkg -i: $(cat "$work/dpkg.log")"
  dpkg --root="$work/root" -L korvel-onefile | grep -qx /usr/bin/korvel-pack || fail "dpkg does not list /usr/bin/korvel-pack"
else
  dpkg-deb -x "$deb" "$work/root"
fi
mkdir -p "$work/deb-packed"
"$work/root/usr/bin/korvel-pack" --input "$example" --main example.dll --console \
  --output "$work/deb-packed/$(basename "$example_exe")"
cmp "$work/deb-packed/$(basename "$example_exe")" "$example_exe" || fail "the .deb's packer made other bytes than the build's"
status=0
output=$("$root/scripts/wine-run.sh" "$work/deb-packed/$(basename "$example_exe")" one | tr -d '\r') || status=$?
[ "$status" -eq 1 ] || fail "the example packed from the .deb exited with $status, not 1: $output"
grep -q "Hello from a file that travelled inside the executable." <<<"$output" || fail "no greeting: $output"

# The Windows kit: korvel-pack.exe takes the templates beside it in share/korvel-onefile.
cmake -E chdir "$work" cmake -E tar xf "$zip"
windows_kit="$work/korvel-onefile-$version-windows-x86_64"
mkdir -p "$work/zip-packed"
"$root/scripts/wine-run.sh" "$windows_kit/share/korvel-onefile/korvel-pack.exe" --input "$example" \
  --main example.dll --console --output "$work/zip-packed/$(basename "$example_exe")" || fail "korvel-pack.exe from the .zip failed"
cmp "$work/zip-packed/$(basename "$example_exe")" "$example_exe" || fail "the .zip's packer made other bytes than the build's"
echo "three archives with the kit's files and licences, the .deb's copyright and changelog; the .deb's and the .zip's packers both packed the example"
