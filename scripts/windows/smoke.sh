#!/usr/bin/env bash
# Opens quillmere.exe under Wine on a copy of the demo saves, waits for its window, takes a
# screenshot into BUILD_TREE/smoke/ and closes the window the way a user would (Alt+F4).
# Wine has no Segoe UI: DejaVu Sans stands in for it as C:\Windows\Fonts\segoeui.ttf during
# the run, so the font the program loads on Windows is loaded here too (… and → show).
# Needs a running X server and the Wine environment of wine-env.sh.
#   smoke.sh BUILD_TREE
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
out=$(cd "$1" && pwd)
title="Quillmere: safe, non-destructive"
smoke=$out/smoke
rm -rf "$smoke"
mkdir -p "$smoke/saves"
if [ -d "$repo/examples/saves" ]; then
    cp -R "$repo/examples/saves/." "$smoke/saves/"
fi

stand_in_font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
segoe=$WINEPREFIX/drive_c/windows/Fonts/segoeui.ttf
if [ -f "$stand_in_font" ] && [ ! -e "$segoe" ]; then
    cp "$stand_in_font" "$segoe"
    trap 'rm -f "$segoe"' EXIT
fi

# Run from the smoke folder, so a file the program writes by mistake stays there.
cd "$smoke"
wine "$out/quillmere.exe" --dir "$(winepath -w "$smoke/saves")" \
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
