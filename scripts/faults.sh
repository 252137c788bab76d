#!/usr/bin/env bash
# Fault injection on a real X server: the X11 kelvaro binary, each check on
# its own private Xvfb, against the faults we mend.
#   1. its window killed from outside (xkill): the display connection is
#      lost, so one line on standard error and a non-zero exit within 1 s;
#   2. the X server killed: the same;
#   3. the process stopped for 3 s (SIGSTOP, then SIGCONT): the blink resumes
#      with one tick at once, not a burst of the missed ones and not a
#      period late, then keeps its pace;
#   4. KELVARO_FAIL_GETDC_MS=10000 on the fault demonstration's build: one
#      failure report, only one, while GetDC fails; Enter dismisses it and
#      the blink goes on;
#   5. the window manager (openbox) replaced and then killed while the
#      program runs: it keeps blinking and still closes with status 0;
#   6. its window destroyed by another client (xdotool windowclose): one
#      line on standard error and a non-zero exit within 1 s.
# Prints PASS or FAIL for each, then "N passed, M failed"; non-zero on failure.
#   scripts/faults.sh [CHECK...]         (check numbers, default all;
#                                         BUILD_DIR=... to build elsewhere)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-harden}

# shellcheck source=tests/soak/x11_harness.sh
source "$ROOT/tests/soak/x11_harness.sh"
"$ROOT/scripts/deps.sh" test || exit 1
harness_build || exit 1

selected=" ${*:-1 2 3 4 5 6} "
wanted() { [[ "$selected" == *" $1 "* ]]; }


# Starts Xvfb and kelvaro (extra arguments go before the binary) and waits
# for the main window. Sets WINDOW; false when it never came.
launch() {
  start_xvfb || return 1
  start_kelvaro "$HARNESS_TMP/stderr" "$@"
  WINDOW=$(wait_for_window '^Kelvaro$' 10) && return 0
  echo "  the window did not appear within 10 s"
  describe_windows '^Kelvaro$'
  return 1
}

# Ends what a check left running: the program, the window manager, the server.
land() {
  if running "$APP_PID"; then
    kill -KILL "$APP_PID" 2>/dev/null
  fi
  wait "$APP_PID" 2>/dev/null
  if [ -n "${WM_PID:-}" ]; then
    kill -KILL "$WM_PID" 2>/dev/null
    wait "$WM_PID" 2>/dev/null
    WM_PID=""
  fi
  stop_xvfb
}

# The program has gone within 1 s of the fault at $2 (ms): non-zero status
# and exactly one line on standard error, matching $3.
expect_one_line_exit() {
  local what=$1 fault_ms=$2 pattern=$3
  wait_exit_ms "$APP_PID" 2000
  local elapsed=$(($(now_ms) - fault_ms))
  local lines
  lines=$(grep -c . "$HARNESS_TMP/stderr")
  if [ "$EXIT_STATUS" = timeout ]; then
    check fail "$what: the program still runs 2 s later"
  elif [ "$EXIT_STATUS" -eq 0 ]; then
    check fail "$what: exit status 0"
  elif [ "$elapsed" -gt 1000 ]; then
    check fail "$what: exit after $elapsed ms (more than 1 s)"
  elif [ "$lines" -ne 1 ] || ! grep -qi "$pattern" "$HARNESS_TMP/stderr"; then
    check fail "$what: standard error was not one line matching \"$pattern\":"
    sed 's/^/    /' "$HARNESS_TMP/stderr"
  else
    check pass "$what: status $EXIT_STATUS after ~$elapsed ms, \"$(cat "$HARNESS_TMP/stderr")\""
  fi
}

expect_lost_display() { expect_one_line_exit "$1" "$2" "display"; }

# What X says about the program's windows, for a failed check.
describe_windows() {
  local w
  for w in $(xdotool search --name "$1" 2>/dev/null); do
    echo "    window $w:"
    xwininfo -id "$w" 2>&1 | grep -E "Map State|upper-left|Width|Height" | sed 's/^ */      /'
    xwininfo -children -id "$w" 2>&1 | grep -E "Parent" | sed 's/^ */      /'
    xprop -id "$w" WM_STATE _NET_WM_STATE 2>&1 | sed 's/^/      /'
  done
  [ -s "$HARNESS_TMP/stderr" ] && sed 's/^/    stderr: /' "$HARNESS_TMP/stderr"
}

# Changes the watch file $1 records at or after $2 ms and before $3 ms.
changes_between() {
  awk -v from="$2" -v to="$3" 'NR > 1 && $1 ~ /^[0-9]+$/ && $1 >= from && $1 < to { n++ } END { print n + 0 }' "$1"
}

