#!/usr/bin/env bash
# start: one persistent wine server for the project's prefix, with wine's own services
# already running, so that they never inherit a later program's output pipes (a test
# runner waiting for such a pipe to close would wait for ever). A server that already runs
# there is never ended: start waits for one that only outlives its last program by seconds,
# else stops with the reason. stop: ends the server that start started, and no other.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/wine-env.sh"
wineserver=/usr/lib/wine/wineserver
token_file="$WINEPREFIX/.korvel-server"  # the token in the environment of the server start started

ours_runs() {  # whether the server that the last start started still runs
  local token process
  token=$(cat "$token_file" 2>/dev/null) || return 1
  [[ $token == "$WINEPREFIX "* ]] || return 1  # a copy of another prefix's file
  for process in /proc/[0-9]*; do
    grep -qzxF "KORVEL_WINE_SERVER=$token" "$process/environ" 2>/dev/null && return 0
  done
  return 1
}
start_ours() { KORVEL_WINE_SERVER=$token "$wineserver" -p 2>/dev/null; }  # -p refuses while a server runs

case "${1:-start}" in
  start)
    [ -f "$WINEPREFIX/.korvel-ready" ] ||
      { echo "wine-server.sh: no wine prefix at $WINEPREFIX: scripts/bootstrap.sh makes it" >&2; exit 1; }
    if ours_runs; then
      echo "wine-server.sh: an earlier start's server still runs for $WINEPREFIX: scripts/wine-server.sh stop ends it" >&2
      exit 1
    fi
    token="$WINEPREFIX $$ $(date +%s%N)"
    if ! start_ours && ! { timeout 10 "$wineserver" -w; start_ours; }; then
      echo "wine-server.sh: another wine server runs for $WINEPREFIX and is left alone:" \
           "end it, or name another prefix in KORVEL_WINEPREFIX" >&2
      exit 1
    fi
    echo "$token" >"$token_file"
    "$root/scripts/wine-run.sh" wineboot </dev/null >/dev/null 2>&1 ;;
  stop)
    if ours_runs; then "$wineserver" -k 2>/dev/null || true; fi
    rm -f "$token_file" ;;
  *) echo "usage: $0 start|stop" >&2; exit 64 ;;
esac
