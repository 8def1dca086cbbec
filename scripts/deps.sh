#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those that are missing, so a second
# run starts at once. Source it, then call: ensure_packages <group>...
#   build   compiler, CMake, tests, benchmarks, core libraries
#   gui     the window: Dear ImGui, GLFW, OpenGL, fontconfig, GTK pickers, and DejaVu Sans
#           with the tool that cuts the program's own symbols from it
#   smoke   a real window under Xvfb: Xvfb, xdotool, Mesa, screenshots, CJK fonts
#   fuzz    clang and libFuzzer
#   windows MinGW-w64, Wine and the tools to fetch Debian's source packages; the symbols' font
#           and its tool, and a CJK font to put into Wine's fonts folder
#   fuse    FUSE 3, for a test file system that fails on purpose
#   release the portable Linux program (X11 headers for GLFW) and the Debian package
#   release_checks  what the release test inspects the files with (lintian, icoutils), and
#                   the menu cache tool install.sh calls

package_group() {
    case "$1" in
        build) echo build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev \
                    libbenchmark-dev ;;
        gui) echo libimgui-dev libglfw3-dev libgl-dev libstb-dev libfontconfig-dev libgtk-3-dev \
                  fonts-dejavu-core fonttools ;;
        smoke) echo xvfb xauth xdotool libgl1-mesa-dri x11-apps imagemagick python3 fonts-noto-cjk ;;
        fuzz) echo clang libclang-rt-14-dev ;;
        windows) echo g++-mingw-w64-x86-64 g++ wine wine64 dpkg-dev xvfb xauth xdotool \
                      fonts-dejavu-core fonttools fonts-noto-cjk ;;
        fuse) echo fuse3 libfuse3-dev ;;
        release) echo build-essential cmake ninja-build pkg-config dpkg-dev file python3 libx11-dev \
                      libxrandr-dev libxinerama-dev libxcursor-dev libxi-dev libgl-dev \
                      libfontconfig-dev libgtk-3-dev fonts-dejavu-core fonttools ;;
        release_checks) echo lintian icoutils binutils desktop-file-utils ;;
        measure) echo bc time ;;
        *) echo "unknown package group $1" >&2; return 1 ;;
    esac
}

ensure_packages() {
    local wanted=() missing=() group pkg
    for group in "$@"; do
        read -r -a pkgs <<<"$(package_group "$group")" || return 1
        wanted+=("${pkgs[@]}")
    done
    for pkg in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q >/dev/null &&
        $sudo apt-get install -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}" >/dev/null
}