fault_window_killed() {
  echo "== 1. the window killed from outside"
  if launch; then
    sleep 1
    local fault
    fault=$(now_ms)
    xkill -id "$WINDOW" > /dev/null 2>&1
    expect_lost_display "xkill -id" "$fault"
  else
    check fail "xkill -id: the program did not start"
  fi
  land
}

fault_server_killed() {
  echo "== 2. the X server killed"
  if launch; then
    sleep 1
    local fault
    fault=$(now_ms)
    kill -KILL "$XVFB_PID"
    { wait "$XVFB_PID"; } 2> /dev/null
    expect_lost_display "X server killed" "$fault"
  else
    check fail "X server killed: the program did not start"
  fi
  land
}

fault_stalled() {
  echo "== 3. the process stopped for 3 s"
  if ! launch; then
    check fail "SIGSTOP/SIGCONT: the program did not start"
    land
    return
  fi
  local watch="$HARNESS_TMP/watch-stall" watcher stopped resumed during right_after later
  watch_client "$WINDOW" 7000 "$watch" &
  watcher=$!
  harness_track "$watcher"
  # Stop just after a tick: the 3 s hold exactly six deadlines, and the
  # wait it cuts short had most of a period left.
  local tick="" deadline=$(($(now_ms) + 3000))
  while [ -z "$tick" ] && [ "$(now_ms)" -lt "$deadline" ]; do
    tick=$(awk 'NR == 2 && $1 ~ /^[0-9]+$/ { print $1 }' "$watch" 2> /dev/null)
    sleep 0.01
  done
  if [ -z "$tick" ]; then
    check fail "SIGSTOP/SIGCONT: no tick seen before the stop"
    land
    return
  fi
  sleep "$(awk -v ms=$((tick + 50 - $(now_ms))) 'BEGIN { printf "%.3f", (ms > 0 ? ms : 0) / 1000 }')"
  stopped=$(now_ms)
  kill -STOP "$APP_PID"
  sleep 3
  resumed=$(now_ms)
  kill -CONT "$APP_PID"
  wait "$watcher"
  during=$(changes_between "$watch" $((stopped + 50)) "$resumed")
  # The overdue tick comes at once, not when the wait the stop cut short
  # would have ended (most of a period later).
  right_after=$(changes_between "$watch" "$resumed" $((resumed + 250)))
  later=$(changes_between "$watch" $((resumed + 250)) $((resumed + 1750)))
  echo "  client-area changes: $during while stopped, $right_after in the 250 ms after SIGCONT, $later in the 1.5 s after that"
  # One tick right after SIGCONT flips the greeting once. A burst of the six
  # missed ticks would flip it an even number of times, leaving it as it was.
  if [ "$during" -eq 0 ] && [ "$right_after" -eq 1 ] && [ "$later" -ge 2 ] && [ "$later" -le 4 ]; then
    check pass "SIGSTOP 3 s, SIGCONT: one tick at once, then the usual pace"
  else
    check fail "SIGSTOP 3 s, SIGCONT: expected 0 changes while stopped, 1 right after, 2-4 in the next 1.5 s"
    sed 's/^/    /' "$watch"
  fi
  "$TOOLS/x11_close_window" "$WINDOW"
  wait_exit_ms "$APP_PID" 3000
  [ "$EXIT_STATUS" = 0 ] || check fail "after the stall the program closes with status 0 (got $EXIT_STATUS)"
  land
}

