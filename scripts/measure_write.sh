#!/usr/bin/env bash
# WRITE against the disk's own speed: for each save shape of $1 MB (default 100), the
# seconds of a WRITE as the window runs it (fresh read, "before-write" backup of the folder,
# the new file rendered, flushed and read back, rename) and its peak memory over the file
# size, beside the disk floor measured in the same round: a copy of the folder, the new file
# written, `sync`. Medians of $RUNS rounds (at least 5); with BEFORE set to another build's
# save_memory its runs alternate with build/bench/save_memory's. Reports only; nothing here
# fails on a number.
#
#   scripts/measure_write.sh [megabytes]        BEFORE=/path/to/save_memory RUNS=5
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-100}
runs=${RUNS:-5}
[ "$runs" -ge 5 ] || runs=5

cmake --build build --target save_memory >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
programs=(after)
[ -n "${BEFORE:-}" ] && programs=(before after)

now() { date +%s.%N; }
# The floor: what any safe write of this folder must at least do on this disk.
floor_seconds() {
    local started
    rm -rf "$work/floor" && mkdir -p "$work/floor"
    sync
    started=$(now)
    cp -r "$work/saves" "$work/floor/copy"
    cp "$work/saves/Save1.ini" "$work/floor/new.ini"
    sync
    echo "$(now) - $started" | bc -l
}

: >"$work/results.txt"
for shape in long-lines short-lines big-storage; do
    rm -rf "$work/saves" && mkdir -p "$work/saves"
    build/bench/save_memory make "$shape" "$work/saves/Save1.ini" "$megabytes"
    for _ in $(seq "$runs"); do
        echo "$shape floor $(floor_seconds) 0 0" >>"$work/results.txt"
        for which in "${programs[@]}"; do
            program=build/bench/save_memory
            [ "$which" = before ] && program=$BEFORE
            rm -rf "$work/backups" "$work/saves/Written.ini"
            sync
            "$program" run "$work/saves" Save1.ini >"$work/out.txt"
            awk -v shape="$shape" -v who="$which" '{ v[$1] = $2 }
                END { print shape, who, v["write_seconds"], v["write_peak"] / v["file"],
                      v["load_peak"] / v["file"] }' "$work/out.txt" >>"$work/results.txt"
        done
    done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
column() { awk -v s="$1" -v w="$2" -v c="$3" '$1 == s && $2 == w { print $c }' "$work/results.txt" | median; }
echo "WRITE of a ${megabytes} MB save, medians of $runs interleaved rounds (load average:" \
    "$(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-12s %-7s %10s %12s %14s\n' shape build "seconds" "× floor" "peak × file"
for shape in long-lines short-lines big-storage; do
    floor=$(column "$shape" floor 3)
    printf '%-12s %-7s %10.3f\n' "$shape" floor "$floor"
    for which in "${programs[@]}"; do
        seconds=$(column "$shape" "$which" 3)
        printf '%-12s %-7s %10.3f %12.2f %14.2f\n' "$shape" "$which" "$seconds" \
            "$(echo "$seconds / $floor" | bc -l)" "$(column "$shape" "$which" 4)"
    done
done
echo "floor: the folder copied, the new file written and synced; goal: WRITE at most 2× the"
echo "floor and its peak at most 2.5× the file."
