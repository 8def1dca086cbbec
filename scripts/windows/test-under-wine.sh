#!/usr/bin/env bash
# Runs the Windows tests of a build tree under Wine through CTest, then the smoke run of
# quillmere.exe and the check of its letters (letters.sh). Meant to run inside an X server (xvfb-run), which Wine's windows need.
#   test-under-wine.sh BUILD_TREE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(cd "$1" && pwd)
source "$here/wine-env.sh"
wine_env "$out"
export QUILLMERE_WINE_ROOT=$out
trap wine_stop EXIT
wine_start

echo "== Windows tests under Wine"
ctest --test-dir "$out" --output-on-failure --timeout 600

if [ -f "$out/quillmere.exe" ]; then
    echo "== Windows smoke run under Wine"
    "$here/smoke.sh" "$out"
    echo "== Letters of every script under Wine"
    "$here/letters.sh" "$out"
fi
