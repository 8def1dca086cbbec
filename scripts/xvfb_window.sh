# Sourced: the program's window under an Xvfb of its own (widgets.sh clicks inside it).
# The caller defines fail() and sets app_pid when it starts the program.
#   start_xvfb DIR [Xvfb options]  an X server on a display it picks itself; exports DISPLAY,
#                                  sets xvfb_pid (DIR keeps the display number)
#   wait_window                    waits for the main window, sets $window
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
