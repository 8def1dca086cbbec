#!/usr/bin/env bash
# The release files as a player gets them. ./release.sh builds them; each is unpacked into an
# empty folder outside the tree and started from there, with an empty HOME and only saves
# that make_demo_saves writes for the run:
#   - the portable Linux program: its dynamic libraries and glibc symbols, the command line,
#     a write driven through the real window under Xvfb (also with OpenGL 2.1 only), a start
#     without fontconfig and GTK with a save named on the command line, a clear message
#     without GLX, and install.sh into an empty home;
#   - the Debian package: lintian, its fields, its program extracted with dpkg-deb and driven;
#   - quillmere.exe from the zip: its resources, and under Wine a load through the window
#     (also with OpenGL 2.1 only) and a message box without GLX.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
source scripts/deps.sh
ensure_packages release release_checks smoke windows

./release.sh
version=$(sed -n -E 's/^project\(Quillmere VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
zip=quillmere-$version-windows-x64.zip
tarball=quillmere-$version-linux-x86_64.tar.gz
deb=quillmere_${version}_amd64.deb

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "release_files: $*" >&2
    exit 1
}
check() { echo "-- $*"; }
title="Quillmere: safe, non-destructive"
no_opengl="Quillmere needs OpenGL 2.1 or newer"
fallback="drawing with OpenGL 2.1"

check "dist/ holds the three files and their checksums"
[ "$(ls dist | LC_ALL=C sort)" = "$(printf '%s\n' SHA256SUMS "$deb" "$tarball" "$zip" | LC_ALL=C sort)" ] ||
    fail "dist/ holds: $(ls dist | tr '\n' ' ')"
(cd dist && sha256sum --check --quiet --strict SHA256SUMS) || fail "SHA256SUMS does not match"
[ "$(wc -l <dist/SHA256SUMS)" -eq 3 ] || fail "SHA256SUMS does not list three files"

build/tools/make_demo_saves "$work/fixtures" >/dev/null
[ -f "$work/fixtures/Save1.ini" ] || fail "make_demo_saves wrote no Save1.ini"

# Dynamic libraries: the C library's family, OpenGL, libX11 and what libX11 itself needs.
# Symbols: nothing from a glibc newer than 2.36 (Debian 12).
check_linux_program() {  # program
    local needed bad newest
    needed=$(readelf -d "$1" | sed -n -E 's/.*\(NEEDED\).*\[(.*)\]/\1/p')
    bad=$(grep -v -x -E 'lib(c|m|dl|pthread|rt)\.so\.[0-9]+|ld-linux-x86-64\.so\.2|libGL\.so\.1|libOpenGL\.so\.0|libGLX\.so\.0|libX11\.so\.6|libxcb\.so\.1|libXau\.so\.6|libXdmcp\.so\.6' <<<"$needed" || true)
    [ -z "$bad" ] || fail "$(basename "$1") needs libraries outside the allowed list: $bad"
    readelf -d "$1" | grep -q -E '\((RPATH|RUNPATH)\)' && fail "$1 carries a library search path"
    newest=$(objdump -T "$1" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n1)
    [ "$(printf '%s\n2.36\n' "$newest" | sort -V | tail -n1)" = 2.36 ] ||
        fail "$(basename "$1") uses symbols of glibc $newest (newer than 2.36)"
    echo "   libraries: $(tr '\n' ' ' <<<"$needed"); newest glibc symbol version $newest"
}

# --help, --version and a start without any display.
check_command_line() {  # program
    local out status
    out=$("$1" --version) || fail "--version exited with $?"
    [ "$out" = "Quillmere $version" ] || fail "--version printed \"$out\""
    out=$("$1" --help) || fail "--help exited with $?"
    for option in --dir --backups --help --version; do
        grep -q -e "$option" <<<"$out" || fail "--help does not name $option"
    done
    status=0
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$1" 2>&1) || status=$?
    [ "$status" -eq 1 ] || fail "without a display the exit status is $status, not 1"
    [ "$out" = "Quillmere needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set)." ] ||
        fail "without a display it printed: $out"
    # Built without the measuring-only switches: no variable runs work on the window's thread.
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY QUILLMERE_WORK_INLINE=1 timeout 60 "$1" 2>&1) || true
    grep -q '^QUILLMERE_WORK_INLINE is ignored' <<<"$out" ||
        fail "QUILLMERE_WORK_INLINE is not ignored: $out"
}

# A write through the real window, then the same with OpenGL 2.1 only.
drive() {  # program, log
    QUILLMERE_PROGRAM=$1 QUILLMERE_SAVES=$work/fixtures QUILLMERE_DRIVE_LOG=$2 \
        bash scripts/test-steps/xvfb_drive.sh
}
drive_with_fallback() {  # program, name
    drive "$1" "$work/$2-gl3.log"
    grep -q "$fallback" "$work/$2-gl3.log" && fail "$2 fell back to OpenGL 2.1 with OpenGL 3 there"
    MESA_GL_VERSION_OVERRIDE=2.1 drive "$1" "$work/$2-gl21.log"
    grep -q "$fallback" "$work/$2-gl21.log" || fail "$2 did not say that it draws with OpenGL 2.1"
}

