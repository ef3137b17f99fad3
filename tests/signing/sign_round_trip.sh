#!/usr/bin/env bash
# A packed executable signed with Authenticode after packing, by the commands that
# packer/README.md shows (all but the time stamp, which needs the network): a throwaway
# self-signed certificate from openssl, osslsigncode's signature with the PEM pair and with the
# PKCS#12 file, its verification with and without the certificate as the trusted root, a run
# under wine, and korvel-pack --list and --extract on the signed file.
# Usage: sign_round_trip.sh KORVEL_PACK PACKED.EXE APPLICATION_FOLDER WORK_FOLDER
set -euo pipefail
korvel_pack=$1 packed=$2 application=$3 work=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAILED: $*" >&2; exit 1; }

# The commands of the README's "Signing" section: its indented lines, each line that ends in a
# backslash joined with the next.
commands=$(awk '/^## /{on=($0=="## Signing")} on && /^    /{sub(/^ +/, ""); print}' "$root/packer/README.md" \
  | sed -e ':a' -e '/\\$/{N; s/\\\n//; ba' -e '}')
# readme PREFIX: the README's commands that start with PREFIX; there must be one at least.
readme() { grep -E "^$1" <<<"$commands" || fail "packer/README.md shows no '$1' command"; }
# run COMMAND...: runs each command line as the shell reads it, its output in run.log.
run() { local line; while IFS= read -r line; do eval "$line" >run.log 2>&1 || fail "$line: $(cat run.log)"; done <<<"$1"; }

rm -rf "$work"
mkdir -p "$work"
cd "$work"
cp "$packed" my_app.exe
run "$(readme 'openssl ')"
sign=$(readme 'osslsigncode sign' | sed 's/ -ts [^ ]*//')
run "$sign"
# The PKCS#12 file in place of the PEM pair, as the README says.
run "$(sed 's/-certs cert.pem -key key.pem/-pkcs12 cert.pfx -pass PASSWORD/; s/-out my_app-signed.exe/-out my_app-pfx.exe/' <<<"$sign")"

# The signature covers the whole image, attached data included, and the digests agree; only
# the chain fails without trusting the throwaway root.
status=0
eval "$(readme 'osslsigncode verify -in')" >untrusted.txt 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "verify trusted a self-signed root"
grep -q "self-signed certificate" untrusted.txt || fail "no untrusted-root report: $(cat untrusted.txt)"
current=$(sed -n 's/^Current message digest *: //p' untrusted.txt)
calculated=$(sed -n 's/^Calculated message digest *: //p' untrusted.txt)
[ -n "$current" ] && [ "$current" = "$calculated" ] || fail "message digests differ: $current / $calculated"
verify=$(readme 'osslsigncode verify -CAfile')
for signed in my_app-signed.exe my_app-pfx.exe; do
  eval "${verify//my_app-signed.exe/$signed}" >trusted.txt 2>&1 || fail "verify $signed with the root: $(cat trusted.txt)"
  grep -q "Signature verification: ok" trusted.txt || fail "no verified signature in $signed: $(cat trusted.txt)"
done

# The signed executable runs as before: unpacks, runs the main library, passes its code on.
status=0
"$root/scripts/wine-run.sh" "$work/my_app-signed.exe" exit 7 || status=$?
[ "$status" -eq 7 ] || fail "signed executable exited with $status, not 7"

# --list and --extract read through the appended certificate table.
"$korvel_pack" --list my_app.exe >unsigned.txt
"$korvel_pack" --list my_app-signed.exe >signed.txt
cmp -s unsigned.txt signed.txt || fail "listings differ: $(diff unsigned.txt signed.txt)"
"$korvel_pack" --extract my_app-signed.exe --output extracted
diff -r "$application" extracted >/dev/null || fail "extracted files differ from the application folder"
echo "signed as packer/README.md shows, verified with the throwaway root, ran under wine, listed and extracted"
