#!/usr/bin/env bash
# quillmere.exe under Wine on a folder named 存档, without Segoe UI (Wine has none): the
# window's own symbols come from the program itself, and the two characters from a CJK font
# in Wine's fonts folder (Noto Sans CJK, copied there for the run), so the Folder field must
# not look like that of a folder named "��" (U+FFFD twice). Without the CJK font it must look
# exactly like it: a character no font has shows as U+FFFD, never as "?". Pictures of the
# field and of the whole window (with the CJK font) are kept in BUILD_TREE/letters/.
# Needs a running X server and the Wine environment of wine-env.sh.
#   letters.sh BUILD_TREE
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
out=$(cd "$1" && pwd)
title="Quillmere: safe, non-destructive"
letters=$out/letters
rm -rf "$letters"
mkdir -p "$letters"
source "$repo/scripts/widgets.sh"
fail() {
    echo "letters under Wine: $*" >&2
    exit 1
}

cjk_font=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
[ -f "$cjk_font" ] || fail "no $cjk_font (Debian's fonts-noto-cjk)"
fonts=$WINEPREFIX/drive_c/windows/Fonts
mkdir -p "$fonts"
[ ! -e "$fonts/segoeui.ttf" ] || fail "Wine's fonts folder holds a segoeui.ttf"
# The folders lie in a short path, so that their names show whole in the Folder field.
folders=$(mktemp -d)
trap 'rm -f "$fonts/NotoSansCJK-Regular.ttc"; rm -rf "$folders"' EXIT

field_picture() {  # name, folder
    local name=$1 folder=$2 log=$letters/$1.log window pid
    mkdir -p "$folder"
    (cd "$letters" && QUILLMERE_WIDGET_DUMP=1 wine "$out/quillmere.exe" \
        --dir "$(winepath -w "$folder")" --backups "$(winepath -w "$letters/backups")" \
        </dev/null >"$log" 2>&1) &
    pid=$!
    window=$(wait_window "$title" "$pid" 120) || fail "$name: no window"
    wait_widget "$window" "$log" "##folder" "##top_panel" >/dev/null || fail "$name: no Folder field"
    sleep 2  # the frames after the atlas grew
    widget_picture "$window" "$log" "##folder" "##top_panel" "$letters/window-$name.png" \
        "$letters/field-$name.png" || fail "$name: no picture"
    xdotool windowfocus --sync "$window" key alt+F4 || true
    wait "$pid" || fail "$name: exit status $?"
}
differing_pixels() {
    compare -metric AE "$letters/field-$1.png" "$letters/field-$2.png" null: 2>&1 || true
}

cp "$cjk_font" "$fonts/"
field_picture cjk "$folders/存档"
rm -f "$fonts/NotoSansCJK-Regular.ttc"
field_picture cjk-without-font "$folders/存档"
field_picture replacement-marks "$folders/��"

[ "$(differing_pixels cjk replacement-marks)" != 0 ] || fail "存档 looks like ��: the CJK font is unused"
same=$(differing_pixels cjk-without-font replacement-marks)
[ "$same" = 0 ] || fail "without a CJK font 存档 does not show as �� ($same pixels differ)"
echo "Letters under Wine: 存档 drawn from the CJK font, as U+FFFD without it; pictures in ${letters#"$repo/"}/"
