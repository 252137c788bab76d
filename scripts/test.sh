#!/usr/bin/env bash
# Builds Kelvaro and runs every test: the unit, X11 and end-to-end tests
# (each starts its own Xvfb, with a window manager where it needs one; the
# end-to-end cases run under every desktop of the matrix, as many at once as
# there are cores), the unit, X11 and end-to-end tests again built with
# AddressSanitizer and UndefinedBehaviorSanitizer, and the install and
# package checks (lintian, appstreamcli,
# desktop-file-validate, hardening-check). Compiler warnings are errors.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test || exit 1

jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
passed=0
failed=0
stages_failed=()

# Runs ctest and adds its counts to the totals.
run_ctest() {
  local name=$1
  shift
  echo "== $name"
  ctest "$@" --output-on-failure -j "$jobs" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    local total failures
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    failures=$(sed -E 's/.*tests passed, ([0-9]+) tests failed.*/\1/' <<<"$line")
    passed=$((passed + total - failures))
    failed=$((failed + failures))
  fi
  [ "$status" -eq 0 ] || stages_failed+=("$name")
}

build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" > /dev/null && cmake --build "$dir" -j "$jobs"
}

if build build -DKELVARO_TESTS=ON -DKELVARO_WERROR=ON; then
  run_ctest "tests" --test-dir build
else
  stages_failed+=("build")
fi

# The same with AddressSanitizer and UndefinedBehaviorSanitizer: the unit and session
# tests, the X11 backend's and the end-to-end ones on the bare server and
# openbox (the other desktops of the matrix add time, not other code paths
# of the program's own memory handling).
other_desktops='/(fluxbox|icewm|twm|i3_tiled|i3_floating|xfwm4|metacity|marco|mutter|kwin|weston|sway)'
if build build-sanitize -DKELVARO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DKELVARO_WERROR=ON \
    "-DKELVARO_SKIP_PARTS=bench;fuzz;packaging;tools/snapshot"; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_ctest "unit, X11, session and end-to-end tests with sanitizers" --test-dir build-sanitize -L 'unit|x11|e2e|session' \
    -E "$other_desktops"
else
  stages_failed+=("sanitizer build")
fi

if [ -x scripts/check-package.sh ] && [ -x build/kelvaro ]; then
  echo "== install and package"
  install_flag=()
  [ "$(id -u)" -eq 0 ] && install_flag=(--install)
  if scripts/check-package.sh build "${install_flag[@]}" 2>&1 | tee "$log"; then
    :
  else
    stages_failed+=("package")
  fi
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    passed=$((passed + $(cut -d' ' -f1 <<<"$line")))
    failed=$((failed + $(cut -d' ' -f3 <<<"$line")))
  fi
fi

if [ ${#stages_failed[@]} -gt 0 ]; then
  echo "failed: ${stages_failed[*]}"
  [ "$failed" -eq 0 ] && failed=${#stages_failed[@]}
fi
echo "$passed passed, $failed failed"
[ ${#stages_failed[@]} -eq 0 ]
