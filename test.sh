#!/usr/bin/env bash
# Installs what is missing, builds a normal and a sanitizer tree, runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ensure_packages build gui smoke fuzz windows

jobs=$(nproc)
build_tree() {  # dir, extra cmake args...
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

echo "== normal build"
build_tree build
echo "== sanitizer build (ASan + UBSan)"
build_tree build-asan -DQUILLMERE_SANITIZE=ON -DQUILLMERE_BENCH=OFF

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== tests (normal)"
ctest --test-dir build --output-on-failure -j "$jobs"
echo "== tests (sanitizers)"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

for step in scripts/test-steps/*.sh; do
    [ -e "$step" ] || continue
    echo "== $(basename "$step" .sh)"
    bash "$step"
done
echo "All tests passed."
