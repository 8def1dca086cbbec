#!/usr/bin/env bash
# Drives the real program under Xvfb with xdotool, clicking widgets by label
# (scripts/widgets.sh), then checks the disk:
#  1. load a save, type a gold change, WRITE as a new file, press "OK": the new save holds the
#     new gold, nothing else in it changed, and a "before-write" backup appeared;
#  2. choose another save in the list without pressing Load, WRITE: "Cannot write", and no
#     file derived from the save that was not loaded;
#  3. type another folder into the Folder field and press Return: the list follows, Load and
#     WRITE write into the typed folder; Ctrl + makes the text larger, Ctrl − smaller again;
#  4. the controller alone on a Steam Deck's screen (SteamDeck=1: scale 1.25), with no pointer
#     or key event at all: with a gamepad at rest the loop wakes about 30 times a second and no
#     wake-up draws a frame; the save folder chosen in the chooser inside the window, Load, two
#     rows, gold and STR stepped with RT, WRITE as a new file, an overwrite cancelled (B) and
#     continued, a restore from "Manage backups…", every file checked on disk; every control of
#     the panels lies inside the window; "Quit Quillmere" from the Menu button ends it.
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

files_in() { (cd "$1" && ls | sort | tr '\n' ' '); }

# Gold, then the STR of every character ("?" where a character has none), of a save.
save_summary() {
    python3 - "$1" <<'PY'
import re, struct, sys
sections = {}
section = None
for line in open(sys.argv[1], "rb").read().decode("latin-1").split("\n"):
    line = line.rstrip("\r")
    if len(line) >= 2 and line[0] == "[" and line[-1] == "]":
        section = line[1:-1]
        continue
    m = re.fullmatch(r'(\d+)="(.*)"', line)
    if m and section in ("Game Data", "Characters"):
        sections.setdefault(section, {})[int(m.group(1))] = bytes.fromhex(m.group(2))
def entries(blob):
    out, pos = [], 12
    while pos + 4 <= len(blob):
        tag = struct.unpack_from("<I", blob, pos)[0]
        if tag == 0 and pos + 12 <= len(blob):
            out.append(struct.unpack_from("<d", blob, pos + 4)[0])
            pos += 12
        elif tag == 1 and pos + 8 <= len(blob):
            size = struct.unpack_from("<I", blob, pos + 4)[0]
            out.append(blob[pos + 8:pos + 8 + size].decode("latin-1"))
            pos += 8 + size
        else:
            break
    return out
fields = ["%.0f" % entries(sections["Game Data"][0])[1]]
for index in sorted(sections.get("Characters", {})):
    found = entries(sections["Characters"][index])
    at = found.index("stats") + 2 if "stats" in found else None  # HP, then STR
    fields.append("%.0f" % found[at] if at is not None and at < len(found) else "?")
print(" ".join(fields))
PY
}
gold_of() { save_summary "$1" | cut -d' ' -f1; }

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

# Ctrl + makes the text larger at once (the style and the fonts are built anew), Ctrl −
# smaller again.
load_height() {
    widget_box "$work/widgets.log" "Load" "##top_panel" | awk '{ print $4 - $2 }'
}
text_size_goes() {  # "up" or "down": waits for the button's height to change so
    local from=$1 way=$2 now
    for _ in $(seq 50); do
        xdotool mousemove --window "$drive_window" 1 1
        sleep 0.1
        now=$(load_height)
        if [ "$way" = up ] && [ "$now" -gt "$from" ]; then echo "$now"; return 0; fi
        if [ "$way" = down ] && [ "$now" -lt "$from" ]; then echo "$now"; return 0; fi
    done
    return 1
}
usual=$(load_height)
press ctrl+plus
larger=$(text_size_goes "$usual" up) || fail "Ctrl + did not make the text larger"
press ctrl+minus
smaller=$(text_size_goes "$larger" down) || fail "Ctrl − did not make the text smaller"
[ "$smaller" -eq "$usual" ] || fail "Ctrl + then Ctrl − left \"Load\" $smaller high, not $usual"

