#!/usr/bin/env bash
# Letters of every script in the real window under Xvfb, with Debian's Noto CJK fonts
# installed. The Folder field of a folder named 存档 must look neither like that of a folder
# named "??" nor like that of one named "��" (U+FFFD twice): the characters come from Noto CJK.
# With fontconfig limited to DejaVu, where no font has them, the field must look exactly like
# the "��" one: a character no font has shows as U+FFFD, never as "?". The pictures are kept
# in build/letters/.
set -euo pipefail
cd "$(dirname "$0")/../.."
title="Quillmere: safe, non-destructive"

if [ "${1:-}" != inside ]; then
    source scripts/deps.sh
    ensure_packages build gui smoke
    [ -x build/src/quillmere ] || { echo "letters: build/src/quillmere is not built" >&2; exit 1; }
    rm -rf build/letters && mkdir -p build/letters
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    export LIBGL_ALWAYS_SOFTWARE=1 LETTERS_WORK="$work" LETTERS_OUT=build/letters
    xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" inside
    exit
fi

work=$LETTERS_WORK
out=$LETTERS_OUT
source scripts/widgets.sh
fail() {
    echo "letters: $*" >&2
    exit 1
}

# A fontconfig that knows DejaVu Sans alone, the face the program draws its text with here.
mkdir -p "$work/dejavu-only"
ln -s /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$work/dejavu-only/"
cat >"$work/dejavu-only.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$work/dejavu-only</dir>
  <cachedir>$work/fontconfig-cache</cachedir>
</fontconfig>
CONF

# Starts the program on FOLDER (with the environment given after it), keeps a picture of the
# window as $out/window-NAME.png and of its Folder field as $out/letters-NAME.png, and closes
# the window.
field_picture() {  # name, folder, environment assignments...
    local name=$1 folder=$2 log=$work/$1.log window pid
    shift 2
    mkdir -p "$folder"
    env "$@" QUILLMERE_WIDGET_DUMP=1 build/src/quillmere --dir "$folder" \
        --backups "$work/backups" 2>"$log" &
    pid=$!
    window=$(wait_window "$title" "$pid" 60) || fail "$name: no window"
    wait_widget "$window" "$log" "##folder" "##top_panel" >/dev/null || fail "$name: no Folder field"
    sleep 1  # the frames after the atlas grew
    widget_picture "$window" "$log" "##folder" "##top_panel" "$out/window-$name.png" \
        "$out/letters-$name.png" || fail "$name: no picture"
    python3 scripts/close_x11_window.py "$window"
    wait "$pid" || fail "$name: exit status $?"
}
differing_pixels() {  # picture, picture
    compare -metric AE "$out/letters-$1.png" "$out/letters-$2.png" null: 2>&1 || true
}

field_picture cjk "$work/存档"
field_picture question-marks "$work/??"
field_picture replacement-marks "$work/��"
field_picture cjk-without-font "$work/存档" FONTCONFIG_FILE="$work/dejavu-only.conf"

[ "$(differing_pixels cjk question-marks)" != 0 ] || fail "存档 looks like ??"
[ "$(differing_pixels cjk replacement-marks)" != 0 ] || fail "存档 looks like ��: Noto CJK unused"
same=$(differing_pixels cjk-without-font replacement-marks)
[ "$same" = 0 ] || fail "without a CJK font 存档 does not show as �� ($same pixels differ)"
[ "$(differing_pixels cjk-without-font question-marks)" != 0 ] || fail "without a font 存档 shows as ??"
echo "letters: 存档 drawn from Noto CJK, and as U+FFFD without it; pictures in $out/"
