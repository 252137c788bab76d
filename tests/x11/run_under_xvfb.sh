#!/bin/sh
# Runs an X11 test binary under a private Xvfb, with openbox as the window
# manager when asked. Usage: run_under_xvfb.sh [--with-wm] BINARY [ARGS...]
# The display is the first free one of $KELVARO_X11_TEST_DISPLAYS.
set -u

with_wm=0
if [ "${1:-}" = "--with-wm" ]; then
    with_wm=1
    shift
fi
if [ $# -lt 1 ]; then
    echo "usage: $0 [--with-wm] BINARY [ARGS...]" >&2
    exit 2
fi

displays=${KELVARO_X11_TEST_DISPLAYS:-"41 42 43 44 45 46 47 48 49"}
ready=$(mktemp)
xvfb_pid=
wm_pid=

cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -f "$ready"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb writes the display number to the -displayfd descriptor once it
# accepts connections; a server that exits early lost the display to
# someone else, so the next one is tried.
display=
for n in $displays; do
    if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
        continue
    fi
    : >"$ready"
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset -displayfd 3 3>"$ready" 2>/dev/null &
    xvfb_pid=$!
    tries=0
    while [ ! -s "$ready" ] && kill -0 "$xvfb_pid" 2>/dev/null && [ $tries -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    if [ -s "$ready" ]; then
        display=":$n"
        break
    fi
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
done
if [ -z "$display" ]; then
    echo "run_under_xvfb: no free display among: $displays" >&2
    exit 2
fi
export DISPLAY="$display"

if [ $with_wm -eq 1 ]; then
    openbox --sm-disable >/dev/null 2>&1 &
    wm_pid=$!
    tries=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        tries=$((tries + 1))
        if [ $tries -ge 100 ] || ! kill -0 "$wm_pid" 2>/dev/null; then
            echo "run_under_xvfb: openbox did not start on $DISPLAY" >&2
            exit 2
        fi
        sleep 0.1
    done
fi

"$@"
status=$?
exit $status
