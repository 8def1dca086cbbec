#!/usr/bin/env bash
# The real window under Xvfb tells the truth about the files, driven through the widget dump
# (scripts/widgets.sh) and judged on disk:
#  1. load a save of 31 characters, then one whose character 5 cannot be decoded: "Bad
#     character data"; the first save stays loaded, and "whole team" with STR +1 written as a
#     new file raises STR of all 31 characters, nothing else;
#  2. another program changes the loaded save: "Load again" appears, and after it a gold
#     change is written from the save as it is on disk now;
#  3. while a WRITE with a queued item is held in its reading of the save (a FUSE mount that
#     holds the reads), "remove" is clicked and a save is dropped onto the window (XDND, as a
#     file manager drops): the drop is answered with a message and the item stays queued, so
#     the WRITE writes it; dropped again once no work runs, the save is loaded and written.
set -euo pipefail
cd "$(dirname "$0")/../.."
DRIVE_NAME=xvfb_truth
source scripts/drive_window.sh

# The numbers of a record stream after its text entry $2 (all of them when $2 is empty), for
# every value of section $3 of save $1: one line per key, the numbers joined by spaces.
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
    if not marker:
        at = -1  # no marker: every number
    else:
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
# The form cleared, gold "+1", WRITE as a new file, until "Done" ($1 names the save for the
# message).
write_gold_plus_one() {
    click "Clear form" "##edit_panel"
    click "##gold" "##edit_panel"
    xdotool type --delay 50 "+1"
    sleep 0.3
    mark
    click "WRITE"
    await_new "OK" "Done###" || fail "no \"Done\" after WRITE of $1"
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

# 2. Another program changes the loaded save: "Load again" appears; after it, a gold change is
#    written from the save as it is now.
python3 - "$work/saves/Save1.ini" 4321 <<'PY'
import re, struct, sys
path, gold = sys.argv[1], float(sys.argv[2])
data = open(path, "rb").read().decode("latin-1")
section = None
out = []
for line in data.split("\n"):
    text = line.rstrip("\r")
    if len(text) >= 2 and text[0] == "[" and text[-1] == "]":
        section = text[1:-1]
    m = re.fullmatch(r'0="(.*)"', text)
    if m and section == "Game Data":
        blob = bytearray(bytes.fromhex(m.group(1)))
        pos, numbers = 12, 0
        while pos + 12 <= len(blob):  # the gold is the second number
            tag = struct.unpack_from("<I", blob, pos)[0]
            if tag == 1:
                pos += 8 + struct.unpack_from("<I", blob, pos + 4)[0]
                continue
            numbers += 1
            if numbers == 2:
                struct.pack_into("<d", blob, pos + 4, gold)
                break
            pos += 12
        line = '0="' + blob.hex().upper() + '"' + line[len(text):]
    out.append(line)
open(path, "wb").write("\n".join(out).encode("latin-1"))
PY
[ "$(gold_of "$work/saves/Save1.ini")" = 4321 ] || fail "the test could not change the gold"
await "Load again" "##central_panel" || fail "no \"Load again\" after Save1.ini changed on disk"
click "Load again" "##central_panel"
write_gold_plus_one "the save loaded again"
click "OK" "Done###"
[ -f "$work/saves/Save5.ini" ] || fail "no Save5.ini written: $(files_in "$work/saves")"
[ "$(gold_of "$work/saves/Save5.ini")" = 4322 ] ||
    fail "Save5.ini holds gold $(gold_of "$work/saves/Save5.ini"), not 4321 + 1"
drive_close

# 3. A write held at a known point: the save folder is a FUSE mount (tests/fuse/failing_fs.c)
#    whose reads of Save1.ini wait while a gate file exists, so WRITE's reading of the save
#    lasts exactly as long as the test needs, however slow the machine. Meanwhile "remove"
#    on the queued item and a dropped save: the drop is answered with a message, and the item
#    stays queued, so the WRITE, once the read goes on, writes it. Where FUSE cannot mount,
#    this part skips, saying so (parts 1 and 2 have run by then).
FAILING_FS_STEP="xvfb_truth's write held in its read"
source scripts/failing_fs.sh
mount_point=$work/third
trap 'failing_fs_drive_cleanup "$mount_point"' EXIT
gate=$work/hold-reads
mkdir -p "$work/backing" "$mount_point" "$work/other"
cp examples/saves/Save1.ini "$work/backing/"
cp examples/saves/Save2.ini "$work/other/Dropped.ini"
FAILING_FS_HANG_READS=Save1.ini FAILING_FS_HOLD_WHILE=$gate \
    failing_fs_mount "$work/backing" 1000 "$mount_point"
drive_program --dir "$mount_point" --backups "$work/backups" --game "$PWD/examples/game"
click "Load"
await "1" "##central_panel" || fail "Save1.ini did not load"
click "##item_choice" "##edit_panel"
click "Amber Salve" "##Combo"  # the first in the list
click "Add" "##edit_panel"
await "remove" "##edit_panel" || fail "the item was not queued"
touch "$gate"
mark
click "WRITE"
held=""
for _ in $(seq 600); do
    grep -q $'^widget\t##status_panel\t\(Reading\|Backing\|Writing\)' \
        <(tail -n +$((drive_since + 1)) "$work/widgets.log") && held=1 && break
    sleep 0.1
done
[ -n "$held" ] || fail "WRITE showed no progress while its read was held"
drop "$work/other/Dropped.ini"
await_new "OK" "Not opened###" || fail "a save dropped during the write got no word"
click "OK" "Not opened###"
click "remove" "##edit_panel"
[ ! -e "$work/backing/Save2.ini" ] || fail "the write went on while its read was held"
mark
rm "$gate"
await_new "OK" "Done###" || fail "no \"Done\" for the item still queued"
click "OK" "Done###"
# Its id: 320 + its record's index in Items.csv, the header line being record 0.
salve=$(awk -F, '$1 == "Amber Salve" { print 320 + NR - 1 }' examples/game/Items.csv)
salves() { numbers_after "$1" "" Storage | tr ' ' '\n' | grep -cx "$salve" || true; }
[ "$(salves "$work/backing/Save2.ini")" -eq $(($(salves "$work/backing/Save1.ini") + 1)) ] ||
    fail "Save2.ini does not hold the one Amber Salve queued"
# Dropped now, the save is loaded: WRITE makes its gold + 1 in its own folder.
drop "$work/other/Dropped.ini"
await "1" "##central_panel" || fail "the dropped save did not load"
write_gold_plus_one "the dropped save"
written=$(cd "$work/other" && ls | grep -vxF Dropped.ini || true)
[ "$(echo "$written" | wc -w)" -eq 1 ] || fail "expected one new save beside Dropped.ini: $written"
[ "$(gold_of "$work/other/$written")" = $(($(gold_of "$work/other/Dropped.ini") + 1)) ] ||
    fail "$written is not the dropped save with gold + 1"
drive_close 60
echo "xvfb_truth: after a failed load, whole team reached all 31 characters; a save changed" \
    "on disk was loaded again and written from its new gold; during a write, remove took no" \
    "click and a dropped save was answered; dropped afterwards it was loaded and written"
