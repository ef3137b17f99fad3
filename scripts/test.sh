#!/usr/bin/env bash
# The whole test suite from a fresh clone: bootstrap, configure, build, ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/bootstrap.sh
# One wine server for the whole run saves its start-up in every test process.
scripts/wine-server.sh start
trap 'scripts/wine-server.sh stop' EXIT
cmake --preset windows
cmake --build --preset windows
ctest --preset windows "$@"
