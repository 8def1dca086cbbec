#!/usr/bin/env bash
# Starts the real program under Xvfb (Mesa software GL) on a copy of the demo saves, waits for
# its window, presses "Load" (found through the widget dump), takes a screenshot into
# build/smoke/, closes the window the way a window manager does (WM_DELETE_WINDOW) and
# requires a clean exit.
set -euo pipefail
cd "$(dirname "$0")/../.."
title="Quillmere: safe, non-destructive"

if [ "${1:-}" != inside ]; then
    out=build/smoke
    rm -rf "$out"
    mkdir -p "$out"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cp -r examples/saves "$work/saves"
    export LIBGL_ALWAYS_SOFTWARE=1 SMOKE_WORK="$work" SMOKE_OUT="$out"
    xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" inside
    exit
fi

fail() {
    echo "smoke: $*" >&2
    tail -n 20 "$SMOKE_OUT/stderr.txt" >&2 || true
    exit 1
}
source scripts/widgets.sh

QUILLMERE_WIDGET_DUMP=1 build/src/quillmere --dir "$SMOKE_WORK/saves" --backups "$SMOKE_WORK/backups" \
    2>"$SMOKE_OUT/stderr.txt" &
pid=$!
window=$(timeout 30 xdotool search --sync --name "^$title\$" | head -1) ||
    fail "no window titled '$title' within 30 s"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"

# The screenshot then shows the demo roster.
click_widget "$window" "$SMOKE_OUT/stderr.txt" Load "##top_panel" || fail "cannot press Load"
wait_widget "$window" "$SMOKE_OUT/stderr.txt" 1 "##central_panel" >/dev/null ||
    fail "the demo save did not load"
sleep 0.5
import -window root "$SMOKE_OUT/window.png"
mean=$(convert "$SMOKE_OUT/window.png" -colorspace Gray -format "%[fx:mean]" info:)
awk -v m="$mean" 'BEGIN { exit !(m > 0.02) }' || fail "the screenshot is blank (mean $mean)"

python3 scripts/close_x11_window.py "$window"
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "the window did not close within 5 s"; }
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "smoke: window opened, drew, closed cleanly; screenshot $SMOKE_OUT/window.png"
