#!/usr/bin/env bash
# Starts the program as on a system without fontconfig and GTK, in a copy of a saves folder,
# with a save named on the command line relative to that folder ("quillmere Save2.ini"):
#   - the save is loaded at start (the roster has rows without "Load" pressed);
#   - the text is drawn with ImGui's built-in font;
#   - "Browse folder…" opens the chooser inside the window, as no file picker is available;
#   - the window closes cleanly.
# The two libraries are hidden in a private mount namespace where the system allows it
# (root); elsewhere stand-ins without their functions come first on the library path.
#   bare_system_run.sh PROGRAM SAVES_FOLDER
set -euo pipefail
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
saves=$(cd "$2" && pwd)
cd "$(dirname "$0")/.."
DRIVE_NAME="bare system"
source scripts/drive_window.sh

mkdir -p "$work/saves"
cp "$saves"/*.ini "$work/saves/"
# The drive starts inside.sh in place of the program: it hides the libraries, goes into the
# saves folder and becomes the program.
hidden=(libfontconfig.so.1 libgtk-3.so.0)
{
    echo '#!/bin/sh'
    echo 'set -e'
    if unshare --mount --propagation private true 2>/dev/null; then
        how="hidden in a mount namespace"
        for name in "${hidden[@]}"; do
            ldconfig -p | awk -v n="$name" '$1 == n { print "mount --bind /dev/null \"" $NF "\"" }'
        done
    else
        how="stand-ins on LD_LIBRARY_PATH"
        mkdir -p "$work/stubs"
        echo 'int quillmere_stand_in;' >"$work/stubs/empty.c"
        for name in "${hidden[@]}"; do
            cc -shared -fPIC -Wl,-soname,"$name" -o "$work/stubs/$name" "$work/stubs/empty.c"
        done
        echo "export LD_LIBRARY_PATH=\"$work/stubs\${LD_LIBRARY_PATH:+:\$LD_LIBRARY_PATH}\""
    fi
    echo "cd \"$work/saves\""
    echo "exec \"$program\" \"\$@\""
} >"$work/inside.sh"
chmod +x "$work/inside.sh"
if [ "$how" = "hidden in a mount namespace" ]; then
    printf '#!/bin/sh\nexec unshare --mount --propagation private "%s" "$@"\n' "$work/inside.sh" \
        >"$work/start.sh"
    chmod +x "$work/start.sh"
    drive_program_path=$work/start.sh
else
    drive_program_path=$work/inside.sh
fi

drive_display 1280x1024
drive_program Save2.ini --backups "$work/backups"
await 1 "##central_panel" || fail "Save2.ini was not loaded from the command line"
font=$(awk -F'\t' '$1 == "font" { print $2; exit }' "$work/widgets.log")
case "$font" in
    ProggyClean*) ;;
    *) fail "the text is drawn with \"$font\", not the built-in font" ;;
esac
# Without GTK the chooser inside the window stands in for the native one.
click "Browse folder…" "##top_panel"
click Cancel "Choose the save folder###"
drive_close
echo "bare system ($how): Save2.ini opened from the command line, built-in font, the chooser" \
    "in the window in place of a picker"
