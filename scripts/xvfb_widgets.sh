# Sourced: the real window under Xvfb, driven by widget labels. The program runs with
# QUILLMERE_WIDGET_DUMP=1 and its standard error in $widget_log; $window is its X window.
# The caller defines fail().
#   start_xvfb DIR [Xvfb options]  an X server on a display it picks itself; exports DISPLAY,
#                                  sets xvfb_pid (DIR keeps the display number)
#   wait_window                    waits for the main window, sets $window
#   widget_box LABEL [WINDOW]      the latest rectangle of a widget: "x0 y0 x1 y1", or nothing
#   wait_widget LABEL [WINDOW]     the same, waiting for it (WINDOW: a window-name prefix)
#   click LABEL [WINDOW]           a click on the widget's centre
#   close_window PID               closes the window as a window manager does; the exit status
#   stop_program_and_xvfb          ends $app_pid and $xvfb_pid if they still run (EXIT traps)

xvfb_pid=""
app_pid=""

stop_program_and_xvfb() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}

start_xvfb() {
    local dir=$1
    shift
    exec 3>"$dir/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" >/dev/null 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
    [ -s "$dir/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$dir/display")"
}

wait_window() {
    window=$(timeout 60 xdotool search --sync --name '^Quillmere: safe, non-destructive$' |
        head -n1) || fail "the window did not appear"
}

widget_box() {
    awk -F'\t' -v label="$1" -v win="${2:-}" \
        '$1 == "widget" && $3 == label && index($2, win) == 1 { box = $4 } END { print box }' \
        "$widget_log"
}

wait_widget() {
    local box=""
    for _ in $(seq 100); do
        box=$(widget_box "$@")
        [ -n "$box" ] && { echo "$box"; return 0; }
        # Moving the pointer wakes the event loop, so a new frame is drawn.
        xdotool mousemove --window "$window" 1 1
        sleep 0.1
    done
    fail "no widget '$1' in window '${2:-}'"
}

click() {
    local box x0 y0 x1 y1
    box=$(wait_widget "$@")
    read -r x0 y0 x1 y1 <<<"$box"
    local x=$(((x0 + x1) / 2)) y=$(((y0 + y1) / 2))
    xdotool mousemove --window "$window" "$x" "$y"
    sleep 0.2
    xdotool click 1
    sleep 0.3
}

close_window() {
    local pid=$1 status=0
    python3 "$(dirname "${BASH_SOURCE[0]}")/close_x11_window.py" "$window"
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the window did not close within 5 s"
    wait "$pid" || status=$?
    return "$status"
}
