#!/usr/bin/env bash
# The restore question in the real window under Xvfb, judged through the widget dump
# (scripts/widgets.sh): it lists, line by line, what the restore would change.
#  1. Two backups of a party of six: restoring the newer changes four characters, the older
#     one. Stepping through the manager's list, the line under it sums up each backup's
#     restore in turn. "Restore selected" on each: the question shows four character lines,
#     then one; "Cancel" changes nothing. The game saves Save2.ini while the second question
#     is open: "Restore" still brings the backup's files back, as asked, and the status line
#     names Save2.ini as changed since the question.
#  2. On a 1280 x 800 screen at every text size (--ui-scale 0.5 to 3), with a question of
#     32 lines: the window's buttons and the box of lines lie inside the program's window.
# Screenshots of the questions go to build/smoke/restore_question_*.png, for a look.
set -euo pipefail
cd "$(dirname "$0")/../.."
DRIVE_NAME=xvfb_restore_preview
source scripts/drive_window.sh

# A save of COUNT characters (Irving, Garrick, …), all Knights; LEVELS gives each one's
# level (the last given stands for the rest). Written as the game writes them: CR LF.
make_save() {
    python3 - "$@" <<'PY'
import struct, sys
path, count, levels = sys.argv[1], int(sys.argv[2]), [float(x) for x in sys.argv[3:]]
header = bytes(range(1, 13))
def number(v): return struct.pack("<Id", 0, v)
def text(s): return struct.pack("<II", 1, len(s)) + s.encode("latin-1")
def blob(entries): return (header + b"".join(entries)).hex().upper()
lines = ["[Game Data]", '0="%s"' % blob([number(3), number(12500)]), "[Characters]"]
for i in range(count):
    level = levels[min(i, len(levels) - 1)]
    stats = [20, 10, 8, 7, 9, 5, 4, 3, 6]
    lines.append('%d="%s"' % (i, blob([text("id"), number(i), text("stats")] +
        [number(s) for s in stats] + [text("info"), number(level), number(0), number(42),
        text("Knight"), text("skills"), number(0), number(0)])))
lines += ["[Storage]", '1="%s"' % blob([number(0)] * 520)]
open(path, "wb").write(("\r\n".join(lines) + "\r\n").encode("latin-1"))
PY
}

# A backup folder as the program makes them: the saves and source.txt naming the folder.
make_backup() {
    local backup=$work/backups/$1
    mkdir -p "$backup"
    cp "$work/saves/Save2.ini" "$backup/"
    printf '%s' "$work/saves" >"$backup/source.txt"
    shift
    make_save "$backup/Save1.ini" "$@"
}

# The character lines ("  {name} (Knight): …") drawn in the question since the mark.
character_lines() {
    awk -F'\t' -v since="$drive_since" 'NR > since && $1 == "widget" &&
        index($2, "Restore backup") == 1 && $3 ~ /^  [^ ].* \(Knight\): / { seen[$3] = 1 }
        END { n = 0; for (k in seen) n++; print n }' "$work/widgets.log"
}

# Selects the backup in row $1 of the open manager and waits for the line summing it up, $2.
summary_of() {
    mark
    click "$1" "Manage backups"
    await_new "Compared with the current files: $2" "Manage backups" ||
        fail "no summary \"$2\" for $1"
}

# Whether the status line, since the mark, tells of a restore and ends naming Save2.ini as
# changed since the question.
status_names_save2() {
    awk -F'\t' -v since="$drive_since" -v note=" Save2.ini had changed since the question was asked." '
        NR > since && $1 == "widget" && $2 ~ /^##status_panel/ && index($3, "Restored into ") == 1 &&
        substr($3, length($3) - length(note) + 1) == note { found = 1 } END { exit !found }' \
        "$work/widgets.log"
}

# Asks about the backup in row $1 of the open manager and waits for the question.
ask_about() {
    click "$1" "Manage backups"
    mark
    click "Restore selected" "Manage backups"
    await_new "Restore" "Restore backup" || fail "no question for $1"
    sleep 1  # the window settles its size and place
}

