#!/usr/bin/env bash
# Runs the X11 kelvaro binary in real time on a private Xvfb for SECONDS
# (default 180) and samples its resident set every 10 s: after the first
# 30 s of warm-up it must stay flat. At the end the greeting must still
# blink, and a WM_DELETE_WINDOW must end the program with status 0.
#   scripts/soak-x11.sh [SECONDS]        (BUILD_DIR=... to build elsewhere)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-harden}
RUN_SECONDS=${1:-180}
WARM_UP_SECONDS=30
RSS_SLACK_KIB=512  # a few pages of allocator noise; a leak of one block per tick is 100 times that

# shellcheck source=tests/soak/x11_harness.sh
source "$ROOT/tests/soak/x11_harness.sh"
"$ROOT/scripts/deps.sh" test || exit 1
harness_build || exit 1


start_xvfb || exit 1
start_kelvaro "$HARNESS_TMP/stderr"
if ! window=$(wait_for_window '^Kelvaro$' 10); then
  check fail "the window appears"
  cat "$HARNESS_TMP/stderr"
  echo "$passed passed, $failed failed"
  exit 1
fi

echo "soak: $RUN_SECONDS s, VmRSS every 10 s"
start=$(now_ms)
baseline=""
peak=0
for ((t = 10; t <= RUN_SECONDS; t += 10)); do
  # Sleep to the sample's moment on the wall clock, not 10 s after the last.
  wake=$((start + t * 1000))
  delay=$((wake - $(now_ms)))
  [ "$delay" -gt 0 ] && sleep "$(awk -v ms="$delay" 'BEGIN { printf "%.3f", ms / 1000 }')"
  if ! running "$APP_PID"; then
    break
  fi
  rss=$(rss_kib "$APP_PID")
  note=""
  if [ "$t" -le "$WARM_UP_SECONDS" ]; then
    note="  (warm-up)"
    baseline=$rss
  elif [ "$rss" -gt "$peak" ]; then
    peak=$rss
  fi
  echo "  t=${t}s  VmRSS ${rss} KiB$note"
done

if running "$APP_PID"; then
  check pass "the program ran for $RUN_SECONDS s"
else
  check fail "the program ran for $RUN_SECONDS s (it ended early)"
fi
if [ -n "$baseline" ] && [ "$peak" -le $((baseline + RSS_SLACK_KIB)) ]; then
  check pass "VmRSS flat after warm-up: ${baseline} KiB at ${WARM_UP_SECONDS} s, at most ${peak} KiB after"
else
  check fail "VmRSS flat after warm-up: ${baseline:-?} KiB at ${WARM_UP_SECONDS} s, up to ${peak} KiB after (allowed +${RSS_SLACK_KIB})"
fi

watch_client "$window" 1600 "$HARNESS_TMP/watch"
changes=$(awk '/^changes/ { print $2 }' "$HARNESS_TMP/watch")
if [ "${changes:-0}" -ge 2 ] && [ "${changes:-0}" -le 4 ]; then
  check pass "still blinking at the end ($changes changes in 1.6 s)"
else
  check fail "still blinking at the end (${changes:-0} changes in 1.6 s, expected 2-4)"
fi

"$TOOLS/x11_close_window" "$window"
wait_exit_ms "$APP_PID" 5000
if [ "$EXIT_STATUS" = 0 ]; then
  check pass "WM_DELETE_WINDOW ends it with status 0"
else
  check fail "WM_DELETE_WINDOW ends it with status 0 (got $EXIT_STATUS)"
fi
if [ -s "$HARNESS_TMP/stderr" ]; then
  echo "standard error:"
  cat "$HARNESS_TMP/stderr"
fi
stop_xvfb

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
