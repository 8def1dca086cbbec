#!/usr/bin/env bash
# Opens quillmere.exe under Wine on a copy of the demo saves in a folder named with Greek
# letters (the name travels as UTF-16 through the command line), waits for its window,
# presses "Load", takes a screenshot into BUILD_TREE/smoke/ and closes the window the way a
# user would (Alt+F4).
# Wine has no Segoe UI: DejaVu Sans stands in for it as C:\Windows\Fonts\segoeui.ttf during
# the run, so the font the program loads on Windows is loaded here too (… and → show).
# Needs a running X server and the Wine environment of wine-env.sh.
#   smoke.sh BUILD_TREE
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
out=$(cd "$1" && pwd)
title="Quillmere: safe, non-destructive"
smoke=$out/smoke
saves="$smoke/saves \u03a9\u03bc\u03ad\u03b3\u03b1"
saves=$(printf "$saves")
rm -rf "$smoke"
mkdir -p "$saves"
cp -R "$repo/examples/saves/." "$saves/"

stand_in_font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
segoe=$WINEPREFIX/drive_c/windows/Fonts/segoeui.ttf
if [ -f "$stand_in_font" ] && [ ! -e "$segoe" ]; then
    cp "$stand_in_font" "$segoe"
    trap 'rm -f "$segoe"' EXIT
fi

# Run from the smoke folder, so a file the program writes by mistake stays there.
cd "$smoke"
# The widget dump (on stderr) tells where each button is.
QUILLMERE_WIDGET_DUMP=1 wine "$out/quillmere.exe" --dir "$(winepath -w "$saves")" \
    --backups "$(winepath -w "$smoke/backups")" </dev/null >"$smoke/quillmere.log" 2>&1 &
pid=$!

fail() {
    echo "smoke run: $*" >&2
    kill "$pid" 2>/dev/null || true
    cat "$smoke/quillmere.log" >&2
    exit 1
}

window=$(timeout 120 xdotool search --sync --name "^$title\$" | head -n 1) ||
    fail "no window titled \"$title\" within 120 seconds"
[ "$(xdotool getwindowname "$window")" = "$title" ] || fail "the window title differs"
sleep 3  # a few frames

source "$repo/scripts/widgets.sh"
click_widget "$window" "$smoke/quillmere.log" Load "##top_panel" ||
    fail "no \"Load\" button in the widget dump"
# Loaded: the roster table has rows (each row's number is a widget of its own).
wait_widget "$window" "$smoke/quillmere.log" 1 "##central_panel/##roster" >/dev/null ||
    fail "the demo save did not load from the folder"
sleep 1
import -window root "$smoke/window.png"
# A drawn window is not one flat colour.
spread=$(convert "$smoke/window.png" -format '%[fx:standard_deviation]' info:)
awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || fail "the screenshot is blank"

xdotool windowfocus --sync "$window" key alt+F4 || true
for _ in $(seq 60); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
kill -0 "$pid" 2>/dev/null && fail "the window did not close on Alt+F4"
wait "$pid" || fail "quillmere.exe exited with status $?"
echo "Window shown and closed; screenshot: ${smoke#"$repo/"}/window.png"
