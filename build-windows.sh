#!/usr/bin/env bash
# Builds build-windows/quillmere.exe, one static Windows program, with MinGW-w64, with the
# Windows test programs; runs the tests under Wine and opens the window for a smoke run.
# Third-party libraries are fetched and built once and kept in build-third-party/.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ensure_packages windows smoke

out=$PWD/build-windows
export QUILLMERE_JOBS=${QUILLMERE_JOBS:-$(nproc)}

scripts/windows/configure.sh "$out"
echo "== Windows build (MinGW-w64), $QUILLMERE_JOBS jobs"
cmake --build "$out" -j "$QUILLMERE_JOBS"

xvfb-run -a -s "-screen 0 1280x900x24" scripts/windows/test-under-wine.sh "$out"
