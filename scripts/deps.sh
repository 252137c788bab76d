#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages Kelvaro needs that are missing.
#   scripts/deps.sh run       building the program and running it (scripts/run.sh, cmake --install, cpack)
#   scripts/deps.sh package   that, and checking the install tree and the package (scripts/check-package.sh)
#   scripts/deps.sh test      all of that, and what the tests, benchmarks and fuzzers need
set -euo pipefail

# One package a line, so that additions merge cleanly.
build=(
  cmake
  ninja-build
  g++
  pkg-config
  libxcb1-dev
  libxcb-icccm4-dev
  libxcb-ewmh-dev
  libxcb-shm0-dev
  libxcb-sync-dev
  libxcb-cursor-dev
  libxcb-randr0-dev
  libxcb-xinerama0-dev
  libpng-dev
  libgif-dev
  # The session client's headers; libSM and libICE themselves are loaded
  # at run time, only under a session manager.
  libsm-dev
  libice-dev
  # The accessibility bridge's bus library: its headers at build time; the
  # library itself (libsystemd0) is loaded only where a bus exists.
  libsystemd-dev
  # msgfmt, which compiles the message catalogs.
  gettext
)
package=(
  desktop-file-utils
  appstream
  lintian
  devscripts
  dpkg-dev
  file
  groff-base
)
testing=(
  libgtest-dev
  libbenchmark-dev
  libxcb-xtest0-dev
  libxcb-keysyms1-dev
  libxcb-damage0-dev
  libxcb-xfixes0-dev
  # Cursor themes the pointer-shape tests load: one with the freedesktop
  # names, one with only the older ones; and a settings daemon.
  adwaita-icon-theme
  dmz-cursor-theme
  xsettingsd
  # The locale sources a test compiles a German locale from (localedef).
  locales
  xvfb
  xauth
  openbox
  # The window managers the end-to-end tests and the desktop matrix run
  # the program under, and the session bus and settings the GNOME-family
  # ones need.
  fluxbox
  icewm
  twm
  i3-wm
  xfwm4
  kwin-x11
  metacity
  marco
  mate-settings-daemon-common
  mutter
  # The Wayland sessions: compositors that run X programs through Xwayland.
  xwayland
  weston
  sway
  kwin-wayland
  dbus-daemon
  # Desktops' own session managers, for logging out of a real session.
  xfce4-session
  gnome-session-bin
  x11-utils
  x11-xserver-utils
  xdotool
  imagemagick
  valgrind
  strace
  python3
  clang
  # The accessibility stack the accessibility tests run the program on,
  # and the screen reader that speaks it.
  at-spi2-core
  dbus
  python3-pyatspi
  orca
  bsdutils
  libclang-rt-14-dev
)

case "${1:-run}" in
  run) wanted=("${build[@]}") ;;
  package) wanted=("${build[@]}" "${package[@]}") ;;
  test) wanted=("${build[@]}" "${package[@]}" "${testing[@]}") ;;
  *) echo "usage: $0 [run|package|test]" >&2; exit 2 ;;
esac

missing=()
for name in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$name")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
