#!/usr/bin/env bash
# Screenshots of the real window under Xvfb on a 1280 × 800 screen (a Steam Deck's) at the
# text sizes 1, 1.5 and 2, a 1366 × 768 one, and a Steam Deck's screen as Steam starts the
# program there (SteamDeck=1: everything 1.25 times as large, the window fills the screen),
# into build/screenshots/{size}_{what}.png ({size} is 1280x800, 1280x800_x1.5, 1280x800_x2,
# 1366x768 or 1280x800_deck):
#   main        the demo save loaded, rows selected, an item queued, a preview shown
#   confirm     the "Confirm" window of a whole-team overwrite: 32 change lines
#   backups     "Manage backups" with 40 backups
#   restore     the "Restore backup" question
# and, with a gamepad connected (the legend of the buttons along the bottom), at the Deck's
# size and the larger text sizes:
#   controller  the controller's focus frame on STR, stepped up by 2 with RT
#   chooser     "Browse folder…" in the chooser inside the window
#   menu        the Menu button's menu
# For looking at, not checked: run it after changing a panel or window. Uses the build/ tree.
set -euo pipefail
cd "$(dirname "$0")/.."
DRIVE_NAME=screenshots
cmake --build build --target quillmere >/dev/null
source scripts/drive_window.sh
out=build/screenshots
rm -rf "$out"
mkdir -p "$out"

for size in ${SIZES:-1280x800 1366x768 1280x800_deck 1280x800_x1.5 1280x800_x2}; do
    echo "== $size" >&2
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

    screen=${size%%_*}
    drive_display "$screen"
    deck=""
    scale=()
    [ "$size" = 1280x800_deck ] && deck=1
    [[ "$size" == *_x* ]] && scale=(--ui-scale "${size##*_x}")
    SteamDeck=$deck drive_program --dir "$work/saves" --backups "$work/backups" \
        --game "$PWD/examples/game" "${scale[@]}"

    click "Load"
    for row in 0 2 5; do click "$row" "##central_panel"; done
    click "##gold" "##edit_panel"
    xdotool type --delay 30 "+1000"
    click "##STR" "##edit_panel"
    xdotool type --delay 30 "+5"
    # At a larger text size the edit panel scrolls: the wheel brings its items into view.
    read -r x y < <(wait_widget "$drive_window" "$work/widgets.log" "##gold" "##edit_panel")
    xdotool mousemove --window "$drive_window" "$x" "$y" click --repeat 15 --delay 30 5
    sleep 0.5
    click "##item_choice" "##edit_panel"
    click "Healing Draught" "##Combo"
    click "Add" "##edit_panel"
    click "Preview changes" "##change_panel"
    screenshot "$out/${size}_main.png"

    click "remove" "##edit_panel"
    read -r x y < <(wait_widget "$drive_window" "$work/widgets.log" "Add" "##edit_panel")
    xdotool mousemove --window "$drive_window" "$x" "$y" click --repeat 15 --delay 30 4
    sleep 0.5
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

    if [ "$screen" = 1280x800 ] && [ "$size" != 1280x800 ]; then
        pad_plug
        pad_press b  # closes "Manage backups"
        pad_shoulder_to "##edit_panel"
        pad_steer "##STR" "##edit_panel"
        pad_press rt
        pad_press rt
        screenshot "$out/${size}_controller.png"
        pad_shoulder_to "##top_panel"
        pad_steer "Browse folder…" "##top_panel"
        pad_press a
        screenshot "$out/${size}_chooser.png"
        pad_press menu  # over the chooser
        pad_press down
        screenshot "$out/${size}_menu.png"
        pad_press b
    fi
    drive_close
done
ls "$out"/*.png
