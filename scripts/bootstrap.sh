#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian machine, and the Debian
# packages named as arguments (bench/run.sh adds what only the benchmark needs).
# Safe to run again: each step checks whether its work is already done.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/.deps"
zstd_version=1.5.4+dfsg2-5
zstd_orig_sha256=8cf4bbb65e77ec348d052c8d6230eba66d435bddf64c8b5be2fcb16880c19953
packages=(cmake ninja-build g++ g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
          wine wine64 libzstd-dev zstd googletest dpkg-dev file xz-utils python3 util-linux
          icoutils osslsigncode openssl "$@")

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
src_list=/etc/apt/sources.list.d/korvel-deb-src.sources
if [ ! -f "$src_list" ]; then
  # Source packages come from the same archives the machine already uses.
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | sudo_if_needed tee "$src_list" >/dev/null
  need_update=1
fi
if [ "${#missing[@]}" -gt 0 ] || [ -n "${need_update:-}" ]; then
  sudo_if_needed apt-get update -qq
fi
if [ "${#missing[@]}" -gt 0 ]; then
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# zstd sources, pinned and checked, unpacked with Debian's patches applied.
if [ ! -f "$deps/zstd/lib/zstd.h" ]; then
  rm -rf "$deps/zstd" "$deps/zstd-download"
  mkdir -p "$deps/zstd-download"
  (cd "$deps/zstd-download" && apt-get source --download-only -qq "libzstd=$zstd_version" 2>/dev/null)
  echo "$zstd_orig_sha256  $deps/zstd-download/libzstd_1.5.4+dfsg2.orig.tar.xz" | sha256sum -c --quiet
  dpkg-source --no-check -x "$deps/zstd-download/libzstd_$zstd_version.dsc" "$deps/zstd" >/dev/null
  rm -rf "$deps/zstd-download" "$deps"/*.orig.tar.*
fi

# A 64-bit wine prefix with no windows, no debugger pop-ups and no add-on installers.
prefix="$deps/wineprefix"
if [ ! -f "$prefix/.korvel-ready" ]; then
  rm -rf "$prefix"
  export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
  wine64=/usr/lib/wine/wine64
  "$wine64" wineboot -i >/dev/null 2>&1
  "$wine64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  "$wine64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1
  "$wine64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 0 /f >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
  touch "$prefix/.korvel-ready"
fi
