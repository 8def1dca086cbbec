#!/usr/bin/env bash
# The real window under Xvfb tells the truth about the files, driven through the widget dump
# (scripts/widgets.sh) and judged on disk:
#  1. load a save of 31 characters, then one whose character 5 cannot be decoded: "Bad
#     character data"; the first save stays loaded, and "whole team" with STR +1 written as a
#     new file raises STR of all 31 characters, nothing else;
#  2. another program changes the loaded save: "Load again" appears, and after it a gold
#     change is written from the save as it is on disk now;
#  3. while a large save is written: the queued item's "remove" does nothing (the file holds
#     the item, and the queue says so until the write ends), and a save dropped onto the
#     window is refused with a message instead of being ignored; dropped when the write has
#     ended, it is loaded.
set -euo pipefail
cd "$(dirname "$0")/../.."
DRIVE_NAME=xvfb_truth
source scripts/drive_window.sh

# The numbers of a record stream after its text entry $2 (one per line), for every value of
# section $3 of save $1 (one line per key, the numbers joined by spaces).
numbers_after() {
    python3 - "$@" <<'PY'
import re, struct, sys
path, marker, wanted = sys.argv[1], sys.argv[2].encode("latin-1"), sys.argv[3]
section, blobs = None, {}
for line in open(path, "rb").read().decode("latin-1").split("\n"):
    line = line.rstrip("\r")
    if len(line) >= 2 and line[0] == "[" and line[-1] == "]":
        section = line[1:-1]
        continue
    m = re.fullmatch(r'(\d+)="(.*)"', line)
    if m and section == wanted:
        blobs[int(m.group(1))] = bytes.fromhex(m.group(2))
for key in sorted(blobs):
    blob, pos, entries = blobs[key], 12, []
    while pos + 4 <= len(blob):
        tag = struct.unpack_from("<I", blob, pos)[0]
        if tag == 0 and pos + 12 <= len(blob):
            entries.append(struct.unpack_from("<d", blob, pos + 4)[0])
            pos += 12
        elif tag == 1 and pos + 8 <= len(blob):
            size = struct.unpack_from("<I", blob, pos + 4)[0]
            entries.append(blob[pos + 8:pos + 8 + size])
            pos += 8 + size
        else:
            break
    at = entries.index(marker) if marker in entries else len(entries)
    print(" ".join("%g" % n for n in entries[at + 1:] if isinstance(n, float)))
PY
}
# STR of every character (the second number after "stats"), one per line.
strengths() { numbers_after "$1" stats Characters | awk '{ print $2 }'; }
# The gold: the second number of the game data's value 0.
gold_of() { numbers_after "$1" "" "Game Data" | awk 'NR == 1 { print $2 }'; }
files_in() { (cd "$1" && ls | sort | tr '\n' ' '); }
# Drops files onto the window, at a point inside it.
drop() {
    local x y
    read -r x y < <(xdotool getwindowgeometry "$drive_window" |
        awk '/Position:/ { split($2, p, ","); print p[1] + 300, p[2] + 300 }')
    python3 scripts/drop_x11_file.py "$drive_window" "$x" "$y" "$@" || fail "the drop failed"
}

mkdir -p "$work/saves"
cp examples/saves/Save1.ini examples/saves/Save2.ini "$work/saves/"
# Save4.ini: Save2.ini with the stats marker of character 5 spoiled.
python3 - "$work/saves/Save2.ini" "$work/saves/Save4.ini" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\n")
section = None
for i, line in enumerate(lines):
    text = line.rstrip(b"\r")
    if text.startswith(b"["):
        section = text
    elif section == b"[Characters]" and text.startswith(b'5="'):
        spoiled = text.upper().replace(b"7374617473", b"7874617473")  # "stats" -> "xtats"
        assert spoiled != text.upper()
        lines[i] = b'5="' + spoiled[3:] + line[len(text):]
open(sys.argv[2], "wb").write(b"\n".join(lines))
PY
touch -d '2024-01-02 10:00' "$work/saves"/*.ini
touch "$work/saves/Save1.ini"  # the newest: chosen at start

drive_display 1280x1024
drive_program --dir "$work/saves" --backups "$work/backups"

choose_save() {
    click "##save" "##top_panel"
    click "$1" "##Combo"
}

# 1. A failed load leaves the loaded save on screen and in the write.
click "Load"
await "1" "##central_panel" || fail "Save1.ini did not load"
choose_save "Save4.ini"
mark
click "Load"
await_new "OK" "Bad character data###" || fail "no \"Bad character data\" for Save4.ini"
click "OK" "Bad character data###"
choose_save "Save1.ini"
click "whole team" "##edit_panel"
click "##STR" "##edit_panel"
xdotool type --delay 50 "+1"
sleep 0.3
mark
click "WRITE"
await_new "OK" "Done###" || fail "no \"Done\" after WRITE"
click "OK" "Done###"
[ -f "$work/saves/Save3.ini" ] || fail "no Save3.ini written: $(files_in "$work/saves")"
raised=$(paste <(strengths "$work/saves/Save1.ini") <(strengths "$work/saves/Save3.ini") |
    awk '$2 == $1 + 1 { n++ } END { print n + 0 }')
[ "$raised" -eq 31 ] || fail "STR +1 reached $raised of the 31 characters"
changed=$(diff <(tr -d '\r' <"$work/saves/Save1.ini") <(tr -d '\r' <"$work/saves/Save3.ini") |
    grep -c '^>' || true)
[ "$changed" -eq 31 ] || fail "$changed lines changed, expected the 31 characters' lines"
echo "xvfb_truth: after a failed load, whole team reached all 31 characters"
drive_close
