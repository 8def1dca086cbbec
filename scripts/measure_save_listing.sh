#!/usr/bin/env bash
# Does listing the save folder hold up the window? The save folder is a FUSE share
# (tests/fuse/failing_fs.c) on which every request takes $DELAY_US microseconds (default
# 1000: a network share or a cloud-synced folder) and which holds $1 saves (default 200).
# Under Xvfb with Mesa's software GL, in two situations, each in a fresh program:
#   start     from starting the program on the share until it builds its first frame
#   typed     the share's folder typed into the Folder field (Return), the mouse moving on
#             for 3 s: the longest gap between two frames built
# Each run measures the program twice, in turn: with the listing on a thread of its own
# (now), and with the work on the window's thread (the test-only QUILLMERE_WORK_INLINE, as
# before: the listing is then answered at once), the reference. Prints the median and the
# largest of $RUNS runs (default 5); reports only, nothing here fails on a number. Skips,
# saying so, where FUSE cannot mount.
#
#   scripts/measure_save_listing.sh [saves]
set -euo pipefail
cd "$(dirname "$0")/.."
saves=${1:-200}
runs=${RUNS:-5}
delay_us=${DELAY_US:-1000}
program=${QUILLMERE_PROGRAM:-build/src/quillmere}

if [ "${2:-}" != inside ]; then
    source scripts/under_xvfb.sh
    rerun_under_xvfb "$0" "quillmere" "$saves"
fi

FAILING_FS_STEP="save listing measure"
source scripts/failing_fs.sh
work=$(mktemp -d)
mount_point=$work/share
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
    failing_fs_unmount "$mount_point"
    rm -rf "$work"
}
trap cleanup EXIT
source scripts/widgets.sh
fail() {
    echo "measure_save_listing: $*" >&2
    grep -v '^frame' "$work/log" 2>/dev/null | tail -n 20 >&2 || true
    exit 1
}

mkdir -p "$work/backing/saves" "$work/local" "$mount_point"
for n in $(seq "$saves"); do cp examples/saves/Save2.ini "$work/backing/saves/Save$n.ini"; done
# The kernel asks the share every time: no cached names or attributes.
FAILING_FS_DELAY_US=$delay_us failing_fs_mount "$work/backing" 1000000000 "$mount_point" \
    -o attr_timeout=0,entry_timeout=0,negative_timeout=0
title="Quillmere: safe, non-destructive"
now() { python3 -c 'import time; print(f"{time.monotonic():.6f}")'; }

# Starts the program on folder $2; $1 "inline" runs its work on the window's thread. Sets
# first_frame_ms: from the start to the first frame built.
start_program() {
    local inline=() started first
    [ "$1" = inline ] && inline=(QUILLMERE_WORK_INLINE=1)
    rm -rf "$work/backups"
    started=$(now)
    env "${inline[@]}" QUILLMERE_WIDGET_DUMP=1 QUILLMERE_FRAME_COUNTS=1 "$program" --dir "$2" \
        --backups "$work/backups" >/dev/null 2>"$work/log" &
    app_pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" | head -n1) ||
        fail "the window did not appear"
    wait_widget "$window" "$work/log" "Load" "##top_panel" >/dev/null || fail "no first frame"
    if grep -q '^QUILLMERE_WORK_INLINE is ignored' "$work/log"; then
        fail "$program is built without the measuring switches (QUILLMERE_MEASURING=OFF)"
    fi
    first=$(awk -F'\t' '$1 == "frame_time" { print $2; exit }' "$work/log")
    first_frame_ms=$(echo "($first - $started) * 1000" | bc)
}

stop_program() {
    python3 scripts/close_x11_window.py "$window"
    wait "$app_pid" || fail "the program ended with status $?"
    app_pid=""
}

# The share's folder typed into the Folder field, then Return, the mouse moving from half a
# second before it to 3 s after. Prints the longest gap in ms between two frames built.
measure_typed() {
    local since commands=() i
    click_widget "$window" "$work/log" "##folder" "##top_panel" || fail "no Folder field"
    xdotool key ctrl+a
    xdotool type --delay 20 "$mount_point/saves"
    sleep 0.3
    since=$(wc -l <"$work/log")
    # The mouse moves for half a second before Return too: the frame that takes Return and
    # the one before it are both measured.
    for i in $(seq 0 350); do
        [ "$i" -eq 50 ] && commands+=(key Return)
        commands+=(mousemove --window "$window" $((40 + (i % 32) * 20)) $((300 + (i / 32 % 8) * 20)) sleep 0.01)
    done
    xdotool "${commands[@]}"
    sleep 0.5
    awk -F'\t' -v since="$since" '
        NR > since && $1 == "frame_time" {
            if (prev != "" && $2 - prev > gap) gap = $2 - prev
            prev = $2
        }
        END { printf "%.0f\n", gap * 1000 }' "$work/log"
}

: >"$work/results.txt"
for _ in $(seq "$runs"); do
    for mode in threaded inline; do
        start_program "$mode" "$mount_point/saves"
        echo "$mode start $first_frame_ms" >>"$work/results.txt"
        stop_program
        start_program "$mode" "$work/local"
        echo "$mode typed $(measure_typed)" >>"$work/results.txt"
        stop_program
    done
done

figures() { awk -v mode="$1" -v what="$2" '$1 == mode && $2 == what { print $3 }' "$work/results.txt"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
largest() { sort -g | tail -n1; }
echo "save folder on a share taking ${delay_us} us per request, $saves saves, $runs runs, $program"
printf '%-6s %-60s %11s %13s\n' "" "" "median (ms)" "largest (ms)"
for what in start typed; do
    for mode in threaded inline; do
        label="now: listing on its own thread"
        [ "$mode" = inline ] && label="before: listing on the window's thread"
        [ "$what" = start ] && label="$label, to the first frame" ||
            label="$label, longest gap"
        printf '%-6s %-60s %11.0f %13.0f\n' "$what" "$label" "$(figures "$mode" "$what" | median)" \
            "$(figures "$mode" "$what" | largest)"
    done
done
echo "goal: no gap between frames built above 50 ms"