# An X server without GLX: one clear line, exit status 1, no crash.
check_no_glx() {  # program
    local status=0
    (cd "$work" && timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24 -extension GLX" \
        "$1" --dir "$work/fixtures" >"$work/no-glx.log" 2>&1) || status=$?
    [ "$status" -eq 1 ] || { cat "$work/no-glx.log" >&2; fail "without GLX the exit status is $status"; }
    grep -q "^$no_opengl" "$work/no-glx.log" || { cat "$work/no-glx.log" >&2; fail "without GLX no clear message"; }
}

check "the portable Linux program, unpacked"
mkdir -p "$work/linux"
tar -C "$work/linux" -xzf "dist/$tarball"
linux=$work/linux/quillmere-$version-linux-x86_64
for file in quillmere quillmere.desktop quillmere.png install.sh README.txt THIRD-PARTY-NOTICES.txt; do
    [ -f "$linux/$file" ] || fail "the archive lacks $file"
done
check_linux_program "$linux/quillmere"
check_command_line "$linux/quillmere"
drive_with_fallback "$linux/quillmere" linux
scripts/bare_system_run.sh "$linux/quillmere" "$work/fixtures"
check_no_glx "$linux/quillmere"

check "install.sh into an empty home"
home=$work/install\ home
mkdir -p "$home"
HOME=$home XDG_DATA_HOME="" sh "$linux/install.sh" >/dev/null
[ "$("$home/.local/bin/quillmere" --version)" = "Quillmere $version" ] ||
    fail "the installed program does not run"
entry=$home/.local/share/applications/quillmere.desktop
grep -q -x -F "Exec=\"$home/.local/bin/quillmere\" %f" "$entry" || fail "Exec line: $(grep Exec "$entry")"
[ -f "$home/.local/share/icons/hicolor/256x256/apps/quillmere.png" ] || fail "no icon installed"

check "the Debian package"
lintian --fail-on error --tag-display-limit 0 "dist/$deb" >"$work/lintian.txt" 2>&1 ||
    { cat "$work/lintian.txt" >&2; fail "lintian reports errors"; }
grep -v 'running with root' "$work/lintian.txt" | sed 's/^/   lintian: /' || true
[ "$(dpkg-deb -f "dist/$deb" Version)" = "$version" ] || fail "the package's version differs"
depends=$(dpkg-deb -f "dist/$deb" Depends)
for package in libc6 libgl1 libx11-6; do
    grep -q "$package" <<<"$depends" || fail "Depends lacks $package: $depends"
done
grep -q -E 'glfw|imgui|stdc\+\+' <<<"$depends" && fail "Depends names a linked-in library: $depends"
mkdir -p "$work/deb"
dpkg-deb -x "dist/$deb" "$work/deb"
for file in usr/bin/quillmere usr/share/applications/quillmere.desktop \
    usr/share/icons/hicolor/{48x48,128x128,256x256}/apps/quillmere.png \
    usr/share/doc/quillmere/copyright; do
    [ -f "$work/deb/$file" ] || fail "the package lacks /$file"
done
check_linux_program "$work/deb/usr/bin/quillmere"
check_command_line "$work/deb/usr/bin/quillmere"
drive "$work/deb/usr/bin/quillmere" "$work/deb.log"

check "quillmere.exe from the zip: icon, version and manifest"
mkdir -p "$work/windows"
(cd "$work/windows" && cmake -E tar xf "$repo/dist/$zip")
exe=$work/windows/quillmere.exe
[ -f "$exe" ] && [ -f "$work/windows/README.txt" ] || fail "the zip lacks quillmere.exe or README.txt"
wrestool -x -t 14 "$exe" >"$work/icon.ico" || fail "quillmere.exe has no icon group"
sizes=$(icotool -l "$work/icon.ico" | sed -n -E 's/.*--width=([0-9]+).*/\1/p' | tr '\n' ' ')
# wrestool rebuilds the group from the icon resources; their sizes are what Explorer picks from.
[ "$sizes" = "16 32 48 256 " ] || fail "icon sizes: $sizes"
wrestool -x --raw -t 16 "$exe" | iconv -f UTF-16LE -t UTF-8 -c | tr -d '\0' >"$work/version.txt"
for text in "FileVersion$version" "ProductVersion$version" "OriginalFilenamequillmere.exe"; do
    tr -d '\n' <"$work/version.txt" | grep -q -F "$text" || fail "version resource lacks $text"
done
wrestool -x --raw -t 24 "$exe" >"$work/manifest.xml"
for text in "PerMonitorV2" "<longPathAware" "Microsoft.Windows.Common-Controls" \
    "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a" 'version="'"$version"'.0"'; do
    grep -q -F "$text" "$work/manifest.xml" || fail "the manifest lacks $text"
done

check "quillmere.exe from the zip under Wine"
source scripts/windows/wine-env.sh
wine_env "$repo/build-windows"  # the prefix the Windows build set up
wine_run() {  # X server options, command...
    local server=$1
    shift
    xvfb-run -a -s "-screen 0 1280x900x24 $server" bash -c \
        'source scripts/windows/wine-env.sh; wine_start >/dev/null; status=0; "$@" || status=$?; wine_stop; exit $status' \
        wine_run "$@"
}
version_line=$(wine_run "" wine "$exe" --version | tr -d '\r')
[ "$version_line" = "Quillmere $version" ] || fail "under Wine --version printed \"$version_line\""
wine_run "" scripts/windows/smoke.sh "$work/windows"
grep -q "$fallback" "$work/windows/smoke/quillmere.log" && fail "the exe fell back with OpenGL 3 there"
MESA_GL_VERSION_OVERRIDE=2.1 wine_run "" scripts/windows/smoke.sh "$work/windows"
grep -q "$fallback" "$work/windows/smoke/quillmere.log" ||
    fail "under Wine with OpenGL 2.1 the exe did not say that it draws with OpenGL 2.1"
status=0
wine_run "-extension GLX" scripts/windows/no_opengl.sh "$exe" "$work/wine-no-glx.log" || status=$?
[ "$status" -eq 0 ] || fail "under Wine without GLX: see above"

echo "release_files: $(cd dist && stat -c '%n %s bytes' -- "$zip" "$tarball" "$deb" | paste -sd ';' | sed 's/;/; /g')"
