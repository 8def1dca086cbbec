#!/usr/bin/env bash
# Does the progress move? While a save of $1 MB (default 100, long lines) loads and is
# written (WRITE as a new file, "+5000" gold), the pointer rests where nothing reacts to it,
# so the window draws a new picture only when the work's progress changes. Prints the longest
# time between two pictures drawn, from the click until the roster (Load) or "Done" (WRITE)
# shows, and how many pictures were drawn meanwhile; the median and the largest of $RUNS runs
# (default 5), under Xvfb with Mesa's software GL. With BEFORE set to another build of the
# program its runs alternate with build/src/quillmere's and its figures print beside them.
# Reports only; nothing here fails on a number.
#
#   scripts/measure_progress.sh [megabytes]        BEFORE=/path/to/quillmere RUNS=5 OVERWRITE=1
#
# With OVERWRITE=1 the WRITE goes over the loaded save instead ("Overwrite the source file"),
# timed from the question's "Continue": the save is read again, backed up, written, and read
# once more for the roster.
#
# The times come from the program's frame log (QUILLMERE_FRAME_COUNTS: a "frame_drawn" line
# with the time of every picture it draws). BEFORE must be a build that writes them too.
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-100}
runs=${RUNS:-5}
[ "$runs" -ge 5 ] || runs=5

if [ "${2:-}" != inside ]; then
    source scripts/under_xvfb.sh
    rerun_under_xvfb "$0" "quillmere save_memory" "$megabytes"
fi

work=$(mktemp -d)
log_dir=$work
[ -d /dev/shm ] && [ -w /dev/shm ] && log_dir=$(mktemp -d -p /dev/shm)
app_pid=""
trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; rm -rf "$work"; [ "$log_dir" = "$work" ] || rm -rf "$log_dir"' EXIT
source scripts/widgets.sh
fail() {
    echo "measure_progress: $*" >&2
    exit 1
}

build/bench/save_memory make long-lines "$work/big.ini" "$megabytes"
title="Quillmere: safe, non-destructive"
log=$log_dir/log

# Starts program $1 on a fresh folder whose newest save is the big one; its standard error
# goes to $log.
start_program() {
    rm -rf "$work/saves" "$work/backups"
    mkdir -p "$work/saves"
    cp examples/saves/Save2.ini examples/saves/battlesave.ini "$work/saves/"
    touch -d '2024-01-02 10:00' "$work/saves"/*.ini
    cp "$work/big.ini" "$work/saves/Save1.ini"
    QUILLMERE_WIDGET_DUMP=1 QUILLMERE_FRAME_COUNTS=1 "$1" --dir "$work/saves" \
        --backups "$work/backups" >/dev/null 2>"$log" &
    app_pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -n1) ||
        fail "the window did not appear"
    wait_widget "$window" "$log" "Select all" "##central_panel" >/dev/null
}

stop_program() {
    python3 scripts/close_x11_window.py "$window"
    wait "$app_pid" || fail "the program ended with status $?"
    app_pid=""
}

# The log line at which widget $1 of window $2 shows after line $3 (up to two minutes).
wait_widget_long() {
    local line
    for _ in $(seq 1200); do
        line=$(awk -F'\t' -v label="$1" -v win="$2" -v since="$3" '
            NR > since && $1 == "widget" && $3 == label && index($2, win) == 1 { print NR; exit }
            ' "$log")
        [ -n "$line" ] && { echo "$line"; return 0; }
        kill -0 "$app_pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

# Clicks widget $1 of window $2, parks the pointer at the window's left edge below the
# panels' controls (where nothing reacts), and waits for widget $3 of window $4. Prints
# "<longest ms between two pictures> <pictures drawn> <seconds>" from the click to then.
measure() {
    local x y since done_line
    read -r x y <<<"$(wait_widget "$window" "$log" "$1" "$2")" || fail "no widget $1"
    xdotool mousemove --window "$window" "$x" "$y"
    sleep 0.3
    since=$(wc -l <"$log")
    xdotool click 1 mousemove --window "$window" 2 "$park_y"
    done_line=$(wait_widget_long "$3" "$4" "$since") || fail "no widget $3 after clicking $1"
    sleep 0.2  # the frame that shows it is drawn
    # From the first frame built after the click (the button pressed) to the last picture
    # drawn by the frame that showed the widget.
    awk -F'\t' -v since="$since" -v last="$done_line" '
        NR > since && $1 == "frame_time" && start == "" { start = $2; prev = $2 }
        NR > since && $1 == "frame_drawn" {
            if (NR > last && done) exit
            if ($2 - prev > gap) gap = $2 - prev
            prev = $2
            ++pictures
            if (NR > last) done = 1
        }
        END { printf "%.0f %d %.2f\n", gap * 1000, pictures, prev - start }' "$log"
}

programs=(after)
[ -n "${BEFORE:-}" ] && programs=(before after)
: >"$work/results.txt"
for _ in $(seq "$runs"); do
    for which in "${programs[@]}"; do
        program=build/src/quillmere
        [ "$which" = before ] && program=$BEFORE
        start_program "$program"
        read -r _ park_y <<<"$(wait_widget "$window" "$log" "Select all" "##central_panel")"
        park_y=$((park_y + 200))
        echo "$which load $(measure Load "##top_panel" 1 "##central_panel")" >>"$work/results.txt"
        if [ -n "${OVERWRITE:-}" ]; then
            click_widget "$window" "$log" "Overwrite the source file (with backup)" \
                "##change_panel" || fail "no overwrite choice"
        fi
        click_widget "$window" "$log" "##gold" || fail "no gold field"
        xdotool type --delay 30 "+5000"
        sleep 0.3
        if [ -n "${OVERWRITE:-}" ]; then
            click_widget "$window" "$log" WRITE "##change_panel" || fail "no WRITE"
            echo "$which write $(measure Continue "" OK "Done###")" >>"$work/results.txt"
        else
            echo "$which write $(measure WRITE "##change_panel" OK "Done###")" >>"$work/results.txt"
        fi
        stop_program
    done
done

figures() { awk -v who="$1" -v what="$2" -v column="$3" '$1 == who && $2 == what { print $column }' "$work/results.txt"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
largest() { sort -g | tail -n1; }
echo "longest time between two pictures while the work runs and the pointer rests," \
    "$runs runs, ${megabytes} MB save (long lines)${OVERWRITE:+, WRITE over the loaded save}"
printf '%-6s %-8s %12s %13s %10s %10s\n' "" "" "median (ms)" "largest (ms)" "pictures" "seconds"
for what in load write; do
    for which in "${programs[@]}"; do
        printf '%-6s %-8s %12s %13s %10s %10s\n' "$what" "$which" \
            "$(figures "$which" "$what" 3 | median)" "$(figures "$which" "$what" 3 | largest)" \
            "$(figures "$which" "$what" 4 | median)" "$(figures "$which" "$what" 5 | median)"
    done
done
echo "goal: a new picture at least every 100 ms while work runs"
