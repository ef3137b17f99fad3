#!/usr/bin/env bash
# The README's two commands on a machine that has nothing yet: debootstraps a minimal Debian 12
# from this machine's apt mirror into a temporary folder, clones this checkout's HEAD into it and
# runs scripts/run-example.sh and scripts/test.sh there with a clean environment (env -i, no LANG).
# Root only; not part of the test suite. Every process in the new system runs in mount and PID
# namespaces of its own, so its mounts (debootstrap's, and /proc, /sys, /dev, /dev/pts and
# /dev/shm for wine) are never seen here and end with it; the folder is removed afterwards,
# also on Ctrl+C, and never while anything is mounted below it. Logs: build/fresh-machine-check/.
#   scripts/fresh-machine-check.sh [--sources one-line|deb822]   (the new system's apt sources form)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
form=one-line
case "$*" in
  "") ;;
  "--sources one-line" | "--sources deb822") form=$2 ;;
  *) echo "usage: $0 [--sources one-line|deb822]" >&2; exit 64 ;;
esac
fail() { echo "fresh-machine-check: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run it as root"
logs="$root/build/fresh-machine-check/$form"
rm -rf "$logs"
mkdir -p "$logs"
if ! command -v debootstrap >/dev/null; then
  apt-get install -y -qq --no-install-recommends debootstrap >"$logs/debootstrap-install.log" 2>&1 ||
    { cat "$logs/debootstrap-install.log" >&2; fail "cannot install debootstrap"; }
fi
mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Identifier: Packages' 'Origin: Debian' 'Release: bookworm' |
  awk 'NR == 1')
[ -n "$mirror" ] || fail "apt has no Debian 12 (bookworm) mirror configured"

work=$(mktemp -d /var/tmp/korvel-fresh-machine.XXXXXX)
system="$work/system"
cleanup() {
  trap - EXIT INT TERM
  # Ending unshare ends the namespaces' first process, and with it every process in them.
  [ -z "${running:-}" ] || kill -KILL "$running" 2>/dev/null || true
  wait 2>/dev/null || true
  if awk -v w="$work" '$2 == w || index($2, w "/") == 1 { found = 1 } END { exit !found }' /proc/self/mounts; then
    echo "fresh-machine-check: something is still mounted below $work; left in place" >&2
    return
  fi
  for _ in 1 2 3 4 5; do rm -rf --one-file-system "$work" 2>/dev/null && return; sleep 1; done
  echo "fresh-machine-check: could not remove $work" >&2
}
trap cleanup EXIT
trap 'echo "fresh-machine-check: interrupted" >&2; exit 130' INT TERM

apart=(unshare --mount --pid --fork --kill-child)  # namespaces that end with unshare
# In the new system, from the clone, with what wine needs mounted: bash -c "$in_system" - SYSTEM COMMAND
in_system='set -e; cd "$1"
  mount -t proc proc proc; mount -t sysfs sysfs sys; mount -t tmpfs -o mode=755,nosuid dev dev
  mknod -m 666 dev/null c 1 3; mknod -m 666 dev/zero c 1 5; mknod -m 666 dev/full c 1 7
  mknod -m 666 dev/random c 1 8; mknod -m 666 dev/urandom c 1 9; mknod -m 666 dev/tty c 5 0
  ln -s /proc/self/fd dev/fd; ln -s pts/ptmx dev/ptmx; mkdir dev/pts dev/shm
  mount -t devpts -o newinstance,ptmxmode=666 devpts dev/pts; mount -t tmpfs -o mode=1777 shm dev/shm
  exec chroot . env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd /root/korvel && $2"'
step() {  # step NAME COMMAND...: COMMAND's output in NAME.log; prints its time and result
  local name=$1 started=$SECONDS status=0 result
  shift
  "$@" </dev/null >"$logs/$name.log" 2>&1 &  # waited for in the background, so that Ctrl+C stops it at once
  running=$!
  wait "$running" || status=$?
  running=
  if [ "$status" -eq 0 ]; then result=passed; else result="FAILED (exit $status), see $logs/$name.log"; fi
  printf '%-16s %5d s  %s\n' "$name" $((SECONDS - started)) "$result"
  [ "$status" -eq 0 ] || { tail -n 20 "$logs/$name.log" >&2; exit 1; }
}

echo "commit $(git -C "$root" rev-parse --short HEAD), mirror $mirror, apt sources in $form form"
step debootstrap "${apart[@]}" debootstrap --variant=minbase bookworm "$system" "$mirror"
if [ "$form" = deb822 ]; then
  printf 'Types: deb\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: %s\n' \
    "$mirror" /usr/share/keyrings/debian-archive-keyring.gpg >"$system/etc/apt/sources.list.d/debian.sources"
  rm "$system/etc/apt/sources.list"
fi
# A new machine trusts what this one trusts: its own CA certificates (which ca-certificates adds
# to the system's bundle again when bootstrap installs it) and npm's settings, such as its cafile.
mkdir -p "$system/usr/local/share/ca-certificates" "$system/etc/ssl/certs" "$system/usr/etc"
cp -a /usr/local/share/ca-certificates/. "$system/usr/local/share/ca-certificates/" 2>/dev/null || true
[ ! -f /etc/ssl/certs/ca-certificates.crt ] || cp /etc/ssl/certs/ca-certificates.crt "$system/etc/ssl/certs/"
for npmrc in /etc/npmrc /usr/etc/npmrc; do [ ! -f "$npmrc" ] || cp "$npmrc" "$system$npmrc"; done
git clone --quiet --no-hardlinks "$root" "$system/root/korvel"
git -C "$system/root/korvel" checkout --quiet --detach "$(git -C "$root" rev-parse HEAD)"
step run-example "${apart[@]}" bash -c "$in_system" - "$system" scripts/run-example.sh
grep -a '…$' "$logs/run-example.log" | sed 's/^/  /'
tail -n 1 "$logs/run-example.log" | sed 's/^/  /'
step test "${apart[@]}" bash -c "$in_system" - "$system" scripts/test.sh
grep -a 'tests passed' "$logs/test.log" | sed 's/^/  /'
