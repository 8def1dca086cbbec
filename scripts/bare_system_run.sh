#!/usr/bin/env bash
# Starts the program as on a system without fontconfig and GTK, in a copy of a saves folder,
# with a save named on the command line relative to that folder ("quillmere Save2.ini"):
#   - the save is loaded at start (the roster has rows without "Load" pressed);
#   - the text is drawn with ImGui's built-in font;
#   - "Browse folder…" answers that no file picker is available;
#   - the window closes cleanly.
# The two libraries are hidden in a private mount namespace where the system allows it
# (root); elsewhere stand-ins without their functions come first on the library path.
#   bare_system_run.sh PROGRAM SAVES_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$here/xvfb_window.sh"
source "$here/widgets.sh"
work=$(mktemp -d)
trap 'stop_program_and_xvfb; rm -rf "$work"' EXIT
fail() {
    echo "bare system: $*" >&2
    tail -n 20 "$work/widgets.log" >&2 || true
    exit 1
}
mkdir -p "$work/saves" "$work/home"
cp "$2"/*.ini "$work/saves/"

hidden=(libfontconfig.so.1 libgtk-3.so.0)
launcher=()
if unshare --mount --propagation private true 2>/dev/null; then
    how="hidden in a mount namespace"
    mounts=""
    for name in "${hidden[@]}"; do
        for file in $(ldconfig -p | awk -v n="$name" '$1 == n { print $NF }'); do
            mounts+="mount --bind /dev/null '$file' && "
        done
    done
    launcher=(unshare --mount --propagation private sh -c "${mounts}exec \"\$@\"" sh)
else
    how="stand-ins on LD_LIBRARY_PATH"
    mkdir -p "$work/stubs"
    echo 'int quillmere_stand_in;' >"$work/stubs/empty.c"
    for name in "${hidden[@]}"; do
        cc -shared -fPIC -Wl,-soname,"$name" -o "$work/stubs/$name" "$work/stubs/empty.c"
    done
    export LD_LIBRARY_PATH=$work/stubs${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
fi

widget_log=$work/widgets.log
start_xvfb "$work"
(cd "$work/saves" &&
    HOME=$work/home LIBGL_ALWAYS_SOFTWARE=1 QUILLMERE_WIDGET_DUMP=1 \
        exec "${launcher[@]}" "$program" Save2.ini --backups "$work/backups") \
    >/dev/null 2>"$widget_log" &
app_pid=$!
wait_window
click() { click_widget "$window" "$widget_log" "$@" || fail "cannot click '$1'"; }
await() { wait_widget "$window" "$widget_log" "$@" >/dev/null || fail "no widget '$1'"; }

await 1 "##central_panel"  # a roster row: Save2.ini is loaded
font=$(awk -F'\t' '$1 == "font" { print $2; exit }' "$widget_log")
case "$font" in
    ProggyClean*) ;;
    *) fail "the text is drawn with \"$font\", not the built-in font" ;;
esac
click "Browse folder…" "##top_panel"
click OK "File picker###"
status=0
close_window "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "bare system ($how): Save2.ini opened from the command line, built-in font, no picker message"
