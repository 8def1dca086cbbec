# Sourced by the scripts that drive the real program under Xvfb with xdotool. Widgets are found
# by label through the program's test-only widget dump (scripts/widgets.sh).
#
#   source scripts/drive_window.sh   # sets $work (a temporary folder) and a cleanup trap
#   drive_display 1280x800           # a fresh Xvfb screen of that size; exports DISPLAY
#   drive_program --dir … --backups …
#   click "Load"; await "1" "##central_panel"; click "OK" "Done###"
#   mark; …; await_new "OK" "Cannot write###"   # a message shown after the mark
#   drive_close [seconds]            # closes the window as a window manager does
#   drive_signal TERM [seconds]      # logout: the program must end on its own
#
#   pad_plug; pad_press rb; pad_steer "Load" "##top_panel"; pad_press a   # the controller
#
# The caller sets DRIVE_NAME (for messages) and may set QUILLMERE_PROGRAM. The program starts
# in its own folder with an empty HOME, as from an unpacked download; QUILLMERE_DRIVE_LOG
# names a file that keeps its standard error after the run.

drive_program_path=${QUILLMERE_PROGRAM:-build/src/quillmere}
[ -x "$drive_program_path" ] &&
    drive_program_path=$(cd "$(dirname "$drive_program_path")" && pwd)/$(basename "$drive_program_path")
work=$(mktemp -d)
drive_xvfb_pid=""
drive_app_pid=""
drive_window=""
drive_since=0
pad_file=$work/gamepad

drive_cleanup() {
    [ -n "$drive_app_pid" ] && kill "$drive_app_pid" 2>/dev/null || true
    [ -n "$drive_xvfb_pid" ] && kill "$drive_xvfb_pid" 2>/dev/null || true
    [ -n "${QUILLMERE_DRIVE_LOG:-}" ] && cp "$work/widgets.log" "$QUILLMERE_DRIVE_LOG" 2>/dev/null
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
    rm -f "$pad_file"
    drive_since=0
    mkdir -p "$work/home"
    (cd "$(dirname "$drive_program_path")" &&
        HOME=$work/home LIBGL_ALWAYS_SOFTWARE=1 QUILLMERE_WIDGET_DUMP=1 \
            QUILLMERE_TEST_GAMEPAD=$pad_file QUILLMERE_FRAME_COUNTS=1 \
            exec "$drive_program_path" "$@") >/dev/null 2>"$work/widgets.log" &
    drive_app_pid=$!
    drive_window=$(timeout 60 xdotool search --sync --name '^Quillmere: safe, non-destructive$' |
        head -n1) || fail "the window did not appear"
}

