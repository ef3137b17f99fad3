#!/usr/bin/env bash
# A packed executable signed with Authenticode after packing: a throwaway self-signed
# code-signing certificate, osslsigncode's signature and its verification, a run under wine,
# and korvel-pack --list and --extract on the signed file.
# Usage: sign_round_trip.sh KORVEL_PACK PACKED.EXE APPLICATION_FOLDER WORK_FOLDER
set -euo pipefail
korvel_pack=$1 packed=$2 application=$3 work=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cd "$work"
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
  -subj "/CN=Korvel Test Signing" -addext "extendedKeyUsage=codeSigning" \
  -addext "keyUsage=digitalSignature" >/dev/null 2>&1
osslsigncode sign -certs cert.pem -key key.pem -n "Korvel test" -in "$packed" -out signed.exe >/dev/null

# The signature covers the whole image, attached data included, and the digests agree; only
# the chain fails without trusting the throwaway root.
status=0
osslsigncode verify -in signed.exe >untrusted.txt 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "verify trusted a self-signed root"
grep -q "self-signed certificate" untrusted.txt || fail "no untrusted-root report: $(cat untrusted.txt)"
current=$(sed -n 's/^Current message digest *: //p' untrusted.txt)
calculated=$(sed -n 's/^Calculated message digest *: //p' untrusted.txt)
[ -n "$current" ] && [ "$current" = "$calculated" ] || fail "message digests differ: $current / $calculated"
osslsigncode verify -CAfile cert.pem -in signed.exe >trusted.txt 2>&1 || fail "verify with the root: $(cat trusted.txt)"
grep -q "Signature verification: ok" trusted.txt || fail "no verified signature: $(cat trusted.txt)"

# The signed executable runs as before: unpacks, runs the main library, passes its code on.
status=0
"$root/scripts/wine-run.sh" "$work/signed.exe" exit 7 || status=$?
[ "$status" -eq 7 ] || fail "signed executable exited with $status, not 7"

# --list and --extract read through the appended certificate table.
"$korvel_pack" --list "$packed" >unsigned.txt
"$korvel_pack" --list signed.exe >signed.txt
cmp -s unsigned.txt signed.txt || fail "listings differ: $(diff unsigned.txt signed.txt)"
"$korvel_pack" --extract signed.exe --output extracted
diff -r "$application" extracted >/dev/null || fail "extracted files differ from the application folder"
echo "signed, verified with the throwaway root, ran under wine, listed and extracted"
