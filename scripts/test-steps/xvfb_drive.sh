#!/usr/bin/env bash
# Drives the real program under Xvfb with xdotool: load a save, type a gold change, WRITE as
# a new file, press "OK"; then checks on disk that the new save holds the new gold, that
# nothing else in it changed, and that a "before-write" backup appeared.
# Widgets are found by label through the program's test-only QUILLMERE_WIDGET_DUMP output.
set -euo pipefail
cd "$(dirname "$0")/../.."
program=${QUILLMERE_PROGRAM:-build/src/quillmere}
[ -x "$program" ] || { echo "xvfb_drive: $program not built" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "xvfb_drive: $*" >&2
    echo "--- last widget lines:" >&2
    tail -n 20 "$work/widgets.log" >&2 || true
    exit 1
}

mkdir -p "$work/saves"
cp examples/saves/*.ini "$work/saves/"
# Save1.ini is the newest, so the program selects it at start.
touch -d '2024-01-02 10:00' "$work/saves"/*.ini
touch "$work/saves/Save1.ini"

# A display number Xvfb picks itself.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

LIBGL_ALWAYS_SOFTWARE=1 QUILLMERE_WIDGET_DUMP=1 "$program" --dir "$work/saves" --backups "$work/backups" \
    >/dev/null 2>"$work/widgets.log" &
app_pid=$!

window=$(timeout 20 xdotool search --sync --name '^Quillmere: safe, non-destructive$' | head -n1) ||
    fail "the window did not appear"

source scripts/widgets.sh
click() { click_widget "$window" "$work/widgets.log" "$@" || fail "cannot click '$1'"; }
await() { wait_widget "$window" "$work/widgets.log" "$@" >/dev/null; }

gold_of() {
    python3 - "$1" <<'PY'
import re, struct, sys
section, blob = None, None
for line in open(sys.argv[1], "rb").read().decode("latin-1").split("\n"):
    line = line.rstrip("\r")
    if len(line) >= 2 and line[0] == "[" and line[-1] == "]":
        section = line[1:-1]
        continue
    m = re.fullmatch(r'(\d+)="(.*)"', line)
    if m and section == "Game Data" and m.group(1) == "0":
        blob = bytes.fromhex(m.group(2))
numbers, pos = [], 12
while blob is not None and pos + 4 <= len(blob):
    tag = struct.unpack_from("<I", blob, pos)[0]
    if tag == 0 and pos + 12 <= len(blob):
        numbers.append(struct.unpack_from("<d", blob, pos + 4)[0])
        pos += 12
    elif tag == 1 and pos + 8 <= len(blob):
        numbers.append(None)
        pos += 8 + struct.unpack_from("<I", blob, pos + 4)[0]
    else:
        break
print("%.0f" % numbers[1])
PY
}

click "Load"
await "1" "##central_panel" || fail "the save did not load"  # the roster's first row
click "##gold"
xdotool type --delay 50 "+5000"
sleep 0.3
click "WRITE"
await "OK" "Done###" || fail "no \"Done\" message after WRITE"
mkdir -p build/smoke
import -window root build/smoke/drive_done.png 2>/dev/null || true  # for a look, not checked
click "OK" "Done###"

new_files=$(cd "$work/saves" && ls | grep -vxF -e Save1.ini -e Save2.ini -e battlesave.ini || true)
[ "$new_files" = "Save3.ini" ] || fail "expected one new save Save3.ini, found: $new_files"
source_gold=$(gold_of "$work/saves/Save1.ini")
new_gold=$(gold_of "$work/saves/Save3.ini")
[ "$new_gold" -eq $((source_gold + 5000)) ] ||
    fail "Save3.ini holds gold $new_gold, expected $((source_gold + 5000))"
changed=$(diff <(tr -d '\r' <"$work/saves/Save1.ini") <(tr -d '\r' <"$work/saves/Save3.ini") |
    grep -c '^>' || true)
[ "$changed" -eq 1 ] || fail "$changed lines changed, expected only the gold line"
[ "$(tr -cd '\r' <"$work/saves/Save1.ini" | wc -c)" -eq "$(tr -cd '\r' <"$work/saves/Save3.ini" | wc -c)" ] ||
    fail "line endings changed"

backup=$(ls -d "$work/backups"/*_before-write 2>/dev/null | head -n1)
[ -n "$backup" ] || fail "no before-write backup in $work/backups"
cmp -s "$backup/Save1.ini" "$work/saves/Save1.ini" || fail "the backup's Save1.ini differs"
[ "$(cat "$backup/source.txt")" = "$work/saves" ] || fail "source.txt does not name the save folder"

# Close it the way a window manager does; it must end on its own.
python3 scripts/close_x11_window.py "$window"
for _ in $(seq 50); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the window did not close within 5 s"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit status $status"

echo "xvfb_drive: wrote Save3.ini with gold $new_gold (was $source_gold); backup $(basename "$backup")"
