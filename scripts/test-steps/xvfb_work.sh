#!/usr/bin/env bash
# The real window under Xvfb while a large save is written, driven through the widget dump
# (scripts/widgets.sh):
#  1. WRITE as a new file: the window goes on drawing and shows the work's progress in place
#     of the status line ("Writing Save3.ini…"), then "Done"; the new file is the source with
#     only the gold changed;
#  2. WRITE over the source, "Continue", and the window is closed at once: the program ends
#     with status 0 once the write has ended, the file it wrote is whole, and no temporary
#     file is left beside it;
#  3. the same, ended by SIGTERM, SIGHUP and SIGINT (logout, a closed terminal, Ctrl-C) in
#     turn: each write ends whole or stops before its rename, the program ends with status 0,
#     and neither a temporary file nor a half-made backup is left.
set -euo pipefail
cd "$(dirname "$0")/../.."
DRIVE_NAME=xvfb_work
source scripts/drive_window.sh
megabytes=${XVFB_WORK_MEGABYTES:-40}

maker=build/bench/save_memory
[ -x "$maker" ] || fail "$maker not built"
mkdir -p "$work/saves"
cp examples/saves/Save2.ini examples/saves/battlesave.ini "$work/saves/"
touch -d '2024-01-02 10:00' "$work/saves"/*.ini
"$maker" make long-lines "$work/saves/Save1.ini" "$megabytes"  # the newest: chosen at start

# The written file $1 holds the bytes of $2 but for the gold (same length in hexadecimal),
# and no temporary file is left beside it.
same_but_gold() {
    [ -f "$1" ] || fail "$(basename "$1") was not written"
    [ "$(stat -c %s "$1")" = "$(stat -c %s "$2")" ] ||
        fail "$(basename "$1") has another size than the source"
    local differing
    differing=$(cmp -l "$2" "$1" | wc -l || true)
    [ "$differing" -ge 1 ] && [ "$differing" -le 16 ] ||
        fail "$(basename "$1") differs from the source in $differing bytes, not only the gold"
    [ ! -e "$1.tmp" ] || fail "a temporary file is left beside $(basename "$1")"
}

# Loads the chosen save and types $1 into the gold field.
load_and_add_gold() {
    click "Load"
    await "1" "##central_panel" || fail "the save did not load"
    click "##gold"
    xdotool type --delay 50 "$1"
    sleep 0.3
}

# WRITE over the source and "Continue"; the write starts.
overwrite_source() {
    click "Overwrite the source file (with backup)" "##change_panel"
    mark
    click "WRITE"
    await_new "Continue" "Confirm" || fail "no question for overwriting the source"
    mark
    click "Continue" "Confirm"
}

drive_display 1280x1024
drive_program --dir "$work/saves" --backups "$work/backups"

# 1. WRITE shows its progress, then "Done".
load_and_add_gold "+5000"
mark
click "WRITE"
for _ in $(seq 600); do
    [ -n "$(widget_box "$work/widgets.log" "Writing Save3.ini…" "##status_panel" "$drive_since")" ] && break
    sleep 0.1
done
[ -n "$(widget_box "$work/widgets.log" "Writing Save3.ini…" "##status_panel" "$drive_since")" ] ||
    fail "no progress \"Writing Save3.ini…\" in the status line"
await_new "OK" "Done###" || fail "no \"Done\" message after WRITE"
click "OK" "Done###"
same_but_gold "$work/saves/Save3.ini" "$work/saves/Save1.ini"

# 2. WRITE over the source, "Continue", and the window closes at once: the write ends whole
#    before the program does.
cp "$work/saves/Save1.ini" "$work/original.ini"
overwrite_source
drive_close 60  # the write ends first
closed_early=yes
[ -n "$(widget_box "$work/widgets.log" "OK" "Done###" "$drive_since")" ] && closed_early=no
same_but_gold "$work/saves/Save1.ini" "$work/original.ini"
echo "xvfb_work: a ${megabytes} MB save written with its progress shown; closed during the" \
    "second write (before its end was shown: $closed_early), which ended whole"

# 3. Stop signals during a write: the save is the old one or the new one, whole.
stopped_before_rename=0
for signal in TERM HUP INT; do
    cp "$work/saves/Save1.ini" "$work/original.ini"
    drive_program --dir "$work/saves" --backups "$work/backups"
    load_and_add_gold "+1"
    overwrite_source
    drive_signal "$signal" 60
    if cmp -s "$work/saves/Save1.ini" "$work/original.ini"; then
        stopped_before_rename=$((stopped_before_rename + 1))
    else
        same_but_gold "$work/saves/Save1.ini" "$work/original.ini"
    fi
    [ -z "$(find "$work/saves" -name '*.tmp')" ] || fail "SIG$signal left a temporary file"
    for backup in "$work/backups"/*/; do
        [ -f "$backup/source.txt" ] || fail "SIG$signal left a half-made backup $backup"
        [ ! -e "$backup/copying.tmp" ] || fail "SIG$signal left a part file in $backup"
    done
done
echo "xvfb_work: SIGTERM, SIGHUP and SIGINT during a write each ended the program with" \
    "status 0 and left the save whole ($stopped_before_rename stopped before the rename)," \
    "with no temporary file and no half-made backup"
