# shellcheck shell=bash
# Shell helpers for the scripts that run the real kelvaro binary on a
# private X server (scripts/soak-x11.sh, valgrind.sh, faults.sh). Sourced,
# not run. Every wait here has a timeout; everything started is stopped by
# its process id when the script exits.
#
# The caller sets ROOT (the repository) and BUILD_DIR before sourcing.

# shellcheck source=tests/xsupport/xsession.sh
source "$ROOT/tests/xsupport/xsession.sh"

HARNESS_PIDS=()
HARNESS_TMP=$(mktemp -d)

harness_cleanup() {
  local pid
  for pid in "${HARNESS_PIDS[@]}"; do
    kill -KILL "$pid" 2>/dev/null
  done
  for pid in "${HARNESS_PIDS[@]}"; do
    wait "$pid" 2>/dev/null
  done
  rm -rf "$HARNESS_TMP"
}
trap harness_cleanup EXIT

# Remembers a process to stop at exit.
harness_track() {
  HARNESS_PIDS+=("$1")
}

# Builds the kelvaro binary and the small XCB tools in BUILD_DIR.
harness_build() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja > "$HARNESS_TMP/cmake.log" 2>&1 || {
    cat "$HARNESS_TMP/cmake.log" >&2
    return 1
  }
  ninja -C "$BUILD_DIR" kelvaro kelvaro-xsession > "$HARNESS_TMP/ninja.log" 2>&1 || {
    tail -n 40 "$HARNESS_TMP/ninja.log" >&2
    return 1
  }
  KELVARO="$BUILD_DIR/kelvaro"
  XSESSION="$BUILD_DIR/tests/xsupport/kelvaro-xsession"
  TOOLS="$BUILD_DIR/x11-tools"
  mkdir -p "$TOOLS"
  local tool
  for tool in x11_watch_client x11_close_window x11_wait_for_manager; do
    if [ ! -x "$TOOLS/$tool" ] || [ "$ROOT/tests/soak/$tool.c" -nt "$TOOLS/$tool" ]; then
      # shellcheck disable=SC2046  # the flags are words
      cc -O2 -Wall -Wextra -o "$TOOLS/$tool" "$ROOT/tests/soak/$tool.c" $(pkg-config --cflags --libs xcb) ||
        return 1
    fi
  done
}

# Milliseconds since the epoch, as x11_watch_client prints them.
now_ms() {
  date +%s%3N
}

# Starts a private X server, 1024x768, with the window manager named $1
# (default none), and exports DISPLAY. Sets XVFB_PID (the server, for a
# check that kills it), WM_PID and SESSION_PID (what stop_xvfb ends).
start_xvfb() {
  xsession_start "$XSESSION" "$HARNESS_TMP" --size 1024x768 --wm "${1:-none}" || return 1
  SESSION_PID=$XSESSION_PID
  XVFB_PID=$XSERVER_PID
  harness_track "$SESSION_PID"
}

stop_xvfb() {
  kill -TERM "$SESSION_PID" 2>/dev/null
  wait "$SESSION_PID" 2>/dev/null
}

# Starts openbox on DISPLAY (arguments go to openbox, such as --replace)
# and waits until it manages new windows. Sets WM_PID.
start_openbox() {
  openbox "$@" > "$HARNESS_TMP/openbox.log" 2>&1 &
  WM_PID=$!
  harness_track "$WM_PID"
  "$TOOLS/x11_wait_for_manager" 5000 && return 0
  echo "openbox did not start managing windows" >&2
  return 1
}

# Starts kelvaro on DISPLAY with its standard error in $1; extra arguments
# go before the binary (valgrind, env ...). Sets APP_PID.
start_kelvaro() {
  local errors=$1
  shift
  "$@" "$KELVARO" 2> "$errors" > /dev/null &
  APP_PID=$!
  harness_track "$APP_PID"
}

# Prints the id of the first window named $1 once it is mapped, within $2 s.
wait_for_window() {
  local name=$1 seconds=${2:-10} id
  local deadline=$(($(now_ms) + seconds * 1000))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# How many mapped windows carry the given process id.
count_windows_of() {
  xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l
}

# True while process $1 runs (a process that has exited but is not yet
# reaped counts as ended).
running() {
  local state
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# Waits up to $2 ms for process $1 to end. Sets EXIT_STATUS to its exit
# status (127 for a process that is not a child of this shell, such as the
# session's window manager), or to "timeout" when it is still running.
# shellcheck disable=SC2034  # EXIT_STATUS is for the caller
wait_exit_ms() {
  local pid=$1 ms=$2
  local deadline=$(($(now_ms) + ms))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    if ! running "$pid"; then
      wait "$pid" 2>/dev/null
      EXIT_STATUS=$?
      return 0
    fi
    sleep 0.01
  done
  EXIT_STATUS=timeout
}

# The resident set of process $1 in KiB (0 when it is gone).
rss_kib() {
  awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0
}

# Watches the client area of window $1 for $2 ms and writes the changes to $3.
# The main window is 75 x 75; its client area is 63 x 44 at (6, 25).
watch_client() {
  "$TOOLS/x11_watch_client" "$1" "$2" 6 25 63 44 > "$3"
}

# The checks a script makes: each prints PASS or FAIL; `finish` prints the
# closing count and fails when any check did.
passed=0
failed=0
check() {
  if [ "$1" = pass ]; then
    echo "PASS: $2"
    passed=$((passed + 1))
  else
    echo "FAIL: $2"
    failed=$((failed + 1))
  fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
