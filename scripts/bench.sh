#!/usr/bin/env bash
# Builds Kelvaro and its benchmarks (Release), runs the microbenchmarks of
# the tick's hot path, then runs kelvaro and the bare-XCB baseline side by
# side, interleaved in one invocation of the harness, each on a private
# Xvfb, and prints one table: metric | kelvaro | baseline | ratio | target | met?
#
#   scripts/bench.sh [--long | --seconds S] [--runs N] [--start-runs N] [--parallel]
#                    [--build-dir DIR] [--static] [--no-micro] [--hidpi]
#
#   --long         1000 ticks (500 s) per run instead of 60 s; one run each unless --runs says more
#   --seconds S    ticks followed per run, in seconds (default 60)
#   --runs N       full runs per program; the table shows medians (default 3)
#   --parallel     run kelvaro's and the baseline's full runs at the same time
#   --build-dir    where to build (default build-bench in the repository)
#   --static       measure kelvaro built with KELVARO_STATIC_RUNTIME=ON (default: as shipped,
#                  with the shared runtime; build-bench-static unless --build-dir says)
#   --no-micro     skip the microbenchmarks
#   --hidpi        then run kelvaro on desktops scaled by 1.5, 2 and 3 (Xft.dpi 144, 192, 288),
#                  each beside kelvaro at scale 1; the ratio column is scaled / unscaled
#
# The exit status is 0 when kelvaro met every target, 1 when it missed one,
# 2 when something could not be built or run.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=
static=OFF
micro=1
hidpi=0
harness_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --long|--parallel) harness_args+=("$1") ;;
    --seconds|--runs|--start-runs) harness_args+=("$1" "${2:?$1 needs a value}"); shift ;;
    --build-dir) build_dir="${2:?--build-dir needs a value}"; shift ;;
    --static) static=ON ;;
    --no-micro) micro=0 ;;
    --hidpi) hidpi=1 ;;
    -h|--help) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done

if [ -z "$build_dir" ]; then
  build_dir=build-bench
  [ "$static" = ON ] && build_dir=build-bench-static
fi
scripts/deps.sh test || exit 2
for tool in cmake ninja Xvfb pkg-config; do
  if ! command -v "$tool" > /dev/null; then
    echo "bench.sh: $tool is missing; scripts/deps.sh test installs what the benchmarks need" >&2
    exit 2
  fi
done
if ! pkg-config --exists xcb-damage; then
  echo "bench.sh: xcb-damage is missing (apt-get install libxcb-damage0-dev)" >&2
  exit 2
fi

echo "== building (Release, KELVARO_STATIC_RUNTIME=$static) in $build_dir"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARO_BENCH=ON \
  -DKELVARO_STATIC_RUNTIME="$static" > /dev/null
cmake --build "$build_dir" --target xcb_blink kelvaro-bench-harness
[ "$micro" = 1 ] && cmake --build "$build_dir" --target kelvaro-microbench
programs=("kelvaro=$build_dir/kelvaro" "baseline=$build_dir/bench/xcb_blink")
if ! cmake --build "$build_dir" --target kelvaro; then
  echo "bench.sh: kelvaro does not build; measuring the baseline alone" >&2
  programs=("baseline=$build_dir/bench/xcb_blink")
fi

if [ "$micro" = 1 ]; then
  echo
  echo "== microbenchmarks (headless backend)"
  "$build_dir/bench/kelvaro-microbench" --benchmark_counters_tabular=true
fi

echo
echo "== kelvaro against the bare-XCB baseline, each on a private Xvfb"
status=0
"$build_dir/bench/kelvaro-bench-harness" "${harness_args[@]}" "${programs[@]}" || status=$?
if [ ${#programs[@]} -eq 1 ] && [ "$status" -ne 2 ]; then
  status=2
fi
if [ "$hidpi" = 1 ] && [ ${#programs[@]} -eq 2 ]; then
  # The targets in these tables are the baseline's; what counts here is the
  # CPU per tick, scaled against unscaled.
  for scale in 1.5 2 3; do
    echo
    echo "== kelvaro at scale $scale against kelvaro at scale 1, each on a private Xvfb"
    "$build_dir/bench/kelvaro-bench-harness" "${harness_args[@]}" --scales "$scale,1" \
      "kelvaro-x$scale=$build_dir/kelvaro" "kelvaro-x1=$build_dir/kelvaro" || [ $? -eq 1 ] || status=2
  done
fi
exit "$status"
