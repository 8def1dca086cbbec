#!/usr/bin/env bash
# Does the window freeze? The longest gap between two frames the program builds while the
# mouse keeps moving over it (xdotool, one move every $STEP_SECONDS), under Xvfb with Mesa's
# software GL, in three situations, each run in a fresh program:
#   idle        nothing to do: only the mouse moves
#   Load        pressing "Load" on a save of $1 MB (default 100) until its roster shows
#   WRITE       "+5000" gold, WRITE as a new file (fresh read, "before-write" backup of the
#               folder, safe write with its read-back) until the "Done" message shows
# Each run measures the program twice, in turn: with its work on a thread of its own (now),
# and with the work on the window's thread (the test-only QUILLMERE_WORK_INLINE, as before),
# the reference. The program prints the time of every frame it builds under the test-only
# QUILLMERE_FRAME_COUNTS. Prints the median and the largest of $RUNS runs (default 3); reports
# only, nothing here fails on a number. QUILLMERE_PROGRAM measures another build of the
# program; the default is build/src/quillmere. A program built without the measuring switches
# (-DQUILLMERE_MEASURING=OFF, as every release file is) cannot run the reference: it says so,
# and so does this script.
#
#   scripts/measure_freeze.sh [megabytes]
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-100}
runs=${RUNS:-3}
step_seconds=${STEP_SECONDS:-0.01}
program=${QUILLMERE_PROGRAM:-build/src/quillmere}

if [ "${2:-}" != inside ]; then
    source scripts/under_xvfb.sh
    rerun_under_xvfb "$0" "quillmere save_memory" "$megabytes"
fi

work=$(mktemp -d)
# The program's log (a line per frame) goes to a memory file system where there is one: on
# the disk, its writes are held back by the kernel while the work writes 200 MB there, and
# the window's thread would wait on the measuring itself (gaps of 150-250 ms that the program
# without the log does not have).
log_dir=$work
[ -d /dev/shm ] && [ -w /dev/shm ] && log_dir=$(mktemp -d -p /dev/shm)
ln -s "$log_dir/log" "$work/log"
app_pid=""
trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; rm -rf "$work"; [ "$log_dir" = "$work" ] || rm -rf "$log_dir"' EXIT
source scripts/widgets.sh
fail() {
    echo "measure_freeze: $*" >&2
    grep -v '^frame' "$work/log" 2>/dev/null | tail -n 20 >&2 || true
    exit 1
}

build/bench/save_memory make long-lines "$work/big.ini" "$megabytes"
title="Quillmere: safe, non-destructive"

