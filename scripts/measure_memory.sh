#!/usr/bin/env bash
# Peak resident memory of Load and of WRITE on 100 MB saves, as multiples of the file size.
# Each shape runs in a fresh process: Load, then WRITE to a new file with the loaded save
# still held, as the window does (game check, fresh read, application, "before-write"
# backup of the folder included, safe write with its read-back check). Reports only;
# nothing here fails on a number. Uses the RelWithDebInfo tree in build/.
#
#   scripts/measure_memory.sh [megabytes]     (default 100)
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-100}

cmake --build build --target save_memory >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-12s %8s  %-26s %-26s\n' shape "file MB" "Load: peak (before) time" "WRITE: peak (before) time"
for shape in long-lines big-storage short-lines; do
    rm -rf "$work/saves" "$work/backups"
    mkdir -p "$work/saves"
    build/bench/save_memory make "$shape" "$work/saves/Save1.ini" "$megabytes"
    build/bench/save_memory run "$work/saves" Save1.ini >"$work/out.txt"
    awk -v shape="$shape" '
        { v[$1] = $2 }
        END {
            f = v["file"]
            printf "%-12s %8.1f  %5.2f× (%4.2f×) %6.3f s    %5.2f× (%4.2f×) %6.3f s\n", shape,
                f / 1e6, v["load_peak"] / f, v["load_before"] / f, v["load_seconds"],
                v["write_peak"] / f, v["write_before"] / f, v["write_seconds"]
        }' "$work/out.txt"
done
echo "peak: the highest resident memory while the action ran, over the file size;"
echo "before: what was resident when it started (for WRITE, the loaded save the window keeps);"
echo "time: wall-clock seconds of the action (the backup copies the folder's saves)."