drive_close
summary="xvfb_drive: wrote Save3.ini with gold $new_gold (was $source_gold); backup \
$(basename "$backup"); an unloaded save refused; the typed folder got $written; Ctrl + and \
Ctrl − made \"Load\" $larger and again $usual pixels high"
if [ -n "${QUILLMERE_PROGRAM:-}" ]; then
    echo "$summary"
    exit 0
fi

# 4. The controller alone, at the Deck's size and scale, on fresh copies of the saves: no
#    pointer move, click or key from here on (no_desk_input fails the run at one). The program
#    starts on a folder without saves, with a gamepad at rest; its loop wakes about 30 times a
#    second and no wake-up at rest builds a frame.
deck=$work/deck
mkdir -p "$deck/saves"
cp "$saves"/*.ini "$deck/saves/"
touch -d '2024-01-02 10:00' "$deck/saves"/*.ini
touch "$deck/saves/Save1.ini"
cp "$deck/saves/Save1.ini" "$work/deck-original.ini"
before_str=$(save_summary "$deck/saves/Save1.ini")
drive_display 1280x800
# Without a gamepad the loop sleeps until an event.
SteamDeck=1 drive_program --dir "$deck" --backups "$deck/backups"
sleep 1
rested=$(wake_ups)
sleep 1
[ "$(wake_ups)" -le $((rested + 2)) ] ||
    fail "the loop woke $(($(wake_ups) - rested)) times in a second without a gamepad"
drive_close
no_desk_input
SteamDeck=1 DRIVE_PAD_AT_START=1 drive_program --dir "$deck" --backups "$deck/backups" \
    --game "$PWD/examples/game"
sleep 1
rested=$(wake_ups)
built=$(frames_built)
for _ in $(seq 600); do
    [ "$(wake_ups)" -ge $((rested + 30)) ] && break
    sleep 0.1
done
[ "$(wake_ups)" -ge $((rested + 30)) ] || fail "the loop does not read a connected gamepad"
[ "$(frames_built)" -eq "$built" ] ||
    fail "$(($(frames_built) - built)) frames built in 30 wake-ups with a gamepad at rest"

# The save folder, in the chooser inside the window: no save here, so the focus starts on
# "Browse folder…"; A opens the chooser, A "saves/", down to "Use this folder", A.
[ "$(pad_focused_label)" = "Browse folder…" ] || fail "the focus starts on '$(pad_focus)'"
chooser="Choose the save folder###chooser"
pad_press a
[[ "$(pad_focus)" == "$chooser"*$'\t'"saves/" ]] || fail "the chooser did not open on saves/: $(pad_focus)"
pad_press a
pad_press down
[ "$(pad_focused_label)" = "Use this folder" ] || fail "not on \"Use this folder\": $(pad_focus)"
pad_press a
chooser_presses=$pad_presses

# Save1.ini from the list (it opens on the newest, Save1.ini), Load.
pad_steer "##save" "##top_panel"
pad_press a
[ "$(pad_focused_label)" = "Save1.ini" ] || fail "the save list opened on '$(pad_focus)'"
pad_press a
mark
pad_steer "Load" "##top_panel"
pad_press a
pad_await "3" "##central_panel" || fail "A on \"Load\" did not load the save"

# Rows 1 and 3 (X and A), gold +5 and STR +2 with RT, Y previews.
pad_shoulder_to "##central_panel"
pad_press down
pad_press x
pad_press down
pad_press down
pad_press a
pad_shoulder_to "##edit_panel"
[ "$(pad_focused_label)" = "##gold" ] || fail "the edit panel starts on '$(pad_focus)'"
for _ in 1 2 3 4 5; do pad_press rt; done
pad_steer "##STR" "##edit_panel"
pad_press rt
pad_press rt
pad_press y

# WRITE as a new file, "OK" (A).
pad_shoulder_to "##change_panel"
mark
pad_steer "WRITE" "##change_panel"
pad_press a
pad_await "OK" "Done###" || fail "no \"Done\" after WRITE"
pad_press a
[ -f "$deck/saves/Save3.ini" ] || fail "WRITE did not write Save3.ini: $(ls "$deck/saves")"
expected=$(python3 - "$before_str" <<'PY'
import sys
numbers = [float(n) for n in sys.argv[1].split()]
numbers[0] += 5                        # gold
for row in (1, 3):                      # STR of the rows selected
    numbers[1 + row] = min(99, numbers[1 + row] + 2)
print(" ".join("%.0f" % n for n in numbers))
PY
)
[ "$(save_summary "$deck/saves/Save3.ini")" = "$expected" ] ||
    fail "Save3.ini holds $(save_summary "$deck/saves/Save3.ini"), expected $expected"
cmp -s "$deck/saves/Save1.ini" "$work/deck-original.ini" || fail "WRITE changed Save1.ini"

# Overwrite: B answers the question "Cancel"; then "Continue" (A), and B closes the message.
pad_steer "Overwrite the source file (with backup)" "##change_panel"
pad_press a
pad_steer "WRITE" "##change_panel"
mark
pad_press a
pad_await "Continue" "Confirm" || fail "no question before overwriting"
pad_press b
cmp -s "$deck/saves/Save1.ini" "$work/deck-original.ini" || fail "\"Cancel\" overwrote Save1.ini"
mark
pad_press a
pad_await "Continue" "Confirm" || fail "no question the second time"
[ "$(pad_focused_label)" = "Continue" ] || fail "the question opens on '$(pad_focus)'"
mark
pad_press a
pad_await "OK" "Done###" || fail "no \"Done\" after overwriting"
pad_press b
[ "$(save_summary "$deck/saves/Save1.ini")" = "$expected" ] || fail "the overwrite did not edit Save1.ini"

# Restore the backup made before the overwrite: the newest, the list's first row.
pad_shoulder_to "##top_panel"
pad_steer "Manage backups…" "##top_panel"
mark
pad_press a
pad_await "Restore selected" "Manage backups" || fail "\"Manage backups\" did not open"
pad_press a  # the newest backup, where the focus starts
pad_press b  # out of the list, to the window's buttons
pad_steer "Restore selected" "Manage backups"
mark
pad_press a
pad_await "Restore" "Restore backup" || fail "no question before restoring"
pad_press a
cmp -s "$deck/saves/Save1.ini" "$work/deck-original.ini" || fail "the restore did not bring Save1.ini back"
road_presses=$((pad_presses - chooser_presses))

# Every control of the panels lies inside the window across, and inside it up and down
# unless its panel scrolls (the edit panel at this scale).
read -r deck_width deck_height < <(command xdotool getwindowgeometry "$drive_window" |
    awk '/Geometry:/ { split($2, s, "x"); print s[1], s[2] }')
outside=$(awk -F'\t' -v w="$deck_width" -v h="$deck_height" '
    $1 == "widget" && $2 ~ /^##(top|edit|change|status)_panel/ { box[$2 "\t" $3] = $4 }
    END { for (k in box) { split(box[k], b, " "); scrolls = k ~ /^##edit_panel/
        if (b[1] < 0 || b[3] > w || (!scrolls && (b[2] < 0 || b[4] > h))) print k " at " box[k] } }' \
    "$work/widgets.log")
[ -z "$outside" ] || fail "controls outside the ${deck_width}x$deck_height window: $outside"

# Quit from the menu (Menu, then "Quit Quillmere"): the program ends by itself.
pad_press menu
pad_steer "Quit Quillmere" "Menu###menu"
pad_hold tap a
pad_presses=$((pad_presses + 1))
drive_await_end 10 "\"Quit Quillmere\" did not end the program"
echo "$summary; the controller alone chose the save folder in the window ($chooser_presses presses)," \
    "loaded, wrote, overwrote and restored ($road_presses presses) and quit" \
    "($((pad_presses - chooser_presses - road_presses)) presses), $pad_presses in all at the" \
    "Deck's scale; 30 wake-ups at rest built no frame"
