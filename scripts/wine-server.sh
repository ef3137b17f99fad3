#!/usr/bin/env bash
# start: one persistent wine server for the project's prefix, with wine's own services
# already running, so that they never inherit a later program's output pipes (a test
# runner waiting for such a pipe to close would wait for ever). stop: ends it all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$root/.deps/wineprefix}" WINEDEBUG=-all
case "${1:-start}" in
  start)
    # -p refuses when a server for the prefix is still running (a previous wine program's,
    # say): end that one and start ours.
    if ! /usr/lib/wine/wineserver -p 2>/dev/null; then
      /usr/lib/wine/wineserver -k 2>/dev/null || true
      /usr/lib/wine/wineserver -w
      /usr/lib/wine/wineserver -p
    fi
    "$root/scripts/wine-run.sh" wineboot </dev/null >/dev/null 2>&1 ;;
  stop)
    /usr/lib/wine/wineserver -k 2>/dev/null || true ;;
esac
