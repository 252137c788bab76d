#!/usr/bin/env bash
# Builds Kelvaro in build/ and runs it on the current X display. It builds
# every default target, so `cmake --install build`, `cpack` in build/ and
# scripts/check-package.sh build can follow it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DKELVARO_TESTS=OFF > /dev/null
fi
cmake --build build
if [ -z "${DISPLAY:-}" ]; then
  echo "kelvaro is built (build/kelvaro), but there is no X display to show it on (DISPLAY is not set)." >&2
  echo "On a machine without a desktop, try it under Xvfb:  xvfb-run -s '-screen 0 640x480x24' build/kelvaro" >&2
  exit 1
fi
exec build/kelvaro "$@"
