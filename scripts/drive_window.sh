# Sourced by the scripts that drive the real program under Xvfb with xdotool. Widgets are found
# by label through the program's test-only QUILLMERE_WIDGET_DUMP output (src/ui/widget_dump.h).
#
#   source scripts/drive_window.sh   # sets $work (a temporary folder) and a cleanup trap
#   drive_display 1280x800           # a fresh Xvfb screen of that size; exports DISPLAY
#   drive_program --dir … --backups …
#   click "Load"; click "OK" "Done###"
#   mark; …; wait_new "OK" "Cannot write###"
#   drive_close                      # closes the window as a window manager does
#
# The caller sets DRIVE_NAME (for messages) and may set QUILLMERE_PROGRAM.

drive_program_path=${QUILLMERE_PROGRAM:-build/src/quillmere}
work=$(mktemp -d)
drive_xvfb_pid=""
drive_app_pid=""
drive_window=""
drive_since=0

drive_cleanup() {
    [ -n "$drive_app_pid" ] && kill "$drive_app_pid" 2>/dev/null || true
    [ -n "$drive_xvfb_pid" ] && kill "$drive_xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap drive_cleanup EXIT

fail() {
    echo "${DRIVE_NAME:-drive}: $*" >&2
    echo "--- last widget lines:" >&2
    tail -n 20 "$work/widgets.log" >&2 || true
    exit 1
}

# A fresh Xvfb screen of the given size (WIDTHxHEIGHT) on a display number it picks itself.
drive_display() {
    [ -n "$drive_xvfb_pid" ] && kill "$drive_xvfb_pid" 2>/dev/null
    rm -f "$work/display"
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 &
    drive_xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
}

# Starts the program with these options and waits for its window.
drive_program() {
    [ -x "$drive_program_path" ] || fail "$drive_program_path not built"
    : >"$work/widgets.log"
    drive_since=0
    LIBGL_ALWAYS_SOFTWARE=1 QUILLMERE_WIDGET_DUMP=1 "$drive_program_path" "$@" \
        >/dev/null 2>"$work/widgets.log" &
    drive_app_pid=$!
    drive_window=$(timeout 20 xdotool search --sync --name '^Quillmere: safe, non-destructive$' |
        head -n1) || fail "the window did not appear"
}

# The latest rectangle of a widget drawn after line $3 of the log (0: any):
# widget_box LABEL [WINDOW-PREFIX] [SINCE] -> "x0 y0 x1 y1"
widget_box() {
    awk -F'\t' -v label="$1" -v win="${2:-}" -v since="${3:-0}" \
        'NR > since && $1 == "widget" && $3 == label && index($2, win) == 1 { box = $4 }
         END { print box }' "$work/widgets.log"
}
drive_wait() {  # LABEL WINDOW SINCE
    local box=""
    for _ in $(seq 100); do
        box=$(widget_box "$@")
        [ -n "$box" ] && { echo "$box"; return 0; }
        # Moving the pointer wakes the event loop, so a new frame is drawn.
        xdotool mousemove --window "$drive_window" 1 1
        sleep 0.1
    done
    fail "no widget '$1' in window '${2:-}'"
}
wait_widget() { drive_wait "$1" "${2:-}" 0; }
# Remembers where the log is, so wait_new sees only what is drawn from now on.
mark() { drive_since=$(wc -l <"$work/widgets.log"); }
wait_new() { drive_wait "$1" "${2:-}" "$drive_since"; }

# A window that has just appeared is placed once its size is known: the rectangle counts once
# it stays the same over a few frames.
click() {
    local box x0 y0 x1 y1 settled=""
    box=$(wait_widget "$@")
    for _ in $(seq 20); do
        xdotool mousemove --window "$drive_window" 1 1
        sleep 0.2
        settled=$(widget_box "$@")
        [ "$settled" = "$box" ] && break
        box=$settled
    done
    read -r x0 y0 x1 y1 <<<"$box"
    xdotool mousemove --window "$drive_window" $(((x0 + x1) / 2)) $(((y0 + y1) / 2))
    sleep 0.2
    xdotool click 1
    sleep 0.3
}

# A key held for a moment: ImGui reads the keys once per frame, so a press and release in one
# go would pass unseen.
press() {
    xdotool keydown "$1"
    sleep 0.2
    xdotool keyup "$1"
    sleep 0.3
}

# Types into the field that has the keys, replacing what it holds (Ctrl+A first).
type_over() {
    press ctrl+a
    xdotool type --delay 30 "$1"
    sleep 0.3
}

# The whole screen as a PNG.
screenshot() {
    sleep 0.5
    xdotool mousemove --window "$drive_window" 1 1
    sleep 0.3
    import -window root "$1" 2>/dev/null || fail "no screenshot $1"
}

# Closes the window the way a window manager does; it must end on its own with status 0.
drive_close() {
    python3 scripts/close_x11_window.py "$drive_window"
    for _ in $(seq 50); do
        kill -0 "$drive_app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$drive_app_pid" 2>/dev/null && fail "the window did not close within 5 s"
    local status=0
    wait "$drive_app_pid" || status=$?
    drive_app_pid=""
    [ "$status" -eq 0 ] || fail "exit status $status"
}
