#!/usr/bin/env bash
# Drives the real program under Xvfb with xdotool, clicking widgets by label
# (scripts/widgets.sh), then checks the disk:
#  1. load a save, type a gold change, WRITE as a new file, press "OK": the new save holds the
#     new gold, nothing else in it changed, and a "before-write" backup appeared;
#  2. choose another save in the list without pressing Load, WRITE: "Cannot write", and no
#     file derived from the save that was not loaded;
#  3. type another folder into the Folder field and press Return: the list follows, Load and
#     WRITE write into the typed folder;
#  4. the controller alone on a Steam Deck's screen (SteamDeck=1: scale 1.25): without a
#     gamepad the loop sleeps; with one at rest it wakes about 30 times a second and no
#     wake-up draws a frame; presses reach the frame without any window event: RB to the top
#     bar, the D-pad to "Load", A loads; every control of the panels lies inside the window.
# QUILLMERE_PROGRAM names another program (a release file's), which runs 1 to 3 only;
# QUILLMERE_SAVES another folder of saves holding Save1.ini and Save2.ini (default: the demo
# saves).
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
summary="xvfb_drive: wrote Save3.ini with gold $new_gold (was $source_gold); backup \
$(basename "$backup"); an unloaded save refused; the typed folder got $written"
if [ -n "${QUILLMERE_PROGRAM:-}" ]; then
    echo "$summary"
    exit 0
fi

# 4. The controller alone, at the Deck's size and scale.
drive_display 1280x800
SteamDeck=1 drive_program --dir "$work/saves" --backups "$work/backups" --game "$PWD/examples/game"
sleep 1
rested=$(wake_ups)
sleep 1
[ "$(wake_ups)" -le $((rested + 2)) ] ||
    fail "the loop woke $(($(wake_ups) - rested)) times in a second without a gamepad"
pad_plug
rested=$(wake_ups)
built=$(frames_built)
for _ in $(seq 600); do
    [ "$(wake_ups)" -ge $((rested + 30)) ] && break
    sleep 0.1
done
[ "$(wake_ups)" -ge $((rested + 30)) ] || fail "the loop does not read a connected gamepad"
[ "$(frames_built)" -eq "$built" ] ||
    fail "$(($(frames_built) - built)) frames built in 30 wake-ups with a gamepad at rest"
pad_shoulder_to "##top_panel"
pad_steer "Load" "##top_panel"
pad_press a
await "1" "##central_panel" || fail "A on \"Load\" did not load the save"
read -r deck_width deck_height < <(xdotool getwindowgeometry "$drive_window" |
    awk '/Geometry:/ { split($2, s, "x"); print s[1], s[2] }')
outside=$(awk -F'\t' -v w="$deck_width" -v h="$deck_height" '
    $1 == "widget" && $2 ~ /^##(top|edit|change|status)_panel/ { box[$2 "\t" $3] = $4 }
    END { for (k in box) { split(box[k], b, " ")
        if (b[1] < 0 || b[2] < 0 || b[3] > w || b[4] > h) print k " at " box[k] } }' \
    "$work/widgets.log")
[ -z "$outside" ] || fail "controls outside the ${deck_width}x$deck_height window: $outside"
drive_close
echo "$summary; the controller loaded a save at the Deck's scale; 30 wake-ups at rest built no frame"
