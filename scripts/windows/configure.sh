#!/usr/bin/env bash
# Builds the Windows third-party libraries once (build-third-party/) and configures the
# Windows build tree BUILD_TREE (MinGW-w64, Release, programs in the tree's top folder, without
# the measuring-only switches).
# build-windows.sh and release.sh share the tree.
#   configure.sh BUILD_TREE
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)

"$repo/scripts/third-party.sh" windows "$repo/build-third-party"
cmake -S "$repo" -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$repo/build-third-party/windows/prefix" \
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$out" -DQUILLMERE_BENCH=OFF -DQUILLMERE_MEASURING=OFF \
    >"$out/configure.log" ||
    { cat "$out/configure.log" >&2; exit 1; }