source scripts/widgets.sh
click() { click_widget "$drive_window" "$work/widgets.log" "$@" || fail "cannot click '$1'"; }
await() { wait_widget "$drive_window" "$work/widgets.log" "$@" >/dev/null; }
# Remembers where the log is, so await_new sees only what is drawn from now on.
mark() { drive_since=$(wc -l <"$work/widgets.log"); }
await_new() {
    wait_widget "$drive_window" "$work/widgets.log" "$1" "${2:-}" "$drive_since" >/dev/null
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

# Closes the window the way a window manager does; it must end on its own with status 0,
# within $1 seconds (default 5).
drive_close() {
    python3 scripts/close_x11_window.py "$drive_window"
    drive_await_end "${1:-5}" "the window did not close"
}

# Waits up to $1 seconds for the program to end by itself with status 0; else fails with $2.
drive_await_end() {
    for _ in $(seq $(($1 * 10))); do
        kill -0 "$drive_app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$drive_app_pid" 2>/dev/null && fail "$2 within $1 s"
    local status=0
    wait "$drive_app_pid" || status=$?
    drive_app_pid=""
    [ "$status" -eq 0 ] || fail "exit status $status ($2?)"
}

# Sends the program a signal (TERM, HUP, INT: logout, a closed terminal, Ctrl-C); like
# drive_close, it must end on its own with status 0 within $2 seconds (default 5).
drive_signal() {
    kill -s "$1" "$drive_app_pid"
    drive_await_end "${2:-5}" "SIG$1 did not end the program"
}

# The controller: a stand-in gamepad (QUILLMERE_TEST_GAMEPAD,
# src/diagnostics/stand_in_gamepad.h) that the program reads like a real one; the frames the
# loop built and drew, which it prints when they change (QUILLMERE_FRAME_COUNTS:
# "frames<TAB>{events}<TAB>{built}<TAB>{drawn}"); and the loop's wake-ups, which are the times
# its thread went to sleep by itself.
wake_ups() {
    awk '$1 == "voluntary_ctxt_switches:" { print $2 }' \
        "/proc/$drive_app_pid/task/$drive_app_pid/status"
}
frames_built() { awk -F'\t' '$1 == "frames" { n = $3 } END { print n + 0 }' "$work/widgets.log"; }
frames_drawn() { awk -F'\t' '$1 == "frames" { n = $4 } END { print n + 0 }' "$work/widgets.log"; }
# The widget the controller's focus is on: "{window}<TAB>{label}".
pad_focus() { awk -F'\t' '$1 == "focus" { f = $2 "\t" $3 } END { print f }' "$work/widgets.log"; }
# Holds these controls down (none: lets go of all).
pad_hold() {
    printf '%s\n' "$*" >"$pad_file.new"
    mv -f "$pad_file.new" "$pad_file"
}
# Connects the gamepad at rest; the program notices it at the next event, as a real one.
pad_plug() {
    pad_hold
    xdotool mousemove --window "$drive_window" 1 1
    pad_quiet
}
# Waits until the loop has woken 5 times in a row without building a frame.
pad_quiet() {
    local woken built
    woken=$(wake_ups)
    built=$(frames_built)
    for _ in $(seq 600); do
        if [ "$(frames_built)" != "$built" ]; then
            woken=$(wake_ups)
            built=$(frames_built)
        elif [ "$(wake_ups)" -ge $((woken + 5)) ]; then
            return 0
        fi
        sleep 0.05
    done
    [ "$(frames_built)" = "$built" ] || fail "the loop builds frames while nothing changes"
    fail "the loop does not wake up to read the gamepad"
}
# Presses the controls: holds them until a frame has seen them, lets go, waits for rest.
pad_press() {
    local built
    built=$(frames_built)
    pad_hold "$@"
    for _ in $(seq 600); do
        [ "$(frames_built)" -gt "$built" ] && break
        sleep 0.05
    done
    pad_hold
    [ "$(frames_built)" -gt "$built" ] || fail "no frame saw '$*' held"
    pad_quiet
}
# RB until the controller's focus is in the window (a prefix of its name).
pad_shoulder_to() {
    for _ in $(seq 8); do
        [[ "$(pad_focus)" == "$1"* ]] && return 0
        pad_press rb
    done
    fail "RB did not reach '$1'"
}
# Moves the focus with the D-pad, towards the widget as a player would, until it is on it.
pad_steer() {
    local label=$1 window=$2 at target move
    for _ in $(seq 30); do
        at=$(pad_focus)
        [ "$at" = "$window"$'\t'"$label" ] && return 0
        [ -n "$at" ] || fail "no focus on the way to '$label'"
        target=$(widget_box "$work/widgets.log" "$label" "$window")
        [ -n "$target" ] || fail "no widget '$label' in '$window'"
        move=$(awk -v at="$(widget_box "$work/widgets.log" "${at#*$'\t'}" "${at%%$'\t'*}")" \
            -v to="$target" 'BEGIN {
                split(at, a, " "); split(to, t, " "); y = (t[2] + t[4]) / 2
                if (y > a[2] && y < a[4]) print (t[1] < a[1] ? "left" : "right")
                else print (y < a[2] ? "up" : "down") }')
        pad_press "$move"
    done
    fail "the focus did not reach '$label'; it is on '$(pad_focus)'"
}
