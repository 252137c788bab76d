#!/usr/bin/env bash
# Rebuilds kelvaro-snapshot and redraws the README's pictures with it:
#   docs/images/kelvaro.png  the window at 750 ms, when it shows the greeting, 4x
#   docs/images/blink.gif    one blink cycle, looping, 4x
#   docs/images/scale1.png, docs/images/scale150.png, docs/images/scale2.png
#                            the window on its patch of desktop at 750 ms, on an
#                            ordinary desktop, on one scaled by 1.5 and on one
#                            scaled by 2, pixel for pixel
#   docs/images/high-contrast.png
#                            the window at 750 ms on a high-contrast desktop, 4x
#   docs/images/menu-de.png  the window menu open, in German, 2x
#
#   scripts/make-pictures.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build-pictures, configured without the X11 backend
# and the tests, since the pictures need neither. A directory that is
# already configured is built as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-pictures}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DKELVARO_X11=OFF -DKELVARO_TESTS=OFF >/dev/null
fi
cmake --build "$build_dir" --target kelvaro-snapshot
tool=$build_dir/tools/snapshot/kelvaro-snapshot

mkdir -p docs/images
"$tool" --at 750 --scale 4 --out docs/images/kelvaro.png
"$tool" --cycle --scale 4 --out docs/images/blink.gif
"$tool" --at 750 --desktop --out docs/images/scale1.png
"$tool" --at 750 --desktop --dpi-scale 1.5 --out docs/images/scale150.png
"$tool" --at 750 --desktop --dpi-scale 2 --out docs/images/scale2.png
"$tool" --at 750 --scale 4 --high-contrast black --out docs/images/high-contrast.png
"$tool" --at 750 --window-menu --language de --scale 2 --out docs/images/menu-de.png
echo "wrote docs/images/kelvaro.png, blink.gif, scale1.png, scale150.png, scale2.png, high-contrast.png and menu-de.png"
