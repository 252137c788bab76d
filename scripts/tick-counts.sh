#!/usr/bin/env bash
# Counts what start-up and a tick cost Kelvaro, the bare-XCB baseline and the
# same window as a trivial C++ program (the floor any C++ program on XCB
# stands on), in numbers the machine's load does not change, where
# scripts/bench.sh times them: round trips and X requests before the window
# is mapped (from an strace of start-up, bench/startup_counts.py), system
# calls per tick (strace -c), instructions per tick in user space, libraries
# included (callgrind), and private dirty memory after sync. Each program
# runs on a private Xvfb; the tick counts start once it is past start-up and
# cover the given number of seconds of ticks.
#
#   scripts/tick-counts.sh [--seconds S] [--build-dir DIR]
#
#   --seconds S    how long each count follows the ticks (default 20: 40 ticks)
#   --build-dir    the Release build to count (default build-bench, as bench.sh makes it)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
build_dir=build-bench
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="${2:?--seconds needs a value}"; shift ;;
    --build-dir) build_dir="${2:?--build-dir needs a value}"; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "tick-counts.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done
case "$seconds" in
  ''|*[!0-9]*|0*) echo "tick-counts.sh: --seconds takes a whole number from 1" >&2; exit 2 ;;
esac

scripts/deps.sh test || exit 2
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARO_BENCH=ON > /dev/null
cmake --build "$build_dir" --target kelvaro xcb_blink cpp_floor kelvaro-xsession > /dev/null
xsession="$build_dir/tests/xsupport/kelvaro-xsession"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What runs on each program's display: prints "startup ROUND_TRIPS
# REQUESTS ATOMS", "dirty KiB", "syscalls CALLS TICKS" and "instructions
# TOTAL TICKS". The ticks are the writev calls, since XCB writes once a tick
# in every program.
cat > "$work/count-one.sh" <<'ONE'
program=$1 seconds=$2 work=$3 here=$4
timeout 3 strace -f -xx -s 2000000 -e trace=connect,writev,sendmsg,read,recvmsg,recvfrom \
  -o "$work/startup" "$program" > /dev/null 2>&1
python3 "$here/bench/startup_counts.py" "$work/startup"
"$program" & pid=$!
sleep 1.5
sync
awk '/^Private_Dirty/ {print "dirty", $2}' /proc/$pid/smaps_rollup
timeout "$seconds" strace -f -c -o "$work/strace" -p $pid 2> /dev/null
kill $pid; wait $pid 2> /dev/null
# restart_syscall is the wait strace interrupted to attach.
awk '/^ *[0-9]/ && $NF != "total" && $NF != "restart_syscall" {calls += $4}
     $NF == "writev" {ticks = $4}
     END {print "syscalls", calls + 0, ticks + 0}' "$work/strace"

valgrind --tool=callgrind --instr-atstart=no --compress-strings=no --compress-pos=no \
  --callgrind-out-file="$work/callgrind" "$program" 2> /dev/null & pid=$!
sleep 4
callgrind_control -i on $pid > /dev/null 2>&1
sleep "$seconds"
callgrind_control -d $pid > /dev/null 2>&1
kill $pid; wait $pid 2> /dev/null
awk '/^totals:/ {total = $2}
     /^calls=/ && writev {split($0, a, "[= ]"); ticks += a[2]}
     {writev = ($0 == "cfn=writev")}
     END {print "instructions", total + 0, ticks + 0}' "$work/callgrind".1
ONE

count() {
  "$xsession" --wm none -- bash "$work/count-one.sh" "$1" "$seconds" "$work" "$PWD"
}

report() {
  local name=$1 program=$2
  local syscalls calls ticks total iticks dirty trips requests atoms
  while read -r what a b c; do
    case "$what" in
      startup) trips=$a; requests=$b; atoms=$c ;;
      dirty) dirty=$a ;;
      syscalls) calls=$a; ticks=$b ;;
      instructions) total=$a; iticks=$b ;;
    esac
  done < <(count "$program")
  if [ -z "${ticks:-}" ] || [ -z "${iticks:-}" ] || [ "$ticks" = 0 ] || [ "$iticks" = 0 ]; then
    echo "tick-counts.sh: could not count $name's ticks" >&2
    exit 2
  fi
  printf '%-9s | %11s | %15s | %5.1f (%s calls in %s ticks) | %8d (%s in %s ticks) | %s KiB\n' "$name" \
    "${trips:-?}" "${requests:-?} (${atoms:-?} atoms)" \
    "$(awk -v c="$calls" -v t="$ticks" 'BEGIN {print c / t}')" "$calls" "$ticks" "$((total / iticks))" "$total" "$iticks" "$dirty"
}

echo "program   | round trips | requests        | system calls per tick | instructions per tick | private dirty"
echo "          | before the map (MapWindow not counted)"
report kelvaro "$build_dir/kelvaro"
report baseline "$build_dir/bench/xcb_blink"
report "C++ floor" "$build_dir/bench/cpp_floor"
