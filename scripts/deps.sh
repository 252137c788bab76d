#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages Kelvaro needs that are missing.
#   scripts/deps.sh run    what building and running the program needs
#   scripts/deps.sh test   that, and what the tests, benchmarks and packaging need
set -euo pipefail

build=(cmake ninja-build g++ pkg-config libxcb1-dev libxcb-icccm4-dev libxcb-ewmh-dev libxcb-shm0-dev
       libxcb-keysyms1-dev libxcb-xtest0-dev libxcb-image0-dev libxcb-util-dev libpng-dev)
testing=(libgtest-dev libbenchmark-dev xvfb xauth openbox x11-utils xdotool valgrind clang
         libclang-rt-14-dev desktop-file-utils dpkg-dev file libxcb-damage0-dev)

wanted=("${build[@]}")
if [ "${1:-run}" = test ]; then
  wanted+=("${testing[@]}")
fi

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
