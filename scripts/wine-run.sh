#!/usr/bin/env bash
# Runs a Windows program under the project's wine prefix, quietly, in a UTF-8 locale.
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/wine-env.sh"
exec /usr/lib/wine/wine64 "$@"
