#!/usr/bin/env bash
# Builds the libraries that the Windows program and the portable Linux program link
# statically: GLFW 3.3.8, Dear ImGui 1.86 and stb_image from Debian's source packages (the
# versions of the Linux development build), and for Windows GoogleTest from
# /usr/src/googletest. The source packages are fetched once into ROOT/src and shared by both
# targets; each target's static libraries are installed into ROOT/TARGET/prefix.
# A finished prefix is kept: a second run with the same recipe returns at once.
#   third-party.sh windows|linux ROOT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
target=$1
mkdir -p "$2"
root=$(cd "$2" && pwd)
prefix=$root/$target/prefix
jobs=${QUILLMERE_JOBS:-$(nproc)}

case "$target" in
    windows) toolchain=("-DCMAKE_TOOLCHAIN_FILE=$repo/cmake/mingw-w64.cmake") ;;
    linux) toolchain=() ;;
    *) echo "third-party.sh: unknown target $target (windows or linux)" >&2; exit 2 ;;
esac

# The recipe: this script, the toolchain and our CMake projects. A change rebuilds all.
recipe=$(cat "$0" "$repo/cmake/mingw-w64.cmake" "$repo"/cmake/{imgui,stb}/CMakeLists.txt |
    sha256sum | cut -c1-16)
stamp=$prefix/.built-$recipe
if [ -f "$stamp" ]; then
    exit 0
fi
rm -rf "$prefix" "$root/$target/build"

expect_version() {  # source folder, upstream version
    local found
    found=$(dpkg-parsechangelog -l "$1/debian/changelog" -S Version)
    case "$found" in
        "$2"*) ;;
        *) echo "$(basename "$1"): expected version $2, the archive has $found" >&2; exit 1 ;;
    esac
}

packages="glfw3 imgui libstb"
# Two targets may be built at once (release.sh): one of them fetches.
exec 9>"$root/.fetch.lock"
flock 9
if [ "$(cat "$root/src/.fetched" 2>/dev/null)" != "$packages" ]; then
    echo "Fetching Debian source packages: $packages"
    rm -rf "$root/src"
    # shellcheck disable=SC2086 # one word per package
    "$here/windows/fetch-sources.sh" "$root/src" $packages
    echo "$packages" >"$root/src/.fetched"
fi
flock -u 9
expect_version "$root/src/glfw3" 3.3.8
expect_version "$root/src/imgui" 1.86
expect_version "$root/src/libstb" 0.0~git20220908

configure_build_install() {  # name, source folder, cmake options...
    local name=$1 source=$2 log=$root/$target/build-$1.log
    shift 2
    echo "Building $name for $target"
    cmake -S "$source" -B "$root/$target/build/$name" -G Ninja -Wno-dev "${toolchain[@]}" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$log" 2>&1 &&
        cmake --build "$root/$target/build/$name" -j "$jobs" >>"$log" 2>&1 &&
        cmake --install "$root/$target/build/$name" >>"$log" 2>&1 || {
        tail -n 40 "$log" >&2
        echo "Building $name for $target failed (log: $log)" >&2
        exit 1
    }
}

mkdir -p "$root/$target"
# GLFW for X11 only on Linux: it links libX11 and loads the X extensions it uses at run time.
configure_build_install glfw "$root/src/glfw3" \
    -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF -DGLFW_USE_WAYLAND=OFF
configure_build_install imgui "$repo/cmake/imgui" -DIMGUI_SOURCE_DIR="$root/src/imgui"
configure_build_install stb "$repo/cmake/stb" -DSTB_SOURCE_DIR="$root/src/libstb"
if [ "$target" = windows ]; then
    configure_build_install googletest /usr/src/googletest -DINSTALL_GTEST=ON -DBUILD_GMOCK=OFF
fi

rm -rf "$root/$target/build"
touch "$stamp"
