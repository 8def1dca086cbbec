#!/usr/bin/env bash
# Builds the Windows libraries quillmere.exe and its tests link with, as static libraries
# installed into ROOT/prefix: GLFW 3.3.8, Dear ImGui 1.86 and stb_image from Debian's source
# packages (the versions of the Linux build), GoogleTest from /usr/src/googletest.
# A finished prefix is kept: a second run with the same recipe returns at once.
#   third-party.sh ROOT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
mkdir -p "$1"
root=$(cd "$1" && pwd)
prefix=$root/prefix
toolchain=$repo/cmake/mingw-w64.cmake
jobs=${QUILLMERE_JOBS:-$(nproc)}

# The recipe: this script, the toolchain and our CMake projects. A change rebuilds all.
recipe=$(cat "$0" "$toolchain" "$repo"/cmake/{imgui,stb}/CMakeLists.txt | sha256sum | cut -c1-16)
stamp=$prefix/.built-$recipe
if [ -f "$stamp" ]; then
    exit 0
fi
rm -rf "$prefix" "$root/build"

expect_version() {  # source folder, upstream version
    local found
    found=$(dpkg-parsechangelog -l "$1/debian/changelog" -S Version)
    case "$found" in
        "$2"*) ;;
        *) echo "$(basename "$1"): expected version $2, the archive has $found" >&2; exit 1 ;;
    esac
}

packages="glfw3 imgui libstb"
if [ "$(cat "$root/src/.fetched" 2>/dev/null)" != "$packages" ]; then
    echo "Fetching Debian source packages: $packages"
    rm -rf "$root/src"
    # shellcheck disable=SC2086 # one word per package
    "$here/fetch-sources.sh" "$root/src" $packages
    echo "$packages" >"$root/src/.fetched"
fi
expect_version "$root/src/glfw3" 3.3.8
expect_version "$root/src/imgui" 1.86
expect_version "$root/src/libstb" 0.0~git20220908

configure_build_install() {  # name, source folder, cmake options...
    local name=$1 source=$2
    shift 2
    echo "Building $name for Windows"
    cmake -S "$source" -B "$root/build/$name" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF "$@" >"$root/build-$name.log" 2>&1 &&
        cmake --build "$root/build/$name" -j "$jobs" >>"$root/build-$name.log" 2>&1 &&
        cmake --install "$root/build/$name" >>"$root/build-$name.log" 2>&1 || {
        tail -n 40 "$root/build-$name.log" >&2
        echo "Building $name failed (log: $root/build-$name.log)" >&2
        exit 1
    }
}

configure_build_install glfw "$root/src/glfw3" \
    -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
configure_build_install imgui "$repo/cmake/imgui" -DIMGUI_SOURCE_DIR="$root/src/imgui"
configure_build_install stb "$repo/cmake/stb" -DSTB_SOURCE_DIR="$root/src/libstb"
configure_build_install googletest /usr/src/googletest -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON

rm -rf "$root/build"
touch "$stamp"
