#!/usr/bin/env bash
# Screenshots of the real window under Xvfb on a 1280 × 800 screen (a Steam Deck's), a
# 1366 × 768 one, and a Steam Deck's screen as Steam starts the program there (SteamDeck=1:
# everything 1.25 times as large, the window fills the screen), into
# build/screenshots/{size}_{what}.png ({size} is 1280x800, 1366x768 or 1280x800_deck):
#   main        the demo save loaded, rows selected, an item queued, a preview shown
#   confirm     the "Confirm" window of a whole-team overwrite: 32 change lines
#   backups     "Manage backups" with 40 backups
#   restore     the "Restore backup" question
#   controller  (deck only) the controller's focus frame on STR, stepped up by 10 with RT
# For looking at, not checked: run it after changing a panel or window. Uses the build/ tree.
set -euo pipefail
cd "$(dirname "$0")/.."
DRIVE_NAME=screenshots
cmake --build build --target quillmere >/dev/null
source scripts/drive_window.sh
out=build/screenshots
rm -rf "$out"
mkdir -p "$out"

for size in 1280x800 1366x768 1280x800_deck; do
    rm -rf "$work/saves" "$work/backups"
    mkdir -p "$work/saves"
    cp examples/saves/*.ini "$work/saves/"
    touch -d '2024-01-02 10:00' "$work/saves"/*.ini
    touch "$work/saves/Save1.ini"
    for i in $(seq -w 1 40); do
        backup="$work/backups/202401$(printf '%02d' $((10#$i % 28 + 1)))_1200${i}_manual"
        mkdir -p "$backup"
        cp examples/saves/Save1.ini examples/saves/Save2.ini "$backup/"
        printf '%s' "$work/saves" >"$backup/source.txt"
    done

    drive_display "${size%_deck}"
    deck=""
    [ "$size" = 1280x800_deck ] && deck=1
    SteamDeck=$deck drive_program --dir "$work/saves" --backups "$work/backups" \
        --game "$PWD/examples/game"

    click "Load"
    for row in 0 2 5; do click "$row" "##central_panel"; done
    click "##gold" "##edit_panel"
    xdotool type --delay 30 "+1000"
    click "##STR" "##edit_panel"
    xdotool type --delay 30 "+5"
    click "##item_choice" "##edit_panel"
    click "Healing Draught" "##Combo"
    click "Add" "##edit_panel"
    click "Preview changes" "##change_panel"
    screenshot "$out/${size}_main.png"

    click "remove" "##edit_panel"
    click "whole team" "##edit_panel"
    click "Overwrite the source file (with backup)" "##change_panel"
    click "WRITE" "##change_panel"
    await "Continue" "Confirm"
    screenshot "$out/${size}_confirm.png"
    click "Cancel" "Confirm"

    click "Manage backups…" "##top_panel"
    await "Open folder" "Manage backups"
    screenshot "$out/${size}_backups.png"
    click "$(ls "$work/backups" | sort -r | head -n1)   (2 files)" "Manage backups"
    click "Restore selected" "Manage backups"
    await "Restore" "Restore backup"
    screenshot "$out/${size}_restore.png"
    click "Cancel" "Restore backup"

    if [ -n "$deck" ]; then
        pad_plug
        pad_press b  # closes "Manage backups"
        pad_shoulder_to "##edit_panel"
        pad_steer "##STR" "##edit_panel"
        pad_press rt
        screenshot "$out/${size}_controller.png"
    fi
    drive_close
done
ls "$out"/*.png
