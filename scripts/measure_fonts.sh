#!/usr/bin/env bash
# Start-up of the editor with Latin-only text against a reference build of it (another
# commit's build/src/quillmere, to see what a change of the fonts costs), in interleaved runs
# under Xvfb with Mesa's software GL: time from start to the first frame and peak memory,
# medians of $RUNS runs (at least 5), side by side; then this tree's editor on a folder named
# in Chinese (its atlas grows by the two characters), for scale. Reports only.
#   scripts/measure_fonts.sh REFERENCE_PROGRAM
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-9}
[ "$runs" -ge 5 ] || runs=5

if [ "${1:-}" != inside ]; then
    [ -x "${1:-}" ] || { echo "usage: scripts/measure_fonts.sh REFERENCE_PROGRAM" >&2; exit 2; }
    source scripts/deps.sh
    ensure_packages build gui smoke measure
    cmake --build build --target quillmere >/dev/null
    export LIBGL_ALWAYS_SOFTWARE=1 REFERENCE=$(realpath "$1")
    # A display number of its own: measuring runs long, beside other X servers of the machine.
    exec xvfb-run -a -n $((200 + RANDOM % 600)) -s "-screen 0 1280x1024x24" bash "$0" inside
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r examples/saves "$work/saves"
mkdir -p "$work/存档"
cp -r examples/saves/. "$work/存档/"
title="Quillmere: safe, non-destructive"
now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# "<seconds to the first frame> <peak KiB>" of one start of PROGRAM on FOLDER.
start_up() {  # program, folder
    local start pid window=""
    start=$(now)
    /usr/bin/time -f "%M" -o "$work/time.txt" "$1" --dir "$2" --backups "$work/backups" \
        2>"$work/stderr.txt" &
    pid=$!
    until window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1) &&
        [ -n "$window" ]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "measure_fonts: $1 on $2 ended before its window showed:" >&2
            cat "$work/stderr.txt" "$work/time.txt" >&2
            exit 1
        fi
        sleep 0.005
    done
    local elapsed
    elapsed=$(echo "$(now) - $start" | bc)
    sleep 1
    python3 scripts/close_x11_window.py "$window"
    wait "$pid"
    echo "$elapsed $(cat "$work/time.txt")"
}

: >"$work/reference.txt"
: >"$work/current.txt"
: >"$work/cjk.txt"
for _ in $(seq "$runs"); do
    start_up "$REFERENCE" "$work/saves" >>"$work/reference.txt"
    start_up build/src/quillmere "$work/saves" >>"$work/current.txt"
    start_up build/src/quillmere "$work/存档" >>"$work/cjk.txt"
done
column() { cut -d' ' -f"$2" "$work/$1.txt" | median; }
echo "medians of $runs interleaved runs; demo saves; reference: $REFERENCE"
printf '%-34s %14s %14s %8s\n' "" "this tree" "reference" "ratio"
row() {  # label, this tree, reference
    printf '%-34s %14.0f %14.0f %7.3f\n' "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)"
}
row "Latin only: first frame (ms)" "$(echo "$(column current 1) * 1000" | bc)" \
    "$(echo "$(column reference 1) * 1000" | bc)"
row "Latin only: peak RSS (KiB)" "$(column current 2)" "$(column reference 2)"
row "folder 存档: first frame (ms)" "$(echo "$(column cjk 1) * 1000" | bc)" \
    "$(echo "$(column reference 1) * 1000" | bc)"
row "folder 存档: peak RSS (KiB)" "$(column cjk 2)" "$(column reference 2)"
