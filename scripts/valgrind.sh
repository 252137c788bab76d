#!/usr/bin/env bash
# Runs the X11 kelvaro binary under valgrind's memcheck on a private Xvfb
# for about SECONDS (default 10), then closes it with WM_DELETE_WINDOW as a
# window manager would. Passes when the program blinked, ended with status
# 0, and memcheck found no error and nothing definitely lost.
#   scripts/valgrind.sh [SECONDS]        (BUILD_DIR=... to build elsewhere;
#                                         VALGRIND_ARGS=... adds memcheck options)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-harden}
RUN_SECONDS=${1:-10}
ERROR_STATUS=99  # what valgrind exits with when it found errors

# shellcheck source=tests/soak/x11_harness.sh
source "$ROOT/tests/soak/x11_harness.sh"
"$ROOT/scripts/deps.sh" test || exit 1
harness_build || exit 1

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

start_xvfb || exit 1
log="$HARNESS_TMP/memcheck.log"
start_kelvaro "$HARNESS_TMP/stderr" valgrind --tool=memcheck --log-file="$log" --error-exitcode=$ERROR_STATUS \
  --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite --track-origins=yes \
  ${VALGRIND_ARGS:+$VALGRIND_ARGS}

# Valgrind starts slowly; give the window a minute.
if ! window=$(wait_for_window '^Kelvaro$' 60); then
  check fail "the window appears under valgrind"
  cat "$HARNESS_TMP/stderr" "$log"
  finish
fi
check pass "the window appears under valgrind"

watch_client "$window" $((RUN_SECONDS * 1000)) "$HARNESS_TMP/watch"
changes=$(awk '/^changes/ { print $2 }' "$HARNESS_TMP/watch")
if [ "${changes:-0}" -ge 2 ]; then
  check pass "it blinks under valgrind ($changes changes in $RUN_SECONDS s)"
else
  check fail "it blinks under valgrind (${changes:-0} changes in $RUN_SECONDS s)"
fi

"$TOOLS/x11_close_window" "$window"
wait_exit_ms "$APP_PID" 60000
case "$EXIT_STATUS" in
0) check pass "WM_DELETE_WINDOW ends it with status 0; memcheck found nothing" ;;
"$ERROR_STATUS") check fail "memcheck found errors or definite leaks" ;;
*) check fail "WM_DELETE_WINDOW ends it with status 0 (got $EXIT_STATUS)" ;;
esac

echo "memcheck:"
grep -E "ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable|All heap blocks" "$log" |
  sed 's/^==[0-9]*== /  /'
if [ "$EXIT_STATUS" != 0 ]; then
  echo "memcheck log:"
  sed 's/^==[0-9]*== /  /' "$log"
fi
[ -s "$HARNESS_TMP/stderr" ] && { echo "standard error:"; cat "$HARNESS_TMP/stderr"; }
stop_xvfb
finish
