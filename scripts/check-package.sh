#!/usr/bin/env bash
# Checks what a Kelvaro build installs and packages.
#
#   scripts/check-package.sh BUILD_DIR [--install]
#
# Brings BUILD_DIR up to date first (configuring it, without the tests, when
# it is new), so it works after any other command. Installs the build into a
# temporary DESTDIR and checks the tree (the program, the desktop entry and
# AppStream metainfo with their validators, the icons, the manual page, the
# copyright and changelog), then builds the Debian package with
# `cpack -G DEB` in BUILD_DIR and checks its control data, its contents, its
# hardening and what lintian says of it: any error or warning fails, the
# informational and pedantic tags are shown. With --install (as root) it also installs the package
# with dpkg, starts the installed program from its desktop entry under a
# private Xvfb with openbox, closes its window as a user would (Alt+F4),
# expects exit status 0, removes the package and checks its files are gone.
# A kelvaro package installed before is removed at the end.
#
# Prints PASS or FAIL for each check and "N passed, M failed" last; exits 1
# when any check failed, 2 on a usage error.
set -uo pipefail

usage() {
    echo "usage: $0 BUILD_DIR [--install]" >&2
    exit 2
}

build_dir=
install_package=0
for arg in "$@"; do
    case $arg in
        --install) install_package=1 ;;
        -h | --help) usage ;;
        -*) echo "check-package: unknown option $arg" >&2; usage ;;
        *)
            [ -z "$build_dir" ] || usage
            build_dir=$arg
            ;;
    esac
done
[ -n "$build_dir" ] || usage
source_dir=$(cd "$(dirname "$0")/.." && pwd)
"$source_dir/scripts/deps.sh" package || exit 2
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    echo "check-package: configuring $build_dir (cmake -S $source_dir -B $build_dir -G Ninja -DKELVARO_TESTS=OFF)"
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DKELVARO_TESTS=OFF >/dev/null || exit 2
fi
# Everything that is installed is built by the default targets.
if ! cmake --build "$build_dir" >"${TMPDIR:-/tmp}/check-package-build.$$" 2>&1; then
    tail -n 30 "${TMPDIR:-/tmp}/check-package-build.$$" >&2
    rm -f "${TMPDIR:-/tmp}/check-package-build.$$"
    echo "check-package: $build_dir does not build" >&2
    exit 2
fi
rm -f "${TMPDIR:-/tmp}/check-package-build.$$"
build_dir=$(cd "$build_dir" && pwd)

passed=0
failed=0
work=$(mktemp -d)
log=$work/log
xvfb_pid=
wm_pid=
program_pid=
package_installed=0

