#!/usr/bin/env bash
# Installs what is missing, builds the editor (Release) and starts it with the given options.
# Without options, on a machine that has no Dark Deity save folder, it starts on a fresh copy
# of the demo saves (build-release/demo/saves) with its backups in build-release/demo/backups
# and the demo item table examples/game/Items.csv.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ensure_packages build gui

# A program for playing: without the measuring-only switches, as the release files.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_TESTS=OFF \
    -DQUILLMERE_BENCH=OFF -DQUILLMERE_MEASURING=OFF >/dev/null
cmake --build build-release -j "${QUILLMERE_JOBS:-$(nproc)}" --target quillmere
program=build-release/src/quillmere

if [ $# -eq 0 ] && [ "$("$program" --print-save-folder)" = "." ]; then
    demo=build-release/demo
    rm -rf "$demo/saves"
    mkdir -p "$demo"
    cp -r examples/saves "$demo/saves"
    echo "No Dark Deity save folder here: starting on a fresh copy of the demo saves in $demo/saves."
    exec "$program" --dir "$demo/saves" --backups "$demo/backups" --game examples/game
fi
exec "$program" "$@"