# Starts the program; $1 "inline" runs its work on the window's thread.
start_program() {
    local inline=()
    [ "$1" = inline ] && inline=(QUILLMERE_WORK_INLINE=1)
    rm -rf "$work/saves" "$work/backups"
    mkdir -p "$work/saves"
    cp examples/saves/Save2.ini examples/saves/battlesave.ini "$work/saves/"
    touch -d '2024-01-02 10:00' "$work/saves"/*.ini
    cp "$work/big.ini" "$work/saves/Save1.ini"  # the newest: chosen at start
    env "${inline[@]}" QUILLMERE_WIDGET_DUMP=1 QUILLMERE_FRAME_COUNTS=1 "$program" --dir "$work/saves" \
        --backups "$work/backups" >/dev/null 2>"$work/log" &
    app_pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -n1) ||
        fail "the window did not appear"
    read -r _ select_y <<<"$(wait_widget "$window" "$work/log" "Select all" "##central_panel")"
    if grep -q '^QUILLMERE_WORK_INLINE is ignored' "$work/log"; then
        fail "$program is built without the measuring switches (QUILLMERE_MEASURING=OFF)"
    fi
}

stop_program() {
    python3 scripts/close_x11_window.py "$window"
    wait "$app_pid" || fail "the program ended with status $?"
    app_pid=""
}

# xdotool commands that sweep the pointer over the roster area for about $1 seconds.
motion() {
    local steps x y i
    steps=$(echo "$1 / $step_seconds" | bc)
    for i in $(seq 0 "$steps"); do
        x=$((40 + (i % 32) * 20))
        y=$((select_y + 60 + (i / 32 % 8) * 20))
        printf 'mousemove --window %s %d %d sleep %s ' "$window" "$x" "$y" "$step_seconds"
    done
}

# Clicks the widget $1 (in window $2; empty: only the motion), moving the mouse for $3
# seconds from then on (and half a second before), and waits for widget $4 in window $5 (empty: for the motion to
# end). Prints "<longest gap in ms> <seconds until done>" over the frames built from the
# click until the widget showed.
measure() {
    local since commands=() done_line at x y
    # The mouse moves for half a second before the click too, so the frames measured from
    # here on all follow a move.
    # shellcheck disable=SC2207
    commands=($(motion 0.5))
    if [ -n "$1" ]; then
        read -r x y <<<"$(wait_widget "$window" "$work/log" "$1" "$2")" || fail "no widget $1"
        commands+=(mousemove --window "$window" "$x" "$y" click 1)
    fi
    # shellcheck disable=SC2207
    commands+=($(motion "$3"))
    since=$(wc -l <"$work/log")
    xdotool "${commands[@]}" &
    local mover=$!
    if [ -n "$4" ]; then
        at=$(wait_widget_long "$4" "$5" "$since") || fail "no widget $4 after clicking $1"
    fi
    wait "$mover"
    done_line=${at:-$(wc -l <"$work/log")}
    # From a quarter of a second into the motion (a frame the caret asked for may come
    # first) up to the end of the frame that drew the widget: its time is printed after it.
    awk -F'\t' -v since="$since" -v last="$done_line" '
        NR > since && $1 == "frame_time" {
            if (first == "") first = $2
            if (prev != "" && prev >= first + 0.25 && $2 - prev > gap) gap = $2 - prev
            prev = $2
            if (NR > last) exit
        }
        END { printf "%.0f %.2f\n", gap * 1000, prev - first }' "$work/log"
}

# The log line at which widget $1 of window $2 shows after line $3 (up to two minutes).
wait_widget_long() {
    local line
    for _ in $(seq 1200); do
        line=$(awk -F'\t' -v label="$1" -v win="$2" -v since="$3" '
            NR > since && $1 == "widget" && $3 == label && index($2, win) == 1 { print NR; exit }
            ' "$work/log")
        [ -n "$line" ] && { echo "$line"; return 0; }
        kill -0 "$app_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

: >"$work/results.txt"
for _ in $(seq "$runs"); do
    for mode in threaded inline; do
        start_program "$mode"
        echo "$mode idle $(measure "" "" 2 "" "")" >>"$work/results.txt"
        echo "$mode load $(measure Load "##top_panel" 6 1 "##central_panel")" >>"$work/results.txt"
        click_widget "$window" "$work/log" "##gold" || fail "no gold field"
        xdotool type --delay 30 "+5000"
        sleep 0.3
        echo "$mode write $(measure WRITE "##change_panel" 15 OK "Done###")" >>"$work/results.txt"
        stop_program
        [ -f "$work/saves/Save3.ini" ] || fail "WRITE did not write Save3.ini"
    done
done

# Column $3 (gap) or $4 (seconds) of the lines of mode $1 and situation $2.
figures() { awk -v mode="$1" -v what="$2" -v column="$3" '$1 == mode && $2 == what { print $column }' "$work/results.txt"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
largest() { sort -g | tail -n1; }
echo "longest gap between two frames while the mouse moves (${step_seconds} s between moves)," \
    "$runs runs, ${megabytes} MB save, $program"
printf '%-8s %-28s %12s %13s %13s\n' "" "" "median (ms)" "largest (ms)" "measured (s)"
for what in idle load write; do
    for mode in threaded inline; do
        label="now: work on its own thread"
        [ "$mode" = inline ] && label="before: work inline"
        printf '%-8s %-28s %12s %13s %13s\n' "$what" "$label" "$(figures "$mode" "$what" 3 | median)" \
            "$(figures "$mode" "$what" 3 | largest)" "$(figures "$mode" "$what" 4 | median)"
    done
done
echo "goal: no gap above 100 ms while a save loads or is written"
