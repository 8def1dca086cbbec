#!/usr/bin/env bash
# Drives the real program under Xvfb with xdotool, clicking widgets by label
# (scripts/widgets.sh), then checks the disk:
#  1. load a save, type a gold change, WRITE as a new file, press "OK": the new save holds the
#     new gold, nothing else in it changed, and a "before-write" backup appeared;
#  2. choose another save in the list without pressing Load, WRITE: "Cannot write", and no
#     file derived from the save that was not loaded;
#  3. type another folder into the Folder field and press Return: the list follows, Load and
#     WRITE write into the typed folder.
# QUILLMERE_PROGRAM names another program (a release file's), QUILLMERE_SAVES another folder of
# saves holding Save1.ini and Save2.ini (default: the demo saves).
set -euo pipefail
cd "$(dirname "$0")/../.."
DRIVE_NAME=xvfb_drive
source scripts/drive_window.sh

saves=${QUILLMERE_SAVES:-examples/saves}
mkdir -p "$work/saves" "$work/other"
cp "$saves"/*.ini "$work/saves/"
# Save1.ini is the newest, so the program selects it at start.
touch -d '2024-01-02 10:00' "$work/saves"/*.ini
touch "$work/saves/Save1.ini"
cp "$saves/Save2.ini" "$work/other/Save5.ini"

drive_display 1280x1024
drive_program --dir "$work/saves" --backups "$work/backups"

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
files_in() { (cd "$1" && ls | sort | tr '\n' ' '); }

# 1. Load, +5000 gold, WRITE as a new file.
click "Load"
await "1" "##central_panel" || fail "the save did not load"  # the roster's first row
click "##gold"
xdotool type --delay 50 "+5000"
sleep 0.3
mark
click "WRITE"
await_new "OK" "Done###" || fail "no \"Done\" message after WRITE"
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

# 2. Save2.ini chosen in the list but not loaded: WRITE is refused, nothing is written.
saves_before=$(files_in "$work/saves")
backups_before=$(files_in "$work/backups")
click "##save" "##top_panel"
click "Save2.ini" "##Combo"
mark
click "WRITE"
await_new "OK" "Cannot write###" || fail "no \"Cannot write\" message for an unloaded save"
click "OK" "Cannot write###"
[ "$(files_in "$work/saves")" = "$saves_before" ] ||
    fail "files written from the save that was not loaded: $(files_in "$work/saves")"
[ "$(files_in "$work/backups")" = "$backups_before" ] || fail "a backup was made for a refused write"

# 3. A typed folder and Return: the list shows Save5.ini, Load and WRITE land in that folder.
click "##folder" "##top_panel"
type_over "$work/other"
press Return
click "Load"
mark
click "WRITE"
await_new "OK" "Done###" || fail "no \"Done\" message after WRITE in the typed folder"
click "OK" "Done###"
written=$(cd "$work/other" && ls | grep -vxF Save5.ini || true)
[ "$(echo "$written" | wc -w)" -eq 1 ] || fail "expected one new save in the typed folder: $written"
other_gold=$(gold_of "$work/other/Save5.ini")
[ "$(gold_of "$work/other/$written")" -eq $((other_gold + 5000)) ] ||
    fail "$written does not hold the typed folder's save with +5000 gold"
[ "$(files_in "$work/saves")" = "$saves_before" ] || fail "the first folder changed"

drive_close
echo "xvfb_drive: wrote Save3.ini with gold $new_gold (was $source_gold); backup" \
    "$(basename "$backup"); an unloaded save refused; the typed folder got $written"
