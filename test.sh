#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the normal tree, the sanitizer tree
# (ASan + UBSan), then every step in scripts/test-steps/ (fuzz smoke, real windows under
# Xvfb, the Windows build under Wine, ...).
#
#   ./test.sh           everything, as CI runs it
#   ./test.sh --quick   the normal tree only: no sanitizers, no test steps (daily work)
#
# QUILLMERE_JOBS caps parallel jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")"

quick=0
case "${1:-}" in
    --quick) quick=1 ;;
    "") ;;
    *) echo "usage: ./test.sh [--quick]" >&2; exit 2 ;;
esac

source scripts/deps.sh
if [ $quick -eq 1 ]; then
    ensure_packages build gui
else
    ensure_packages build gui smoke fuzz windows fuse release release_checks
fi

export QUILLMERE_JOBS=${QUILLMERE_JOBS:-$(nproc)}
jobs=$QUILLMERE_JOBS
started=$SECONDS
step() { echo "== $* ($((SECONDS - started)) s so far)"; }

build_tree() {  # dir, extra cmake args...
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Line tables only (-g1): stack traces keep their files and lines, and the test trees build in
# about two thirds of the time full debug information takes. The sanitizer tree is built at
# -O1, as the sanitizers recommend, which saves another third.
step "normal build"
build_tree build "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
step "tests (normal)"
ctest --test-dir build --output-on-failure -j "$jobs"
if [ $quick -eq 1 ]; then
    echo "Quick tests passed (no sanitizers, no test steps: ./test.sh runs everything)."
    exit 0
fi

step "sanitizer build (ASan + UBSan)"
build_tree build-asan -DQUILLMERE_SANITIZE=ON -DQUILLMERE_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
step "tests (sanitizers)"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

for script in scripts/test-steps/*.sh; do
    [ -e "$script" ] || continue
    step "$(basename "$script" .sh)"
    bash "$script"
done
echo "All tests passed in $((SECONDS - started)) s."