mkdir -p "$work/saves" build/smoke
make_save "$work/saves/Save1.ini" 6 5
make_save "$work/saves/Save2.ini" 3 7
make_backup 20240105_120000_manual 6 9 9 9 9 5  # four characters at level 9
make_backup 20240105_110000_manual 6 5 5 5 5 5 12  # the sixth, Cia, at level 12
four=20240105_120000_manual
one=20240105_110000_manual

# 1. Four characters, then one.
drive_display 1280x800
drive_program --dir "$work/saves" --backups "$work/backups"
before=$(md5sum <"$work/saves/Save1.ini")
click "Manage backups…" "##top_panel"
summary_of "$four   (2 files)" "4 characters differ"
summary_of "$one   (2 files)" "1 character differs"
screenshot build/smoke/restore_summary_one.png
summary_of "$four   (2 files)" "4 characters differ"
ask_about "$four   (2 files)"
[ "$(character_lines)" -eq 4 ] || fail "the question shows $(character_lines) character lines, not 4"
screenshot build/smoke/restore_question_four.png
click "Cancel" "Restore backup"
[ "$(md5sum <"$work/saves/Save1.ini")" = "$before" ] || fail "Cancel changed Save1.ini"
ask_about "$one   (2 files)"
[ "$(character_lines)" -eq 1 ] || fail "the question shows $(character_lines) character lines, not 1"
[ -n "$(widget_box "$work/widgets.log" "  Cia (Knight): Lv 5→12" "Restore backup" "$drive_since")" ] ||
    fail "no line \"  Cia (Knight): Lv 5→12\""
[ -n "$(widget_box "$work/widgets.log" "Save2.ini: unchanged" "Restore backup" "$drive_since")" ] ||
    fail "no line \"Save2.ini: unchanged\""
screenshot build/smoke/restore_question_one.png
make_save "$work/saves/Save2.ini" 3 8  # the game saves while the question is open
mark
click "Restore" "Restore backup"
for _ in $(seq 100); do
    status_names_save2 && break
    sleep 0.1
done
status_names_save2 || fail "the status line does not name Save2.ini as changed since the question"
screenshot build/smoke/restore_changed_since.png
for save in Save1.ini Save2.ini; do
    cmp -s "$work/saves/$save" "$work/backups/$one/$save" || fail "Restore did not bring $save back"
done
drive_close

# 2. A question of 32 lines at every text size.
make_save "$work/saves/Save1.ini" 30 5
rm -rf "$work/backups"
make_backup 20240105_120000_manual 30 9
for scale in 0.5 1 1.25 2 3; do
    drive_program --dir "$work/saves" --backups "$work/backups" --ui-scale "$scale"
    click "Manage backups…" "##top_panel"
    ask_about "20240105_120000_manual   (2 files)"
    read -r width height < <(xdotool getwindowgeometry "$drive_window" |
        awk '/Geometry:/ { split($2, s, "x"); print s[1], s[2] }')
    for widget in Restore Cancel "Save1.ini:"; do
        read -r x0 y0 x1 y1 <<<"$(widget_box "$work/widgets.log" "$widget" "Restore backup" "$drive_since")"
        [ -n "${y1:-}" ] || fail "no \"$widget\" in the question at scale $scale"
        [ "$x0" -ge 0 ] && [ "$y0" -ge 0 ] && [ "$x1" -le "$width" ] && [ "$y1" -le "$height" ] ||
            fail "\"$widget\" at $x0 $y0 $x1 $y1, outside the ${width}x$height window at scale $scale"
    done
    screenshot "build/smoke/restore_question_scale_$scale.png"
    click "Cancel" "Restore backup"
    drive_close
done
echo "xvfb_restore_preview: the manager summed up each backup in turn; the question showed" \
    "4 character lines, then 1; Restore brought the backup back and named the save changed" \
    "since the question; a 32-line question fit 1280x800 at text sizes 0.5 to 3"