fault_getdc_fails() {
  echo "== 4. GetDC failing for 10 s"
  # The switch is only in the fault demonstration's build of the program.
  if ! ninja -C "$BUILD_DIR" kelvaro-fault-demo > "$HARNESS_TMP/ninja.log" 2>&1; then
    tail -n 40 "$HARNESS_TMP/ninja.log" >&2
    check fail "KELVARO_FAIL_GETDC_MS: the fault demonstration did not build"
    return
  fi
  local shipped=$KELVARO
  KELVARO="$BUILD_DIR/fault-demo/kelvaro"
  launch env KELVARO_FAIL_GETDC_MS=10000
  local launched=$?
  KELVARO=$shipped
  if [ "$launched" -ne 0 ]; then
    check fail "KELVARO_FAIL_GETDC_MS: the program did not start"
    land
    return
  fi
  local started ids count id box gone changes most=0 boxes=()
  started=$(now_ms)
  # Through the failing ticks: never more than one report, and always the same one.
  while [ $(($(now_ms) - started)) -lt 10500 ]; do
    ids=$(xdotool search --onlyvisible --pid "$APP_PID" 2> /dev/null | grep -vx "$WINDOW")
    count=$(grep -c . <<< "$ids")
    [ "$count" -gt "$most" ] && most=$count
    for id in $ids; do
      [[ " ${boxes[*]} " == *" $id "* ]] || boxes+=("$id")
    done
    sleep 0.25
  done
  echo "  report windows seen: ${#boxes[@]} (${boxes[*]:-none}), at most $most at once"
  if [ "${#boxes[@]}" -eq 1 ] && [ "$most" -eq 1 ]; then
    check pass "one failure report while GetDC fails, only one"
  else
    check fail "one failure report while GetDC fails, only one"
    describe_windows .
  fi
  if [ "${#boxes[@]}" -ge 1 ]; then
    box=${boxes[0]}
    # Real key input (XTEST) to the focused box, as a user's Enter.
    xdotool windowfocus --sync "$box" key Return 2> /dev/null
    gone=no
    for _ in $(seq 40); do
      if ! xdotool search --onlyvisible --pid "$APP_PID" 2> /dev/null | grep -qx "$box"; then
        gone=yes
        break
      fi
      sleep 0.05
    done
    watch_client "$WINDOW" 1600 "$HARNESS_TMP/watch-getdc"
    changes=$(awk '/^changes/ { print $2 }' "$HARNESS_TMP/watch-getdc")
    if [ "$gone" = yes ] && [ "${changes:-0}" -ge 2 ]; then
      check pass "Enter dismisses the report and the blink goes on ($changes changes in 1.6 s)"
    else
      check fail "Enter dismisses the report (gone: $gone) and the blink goes on (${changes:-0} changes in 1.6 s)"
    fi
  fi
  "$TOOLS/x11_close_window" "$WINDOW"
  wait_exit_ms "$APP_PID" 3000
  if [ "$EXIT_STATUS" = 0 ]; then
    check pass "after the failures the program closes with status 0"
  else
    check fail "after the failures the program closes with status 0 (got $EXIT_STATUS)"
  fi
  land
}

# Passes when the client area changed at least twice in 1.6 s.
expect_blinking() {
  local watch="$HARNESS_TMP/watch-wm" changes
  watch_client "$WINDOW" 1600 "$watch"
  changes=$(awk '/^changes/ { print $2 }' "$watch")
  if [ "${changes:-0}" -ge 2 ] && running "$APP_PID"; then
    check pass "$1: still blinking ($changes changes in 1.6 s)"
  else
    check fail "$1: still blinking (${changes:-0} changes in 1.6 s)"
    sed 's/^/    /' "$watch"
    describe_windows '^Kelvaro$'
  fi
}

fault_window_manager() {
  echo "== 5. the window manager replaced, then killed"
  if ! start_xvfb openbox; then
    check fail "the window manager: Xvfb or openbox did not start"
    land
    return
  fi
  local first_wm=$WM_PID
  start_kelvaro "$HARNESS_TMP/stderr"
  if ! WINDOW=$(wait_for_window '^Kelvaro$' 10); then
    check fail "under openbox: the window appears within 10 s"
    describe_windows '^Kelvaro$'
    land
    return
  fi
  expect_blinking "under openbox"
  start_openbox --replace
  wait_exit_ms "$first_wm" 5000
  expect_blinking "openbox --replace"
  kill -KILL "$WM_PID"
  wait "$WM_PID" 2> /dev/null
  WM_PID=""
  sleep 0.5
  expect_blinking "the window manager killed"
  "$TOOLS/x11_close_window" "$WINDOW"
  wait_exit_ms "$APP_PID" 3000
  if [ "$EXIT_STATUS" = 0 ]; then
    check pass "without a window manager it still closes with status 0"
  else
    check fail "without a window manager it still closes with status 0 (got $EXIT_STATUS)"
  fi
  land
}

fault_window_destroyed() {
  echo "== 6. the window destroyed by another client"
  if launch; then
    sleep 1
    local fault
    fault=$(now_ms)
    xdotool windowclose "$WINDOW" > /dev/null 2>&1
    expect_one_line_exit "xdotool windowclose" "$fault" "destroyed by another program"
  else
    check fail "xdotool windowclose: the program did not start"
  fi
  land
}

wanted 1 && fault_window_killed
wanted 2 && fault_server_killed
wanted 3 && fault_stalled
wanted 4 && fault_getdc_fails
wanted 5 && fault_window_manager
wanted 6 && fault_window_destroyed

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
