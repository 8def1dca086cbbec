#!/usr/bin/env bash
# The real window under Xvfb draws a frame only when its picture changes, yet never leaves a
# stale picture on screen: moving the pointer over a still part of the window draws nothing,
# within one row builds nothing, onto another row draws its hover;
# covering and uncovering the window, and resizing it, draw it again whole.
# Reads the program's test-only QUILLMERE_FRAME_COUNTS and QUILLMERE_WIDGET_DUMP output.
set -euo pipefail
cd "$(dirname "$0")/../.."
program=${QUILLMERE_PROGRAM:-build/src/quillmere}
[ -x "$program" ] || { echo "xvfb_redraw: $program not built" >&2; exit 1; }
if [ "${1:-}" != inside ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" inside
fi

work=$(mktemp -d)
app_pid=""
trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; rm -rf "$work"' EXIT
source scripts/widgets.sh
fail() {
    echo "xvfb_redraw: $*" >&2
    grep '^frames' "$work/stderr.log" | tail -n 5 >&2 || true
    mkdir -p build/smoke
    cp "$work"/*.png build/smoke/ 2>/dev/null || true
    exit 1
}

mkdir -p "$work/saves"
cp examples/saves/*.ini "$work/saves/"
LIBGL_ALWAYS_SOFTWARE=1 QUILLMERE_FRAME_COUNTS=1 QUILLMERE_WIDGET_DUMP=1 "$program" \
    --dir "$work/saves" --backups "$work/backups" >/dev/null 2>"$work/stderr.log" &
app_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quillmere: safe, non-destructive$' |
    head -n1) || fail "the window did not appear"

# "events built drawn" once the program has gone back to sleep: the same line twice in a row.
settled_counts() {
    local last="" now
    for _ in $(seq 100); do
        sleep 0.3
        now=$(grep '^frames' "$work/stderr.log" | tail -n1 | cut -f2-)
        [ -n "$now" ] && [ "$now" = "$last" ] && { echo "$now"; return 0; }
        last=$now
    done
    fail "the program does not settle"
}
shot() { import -window "$window" "$work/$1.png"; }
# Mean brightness (0..1) of a region WIDTHxHEIGHT+X+Y of a screenshot.
brightness() { convert "$work/$1.png" -crop "$2" -colorspace Gray -format "%[fx:mean]" info:; }

click_widget "$window" "$work/stderr.log" Load "##top_panel" || fail "no Load button"
# The roster's first row: the save is loaded.
wait_widget "$window" "$work/stderr.log" 1 "##central_panel" >/dev/null || fail "nothing loaded"
# The pointer rests on the status line, below every widget.
xdotool mousemove --window "$window" 600 775
read -r events built drawn <<<"$(settled_counts)"

# 1. Moving over a still part of the window builds frames but draws none.
for x in $(seq 600 10 790); do xdotool mousemove --window "$window" "$x" 775; done
read -r events2 built2 drawn2 <<<"$(settled_counts)"
[ $((events2 - events)) -ge 10 ] || fail "the pointer moves did not reach the program"
[ "$built2" -gt "$built" ] || fail "no frame was built for the pointer moves"
[ "$drawn2" -eq "$drawn" ] ||
    fail "$((drawn2 - drawn)) frames drawn for $((events2 - events)) moves over a still area"
shot still

# 2. Moving within one roster row builds nothing (its hover is already drawn); moving onto the
# next row draws that row's hover at once.
read -r row1_x row1_y <<<"$(wait_widget "$window" "$work/stderr.log" 1 "##central_panel")"
read -r _ row2_y <<<"$(wait_widget "$window" "$work/stderr.log" 2 "##central_panel")"
xdotool mousemove --window "$window" "$row1_x" "$row1_y"
read -r events5 built5 drawn5 <<<"$(settled_counts)"
shot row1
for x in $(seq $((row1_x + 5)) 25 $((row1_x + 400))); do
    xdotool mousemove --window "$window" "$x" "$row1_y"
done
read -r events6 built6 drawn6 <<<"$(settled_counts)"
[ $((events6 - events5)) -ge 10 ] || fail "the moves along a row did not reach the program"
[ "$built6" -eq "$built5" ] ||
    fail "$((built6 - built5)) frames built for $((events6 - events5)) moves within one row"
xdotool mousemove --window "$window" "$row1_x" "$row2_y"
read -r events7 built7 drawn7 <<<"$(settled_counts)"
shot row2
[ "$drawn7" -gt "$drawn6" ] || fail "moving onto the next row drew nothing"
differing=$(compare -metric AE "$work/row1.png" "$work/row2.png" null: 2>&1 || true)
[ "$differing" != "0" ] || fail "the next row's hover is not on screen"
xdotool mousemove --window "$window" 600 775
read -r events2 built2 drawn2 <<<"$(settled_counts)"
shot still

# 3. Covered and uncovered: the lost pixels are drawn again, the same as before.
python3 scripts/cover_x11_window.py "$window" 0.5
read -r events3 built3 drawn3 <<<"$(settled_counts)"
shot uncovered
[ "$drawn3" -gt "$drawn2" ] || fail "nothing drawn after the window was uncovered"
differing=$(compare -metric AE "$work/still.png" "$work/uncovered.png" null: 2>&1 || true)
[ "$differing" = "0" ] || fail "$differing pixels differ after the window was uncovered"

# 4. Resized: the whole larger window is drawn, the new area included (the edit panel's
# fields and the status line reach the right edge).
# (Moved to the corner first, so the whole larger window is on the screen.)
xdotool windowmove "$window" 0 0 windowsize "$window" 1270 1000
read -r events4 built4 drawn4 <<<"$(settled_counts)"
shot resized
[ "$drawn4" -gt "$drawn3" ] || fail "nothing drawn after the resize"
size=$(identify -format "%w %h" "$work/resized.png")
[ "$size" = "1270 1000" ] || fail "the window is $size after the resize"
new_area=$(brightness resized 110x1000+1160+0)
awk -v m="$new_area" 'BEGIN { exit !(m > 0.05) }' ||
    fail "the area the resize added is blank (mean $new_area)"

# It closes the way a window manager asks, on its own and cleanly.
python3 scripts/close_x11_window.py "$window"
timeout 5 tail --pid="$app_pid" -f /dev/null || fail "the window did not close within 5 s"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit status $status"

echo "xvfb_redraw: $((events2 - events)) moves drew $((drawn2 - drawn)) frames;" \
    "uncovering drew $((drawn3 - drawn2)), resizing $((drawn4 - drawn3)); the picture stayed whole"
