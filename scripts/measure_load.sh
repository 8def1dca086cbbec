#!/usr/bin/env bash
# Load + render (a Load, one value changed, the file rendered) on saves of long and of short
# lines from 1 to 300 MB, beside memcpy of the same bytes into a buffer used before (the
# reference) and into one allocated anew (the floor for anything that makes new bytes), from
# build/bench/core_bench ("sized/..." cases). Every figure is the median of $RUNS runs (at least 5); with BEFORE set
# to another core_bench (an older build), its runs alternate with this tree's and its figures
# print beside them. Reports only; nothing here fails on a number.
#
#   scripts/measure_load.sh                 RUNS=5 CORES=2,3 BEFORE=/path/core_bench
# CORES pins the runs (taskset) to those processors; say so with the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
[ "$runs" -ge 5 ] || runs=5
cmake --build build --target core_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pin=()
[ -n "${CORES:-}" ] && pin=(taskset -c "$CORES")
programs=(after)
[ -n "${BEFORE:-}" ] && programs=(before after)
binary() { if [ "$1" = after ]; then echo build/bench/core_bench; else echo "$BEFORE"; fi; }

for run in $(seq "$runs"); do
    for program in "${programs[@]}"; do
        # One line per case: its name and its wall-clock milliseconds per round.
        "${pin[@]}" "$(binary "$program")" --benchmark_filter='^sized/(memcpy|memcpy_fresh|load_render)/' \
            --benchmark_format=csv 2>/dev/null |
            awk -F, -v run="$run" '/^"sized/ { gsub(/"/, "", $1); print $1, $3 }' \
                >>"$work/$program.txt"
    done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
figure() { grep "^sized/$2/$3/$4 " "$work/$1.txt" | cut -d' ' -f2 | median; }

echo "medians of $runs runs${BEFORE:+ (before and after alternating)}${CORES:+, on cores $CORES}"
printf '%-6s %6s  %10s %11s %14s %7s %8s' shape size "memcpy ms" "fresh ms" "load+render ms" \
    ratio "/fresh"
[ -n "${BEFORE:-}" ] && printf '   %14s %7s' "before: l+r ms" ratio
echo
for shape in long short; do
    for size in 1MB 10MB 100MB 300MB; do
        copy=$(figure after memcpy "$shape" "$size")
        fresh=$(figure after memcpy_fresh "$shape" "$size")
        work_ms=$(figure after load_render "$shape" "$size")
        printf '%-6s %6s  %10.2f %11.2f %14.2f %6.2fx %7.2fx' "$shape" "$size" "$copy" "$fresh" \
            "$work_ms" "$(echo "$work_ms / $copy" | bc -l)" "$(echo "$work_ms / $fresh" | bc -l)"
        if [ -n "${BEFORE:-}" ]; then
            old_copy=$(figure before memcpy "$shape" "$size")
            old=$(figure before load_render "$shape" "$size")
            printf '   %14.2f %6.2fx' "$old" "$(echo "$old / $old_copy" | bc -l)"
        fi
        echo
    done
done