cleanup() {
    for pid in $program_pid $wm_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    if [ $package_installed -eq 1 ]; then
        dpkg -r kelvaro >/dev/null 2>&1
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

pass() {
    echo "PASS: $1"
    passed=$((passed + 1))
}

# fail WHAT [DETAILS...]: the details are printed indented below.
fail() {
    echo "FAIL: $1"
    shift
    for line in "$@"; do
        printf '%s\n' "$line" | sed 's/^/    /'
    done
    failed=$((failed + 1))
}

# check WHAT COMMAND...: passes when the command succeeds; shows its output
# when it does not.
check() {
    local what=$1
    shift
    if "$@" >"$log" 2>&1; then
        pass "$what"
    else
        fail "$what" "$(cat "$log")"
    fi
}

finish() {
    echo "$passed passed, $failed failed"
    [ $failed -eq 0 ] && exit 0
    exit 1
}

# The value of KEY in the [Desktop Entry] group of a desktop file.
desktop_value() {
    awk -v key="$1" -F= '
        /^\[/ { group = $0; next }
        group == "[Desktop Entry]" && $1 == key { sub(/^[^=]*=/, ""); print; exit }
    ' "$2"
}

# --- Tools -----------------------------------------------------------------
needed=(cmake cpack desktop-file-validate appstreamcli lintian hardening-check dpkg-parsechangelog file dpkg-deb gzip awk)
[ $install_package -eq 1 ] && needed+=(dpkg Xvfb openbox xdotool)
missing=()
for tool in "${needed[@]}"; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    fail "the tools the checks need are installed" "missing: ${missing[*]} (scripts/deps.sh package installs them; --install needs scripts/deps.sh test)"
    finish
fi
pass "the tools the checks need are installed"

cached() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
version=$(cached CMAKE_PROJECT_VERSION)
maintainer=$(cached KELVARO_MAINTAINER)
app_id=org.kelvaro.kelvaro
icon_sizes=(16 24 32 48 64 128 256)
expected_files=(
    usr/bin/kelvaro
    "usr/share/applications/$app_id.desktop"
    "usr/share/metainfo/$app_id.metainfo.xml"
    usr/share/icons/hicolor/scalable/apps/kelvaro.svg
    usr/share/man/man1/kelvaro.1.gz
    usr/share/doc/kelvaro/copyright
    usr/share/doc/kelvaro/changelog.gz
)
for size in "${icon_sizes[@]}"; do
    expected_files+=("usr/share/icons/hicolor/${size}x${size}/apps/kelvaro.png")
done
# A message catalog for each translation in the tree: po/<domain>/<language>.po.
for po in "$source_dir"/po/*/*.po; do
    domain=$(basename "$(dirname "$po")")
    expected_files+=("usr/share/locale/$(basename "$po" .po)/LC_MESSAGES/$domain.mo")
done

# --- The install tree -------------------------------------------------------
root=$work/root
check "cmake --install into a DESTDIR" env DESTDIR="$root" cmake --install "$build_dir" --prefix /usr

unexpected=$(cd "$root" 2>/dev/null && find . -type f -o -type l | sed 's|^\./||' | sort |
    grep -vxF -f <(printf '%s\n' "${expected_files[@]}"))
absent=()
for f in "${expected_files[@]}"; do
    [ -e "$root/$f" ] || absent+=("$f")
done
if [ ${#absent[@]} -eq 0 ] && [ -z "$unexpected" ]; then
    pass "the install tree holds exactly the program, desktop entry, metainfo, icons, manual page, documents and catalogs"
else
    fail "the install tree holds exactly the program, desktop entry, metainfo, icons, manual page, documents and catalogs" \
        "${absent[@]/#/missing: }" "$(sed 's/^/unexpected: /' <<<"$unexpected")"
fi

if [ -x "$root/usr/bin/kelvaro" ] && file -b "$root/usr/bin/kelvaro" | grep -q '^ELF .* executable'; then
    pass "bin/kelvaro is an executable program"
else
    fail "bin/kelvaro is an executable program" \
        "$(file "$root/usr/bin/kelvaro" 2>&1) (is the build configured with -DKELVARO_X11=ON?)"
fi

desktop=$root/usr/share/applications/$app_id.desktop
if [ -f "$desktop" ]; then
    report=$(desktop-file-validate "$desktop" 2>&1)
    status=$?
    if [ $status -eq 0 ] && ! grep -qiE 'error|warning' <<<"$report"; then
        pass "the desktop entry passes desktop-file-validate"
    else
        fail "the desktop entry passes desktop-file-validate" "$report"
    fi
    wrong=()
    for pair in Type=Application Name=Kelvaro Exec=kelvaro Icon=kelvaro Terminal=false StartupWMClass=Kelvaro; do
        key=${pair%%=*}
        value=$(desktop_value "$key" "$desktop")
        [ "$value" = "${pair#*=}" ] || wrong+=("$key is \"$value\", not \"${pair#*=}\"")
    done
    grep -qE '(^|;)Utility(;|$)' <<<"$(desktop_value Categories "$desktop")" || wrong+=("Categories lacks Utility")
    if [ ${#wrong[@]} -eq 0 ]; then
        pass "the desktop entry names, starts and shows Kelvaro"
    else
        fail "the desktop entry names, starts and shows Kelvaro" "${wrong[@]}"
    fi
else
    fail "the desktop entry is installed" "no $desktop"
fi

# AppStream: valid with the pedantic checks (without the network, so the
# screenshot's address is checked for form only), naming this version and
# the desktop entry above.
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
report=$(appstreamcli validate --pedantic --no-net --no-color "$metainfo" 2>&1)
status=$?
if [ $status -eq 0 ] && ! grep -qE '^[EW]: ' <<<"$report"; then
    pass "the metainfo passes appstreamcli validate --pedantic ($(tail -n 1 <<<"$report"))"
else
    fail "the metainfo passes appstreamcli validate --pedantic" "$report"
fi
wrong=()
grep -q "<id>$app_id</id>" "$metainfo" || wrong+=("its id is not $app_id")
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    wrong+=("it does not launch $app_id.desktop")
release_date=$(sed -n "s/.*<release version=\"$version\" date=\"\([0-9-]*\)\".*/\1/p" "$metainfo" | head -n 1)
[ -n "$release_date" ] || wrong+=("no release entry for $version")
grep -q '<content_rating type="oars-1.1"' "$metainfo" || wrong+=("no OARS content rating")
grep -q '<screenshot type="default">' "$metainfo" || wrong+=("no default screenshot")
if [ ${#wrong[@]} -eq 0 ]; then
    pass "the metainfo names $app_id, its desktop entry, a screenshot and release $version ($release_date)"
else
    fail "the metainfo names $app_id, its desktop entry, a screenshot and release $version" "${wrong[@]}"
fi

for size in "${icon_sizes[@]}"; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/kelvaro.png
    kind=$(file -b "$icon" 2>&1)
    if grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" <<<"$kind"; then
        pass "the ${size}x${size} icon is a $size x $size PNG with transparency"
    else
        fail "the ${size}x${size} icon is a $size x $size PNG with transparency" "$kind"
    fi
done
svg=$root/usr/share/icons/hicolor/scalable/apps/kelvaro.svg
if file -b "$svg" 2>&1 | grep -q '^SVG Scalable Vector Graphics image' && grep -q '<rect ' "$svg"; then
    pass "the scalable icon is an SVG drawing"
else
    fail "the scalable icon is an SVG drawing" "$(file "$svg" 2>&1)"
fi

# The licences: the project's and the system font's notice, in Debian's
# machine-readable format.
copyright=$root/usr/share/doc/kelvaro/copyright
wrong=()
head -n 1 "$copyright" 2>/dev/null | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    wrong+=("the first line is not the machine-readable format's Format: line")
for license in MIT HPND-sell-variant; do
    grep -q "^License: $license\$" "$copyright" 2>/dev/null || wrong+=("no License: $license paragraph")
done
grep -q 'Digital Equipment Corporation make no representations' "$copyright" 2>/dev/null ||
    wrong+=("the font's permission notice is missing")
if [ ${#wrong[@]} -eq 0 ]; then
    pass "the copyright file gives the project's licence and the font's notice"
else
    fail "the copyright file gives the project's licence and the font's notice" "${wrong[@]}"
fi
changelog_version=$(gzip -dc "$root/usr/share/doc/kelvaro/changelog.gz" 2>/dev/null |
    dpkg-parsechangelog -l - --show-field Version 2>"$log")
if [ "$changelog_version" = "$version" ]; then
    pass "the Debian changelog's latest entry is $version"
else
    fail "the Debian changelog's latest entry is $version" "it is \"$changelog_version\"" "$(cat "$log")"
fi

man_page=$root/usr/share/man/man1/kelvaro.1.gz
if gzip -t "$man_page" 2>"$log"; then
    pass "the manual page is installed, gzip-compressed"
    source_text=$(gzip -dc "$man_page")
    missing_sections=()
    for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT "EXIT STATUS"; do
        grep -qx "\.SH \"\\?$section\"\\?" <<<"$source_text" || missing_sections+=("$section")
    done
    if head -n 1 <<<"$source_text" | grep -q "^\.TH KELVARO 1 \"$release_date\" \"Kelvaro $version\"" &&
        ! grep -q '@[A-Z_]*@' <<<"$source_text" && [ ${#missing_sections[@]} -eq 0 ]; then
        pass "the manual page has its title line with date and version, and its sections"
    else
        fail "the manual page has its title line with the release date ${release_date:-?} and version, and its sections" \
            "first line: $(head -n 1 <<<"$source_text")" "missing sections: ${missing_sections[*]:-none}"
    fi
    # Rendering it, with groff's warnings on, must be clean.
    if command -v man >/dev/null 2>&1; then
        rendered=$(MANROFFOPT=-ww MANWIDTH=80 MANPAGER=cat man --warnings -l "$man_page" 2>"$log")
    elif command -v groff >/dev/null 2>&1; then
        rendered=$(gzip -dc "$man_page" | groff -man -ww -Tutf8 2>"$log")
    else
        rendered=
        echo "neither man nor groff is installed" >"$log"
    fi
    if [ ! -s "$log" ] && grep -q 'STARTUP_SHOW_WINDOW' <<<"$rendered" && grep -q 'EXIT STATUS' <<<"$rendered"; then
        pass "the manual page renders without warnings"
    else
        fail "the manual page renders without warnings" "$(cat "$log")"
    fi
else
    fail "the manual page is installed, gzip-compressed" "$(cat "$log")"
fi

# --- The Debian package ------------------------------------------------------
deb=
if (cd "$build_dir" && cpack -G DEB) >"$log" 2>&1; then
    deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$log" | tail -n 1)
fi
if [ -n "$deb" ] && [ -f "$deb" ]; then
    pass "cpack -G DEB builds $(basename "$deb")"
else
    fail "cpack -G DEB builds the package" "$(tail -n 20 "$log")"
    finish
fi

control=$(dpkg-deb -f "$deb" 2>&1)
field() { sed -n "s/^$1: //p" <<<"$control"; }
wrong=()
[ "$(field Package)" = kelvaro ] || wrong+=("Package is \"$(field Package)\"")
[ "$(field Version)" = "$version" ] || wrong+=("Version is \"$(field Version)\", the project is $version")
[ "$(field Maintainer)" = "$maintainer" ] || wrong+=("Maintainer is \"$(field Maintainer)\", configured \"$maintainer\"")
grep -qE '^[^<>@]+ <[^<>@ ]+@[^<>@ ]+>$' <<<"$(field Maintainer)" ||
    wrong+=("Maintainer \"$(field Maintainer)\" is not of the form Name <address>")
[ "$(field Section)" = x11 ] || wrong+=("Section is \"$(field Section)\"")
[ -n "$(field Description)" ] || wrong+=("no Description")
if [ ${#wrong[@]} -eq 0 ]; then
    pass "the package's control data names kelvaro $version, its maintainer and section"
else
    fail "the package's control data names kelvaro $version, its maintainer and section" "${wrong[@]}" "$control"
fi
# dpkg-shlibdeps computes Depends from the libraries the binary links.
# A dynamic build (the default) depends on libstdc++ as well, and every
# build on libxcb-cursor0, which the program loads with dlopen.
depends=$(field Depends)
runtime_ok=1
if [ "$(cached KELVARO_STATIC_RUNTIME)" != ON ] && ! grep -q 'libstdc++6' <<<"$depends"; then
    runtime_ok=0
fi
if ! grep -q 'libxcb-cursor0' <<<"$depends"; then
    runtime_ok=0
fi
if grep -q 'libc6' <<<"$depends" && grep -q 'libxcb1' <<<"$depends" && [ $runtime_ok -eq 1 ]; then
    pass "the package depends on the libraries the program links ($depends)"
else
    fail "the package depends on the libraries the program links" "Depends: $depends"
fi

# The packaged, stripped binary as a distribution checks it. Debian 12's own
# start files are built without CET, so no program linked there is marked
# for control-flow protection however it was compiled; that one is not asked.
unpacked=$work/unpacked
if dpkg-deb -x "$deb" "$unpacked" 2>"$log" &&
    hardening-check --nocfprotection "$unpacked/usr/bin/kelvaro" >"$log" 2>&1; then
    pass "hardening-check: PIE, stack protector, FORTIFY, RELRO and BIND_NOW"
else
    fail "hardening-check: PIE, stack protector, FORTIFY, RELRO and BIND_NOW" "$(cat "$log")"
fi

# lintian, pedantic: errors and warnings fail, the rest is shown.
lintian --pedantic --info --display-experimental --tag-display-limit 0 "$deb" >"$log" 2>&1
tags=$(grep -E '^[EWIPX]: ' "$log")
if [ -z "$(grep -E '^[EW]: ' <<<"$tags")" ] && ! grep -qiE '^(fatal|internal error|lintian: )' "$log"; then
    pass "lintian finds no error or warning in the package${tags:+ (other tags below)}"
    [ -n "$tags" ] && sed 's/^/    /' <<<"$tags"
else
    fail "lintian finds no error or warning in the package" "$(grep -v 'root privileges' "$log")"
fi

listing=$(dpkg-deb -c "$deb" 2>&1)
packaged=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listing" | sort)
if [ "$packaged" = "$(printf '%s\n' "${expected_files[@]}" | sort)" ] &&
    grep -q '^-rwxr-xr-x .* \./usr/bin/kelvaro$' <<<"$listing"; then
    pass "the package holds the same files as the install tree, the program executable"
else
    fail "the package holds the same files as the install tree, the program executable" "$listing"
fi

[ $install_package -eq 1 ] || finish

# --- Installing and running it ------------------------------------------------
if [ "$(id -u)" -ne 0 ]; then
    fail "installing the package" "--install needs root, for dpkg -i"
    finish
fi
if dpkg -i "$deb" >"$log" 2>&1; then
    package_installed=1
    pass "dpkg -i installs the package"
else
    fail "dpkg -i installs the package" "$(cat "$log")"
    dpkg -r kelvaro >/dev/null 2>&1
    finish
fi
installed_files=$(dpkg -L kelvaro | while read -r f; do [ -d "$f" ] || echo "$f"; done)

# The command as a launcher would run it: the Exec line without field codes.
command_line=$(desktop_value Exec "/usr/share/applications/$app_id.desktop" | sed 's/ *%[fFuUdDnNickvm]//g')
resolved=$(command -v "${command_line%% *}")
if [ "$resolved" = /usr/bin/kelvaro ]; then
    pass "the installed desktop entry runs /usr/bin/kelvaro"
else
    fail "the installed desktop entry runs /usr/bin/kelvaro" "Exec=$command_line resolves to \"$resolved\""
fi

# A private X server with openbox, from the X test support: it picks a free
# display itself and waits until openbox manages windows.
# shellcheck source=tests/xsupport/xsession.sh
source "$(dirname "$0")/../tests/xsupport/xsession.sh"
# A build configured before the test libraries were installed (scripts/run.sh)
# lacks kelvaro-xsession: configure it again to pick them up.
xsession="$build_dir/tests/xsupport/kelvaro-xsession"
if [ ! -x "$xsession" ]; then
    cmake "$build_dir" >/dev/null 2>&1 && cmake --build "$build_dir" --target kelvaro-xsession >/dev/null 2>&1
fi
if xsession_start "$xsession" "$work" --size 640x480 --wm openbox 2>"$log"; then
    xvfb_pid=$XSESSION_PID
    pass "a private Xvfb ($DISPLAY) with openbox starts"
else
    fail "a private Xvfb with openbox starts" "$(cat "$log")"
    finish
fi

started=$(date +%s%N)
env -u STARTUP_SHOW_WINDOW sh -c "exec $command_line" >"$work/program.out" 2>"$work/program.err" &
program_pid=$!
window=
for _ in $(seq 100); do
    window=$(xdotool search --name '^Kelvaro$' 2>/dev/null | head -n 1)
    [ -n "$window" ] || ! kill -0 $program_pid 2>/dev/null && break
    sleep 0.1
done
if [ -n "$window" ]; then
    geometry=$(xdotool getwindowgeometry "$window" 2>&1)
    if grep -q 'Position: 25,25' <<<"$geometry" && grep -q 'Geometry: 75x75' <<<"$geometry"; then
        pass "the installed program shows its window, 75x75 at (25,25)"
    else
        fail "the installed program shows its window, 75x75 at (25,25)" "$geometry"
    fi
else
    fail "the installed program shows its window" "no window named Kelvaro appeared" "$(cat "$work/program.err")"
fi

# Let it blink for about 1.5 s, then close it the way a user does: Alt+F4
# on the focused window, which openbox turns into WM_DELETE_WINDOW.
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
[ $elapsed_ms -lt 1500 ] && sleep "$(awk -v ms=$((1500 - elapsed_ms)) 'BEGIN { printf "%.3f", ms / 1000 }')"
if [ -n "$window" ]; then
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    xdotool key --clearmodifiers alt+F4 >/dev/null 2>&1
fi
for _ in $(seq 50); do
    kill -0 $program_pid 2>/dev/null || break
    sleep 0.1
done
if kill -0 $program_pid 2>/dev/null; then
    kill -TERM $program_pid 2>/dev/null
    wait $program_pid 2>/dev/null
    program_pid=
    fail "closing the window ends the program with status 0" "still running 5 s after Alt+F4; terminated"
else
    wait $program_pid
    status=$?
    program_pid=
    if [ $status -eq 0 ]; then
        pass "closing the window ends the program with status 0"
    else
        fail "closing the window ends the program with status 0" "status $status" "$(cat "$work/program.err")"
    fi
fi
if [ ! -s "$work/program.err" ]; then
    pass "the program wrote nothing to standard error"
else
    fail "the program wrote nothing to standard error" "$(cat "$work/program.err")"
fi
for pid in $wm_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
done
wm_pid=
xvfb_pid=

if dpkg -r kelvaro >"$log" 2>&1; then
    package_installed=0
    pass "dpkg -r removes the package"
else
    fail "dpkg -r removes the package" "$(cat "$log")"
fi
left=()
while read -r f; do
    [ -n "$f" ] && [ -e "$f" ] && left+=("$f")
done <<<"$installed_files"
if [ ${#left[@]} -eq 0 ] && [ -n "$installed_files" ] &&
    ! dpkg-query -W -f='${Status}' kelvaro 2>/dev/null | grep -q 'install ok installed'; then
    pass "after removal none of the package's files are left"
else
    fail "after removal none of the package's files are left" "${left[@]:-the package is still marked installed}"
fi

finish
