#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for SECONDS (default 60) on
# its corpus: the seeds in fuzz/corpus/<target>/, read-only, plus what the
# fuzzer finds, kept in the build directory. Prints executions, time and
# coverage per target, and for a crash, leak, hang or out-of-memory the
# input that caused it, ready to become a regression test: copy it into
# fuzz/regressions/<target>/, where kelvaro_fuzz_regressions replays it.
#   scripts/fuzz.sh [SECONDS]     (FUZZ_BUILD_DIR=... to build elsewhere;
#                                  KELVARO_FUZZ_MAGNITUDE=N, see fuzz_messages.cpp)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
RUN_SECONDS=${1:-60}
TARGETS=(fuzz_messages fuzz_x11_events fuzz_desktop_scale)

"$ROOT/scripts/deps.sh" test || exit 1
log_dir="$BUILD_DIR/fuzz-runs"
mkdir -p "$log_dir"
if ! cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKELVARO_FUZZ=ON \
  -DKELVARO_SANITIZE=ON > "$log_dir/cmake.log" 2>&1; then
  cat "$log_dir/cmake.log"
  exit 1
fi

passed=0
failed=0
skipped=0
for target in "${TARGETS[@]}"; do
  echo "== $target"
  if ! ninja -C "$BUILD_DIR" "$target" > "$log_dir/$target-build.log" 2>&1; then
    # The X11 target needs the X11 backend to build; say why and go on.
    echo "SKIP: $target does not build:"
    grep -E "error|unknown target" "$log_dir/$target-build.log" | head -n 5 | sed 's/^/  /'
    skipped=$((skipped + 1))
    continue
  fi
  corpus="$BUILD_DIR/fuzz-corpus/$target"
  artifacts="$BUILD_DIR/fuzz-artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  log="$log_dir/$target.log"
  UBSAN_OPTIONS=print_stacktrace=1 timeout $((RUN_SECONDS + 120)) "$BUILD_DIR/fuzz/$target" \
    -max_total_time="$RUN_SECONDS" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts" "$corpus" "$ROOT/fuzz/corpus/$target" > "$log" 2>&1
  status=$?

  stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }
  execs=$(stat number_of_executed_units)
  rate=$(stat average_exec_per_sec)
  rss=$(stat peak_rss_mb)
  coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9a-zA-Z]+' "$log" | tail -n 1)
  elapsed=$(sed -nE 's/^Done [0-9]+ runs in ([0-9]+) second.*/\1 s/p' "$log" | tail -n 1)
  echo "  ${execs:-?} runs, ${rate:-?}/s, peak RSS ${rss:-?} MB, ${coverage:-no coverage line}, corpus $(find "$corpus" -type f | wc -l) files"
  artifact=$(grep -oE "Test unit written to [^ ]+" "$log" | tail -n 1 | sed 's/Test unit written to //')
  if [ "$status" -eq 0 ] && [ -z "$artifact" ]; then
    echo "PASS: $target ran ${elapsed:-$RUN_SECONDS s} without a crash, leak, hang or sanitizer report"
    passed=$((passed + 1))
  else
    echo "FAIL: $target (status $status)"
    grep -m 3 -E "ERROR: |runtime error|^fuzz_[a-z0-9_]+: [a-z]|SUMMARY" "$log" | sed 's/^/  /'
    grep -m 12 -E "^ +#[0-9]+ .* in " "$log" | grep -v -E "libFuzzer|fuzzer::|libc|_start" | sed 's/^/  /'
    if [ -n "$artifact" ]; then
      echo "  input: $artifact"
      echo "  replay: $BUILD_DIR/fuzz/$target $artifact"
      echo "  keep as a regression: cp $artifact $ROOT/fuzz/regressions/$target/<what-it-shows>"
    fi
    echo "  full log: $log"
    failed=$((failed + 1))
  fi
done

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
