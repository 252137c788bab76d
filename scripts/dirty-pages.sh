#!/usr/bin/env bash
# Where the private dirty memory of Kelvaro and of the C++ floor (a trivial
# C++ program on XCB, bench/baseline/cpp_floor.cpp) lies: Private_Dirty
# after sync, KiB by mapping (each library's relocated and written pages,
# the heap, the stack, anonymous pages), both programs side by side, on a
# private Xvfb without a window manager. scripts/tick-counts.sh gives the
# totals; this says which pages make them.
#
#   scripts/dirty-pages.sh [--build-dir DIR]
#
#   --build-dir    the Release build to look at (default build-bench, as bench.sh makes it)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build-bench
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir="${2:?--build-dir needs a value}"; shift ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "dirty-pages.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done

scripts/deps.sh test || exit 2
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARO_BENCH=ON > /dev/null
cmake --build "$build_dir" --target kelvaro cpp_floor kelvaro-xsession > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs on the program's display: "NAME KIB" for each mapping with dirty
# pages (a library by its file name, the program as "program"), and "total KIB".
cat > "$work/one.sh" <<'ONE'
program=$1
"$program" & pid=$!
sleep 1.5
sync
awk -v self="$program" '
  /^[0-9a-f]+-[0-9a-f]+ / { name = $6; if (name == "") name = "[anonymous]"; else if (name == self) name = "program"; else sub(".*/", "", name) }
  /^Private_Dirty:/ && $2 > 0 { kib[name] += $2 }
  END { for (n in kib) print n, kib[n] }' /proc/$pid/smaps
awk '/^Private_Dirty/ {print "total", $2}' /proc/$pid/smaps_rollup
kill $pid; wait $pid 2> /dev/null
exit 0
ONE

xsession="$build_dir/tests/xsupport/kelvaro-xsession"
"$xsession" --wm none -- bash "$work/one.sh" "$PWD/$build_dir/kelvaro" | sort > "$work/kelvaro"
"$xsession" --wm none -- bash "$work/one.sh" "$PWD/$build_dir/bench/cpp_floor" | sort > "$work/floor"

printf '%-32s %8s %10s\n' "mapping" "kelvaro" "C++ floor"
join -a 1 -a 2 -e - -o 0,1.2,2.2 "$work/kelvaro" "$work/floor" |
  awk '$1 != "total" {printf "%-32s %8s %10s\n", $1, $2, $3} $1 == "total" {t = $0}
       END {split(t, a, " "); printf "%-32s %8s %10s   (KiB)\n", "total", a[2], a[3]}'
