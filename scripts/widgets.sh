# Sourced: clicking the program's widgets by label, through its test-only widget dump.
# Started with QUILLMERE_WIDGET_DUMP=1, the program writes a line to stderr whenever a
# widget's rectangle (window coordinates) changes, and again when a widget comes back after a
# frame without it:
#   widget<TAB>{ImGui window}<TAB>{label}<TAB>{x0} {y0} {x1} {y1}
# WINDOW below is a prefix of the ImGui window's name ("##top_panel", "Done###"); empty
# matches any window. SINCE is a line count of LOG: only lines after it count (0: all).
#   widget_box LOG LABEL [WINDOW] [SINCE]          the latest rectangle "x0 y0 x1 y1", or nothing
#   wait_widget XID LOG LABEL [WINDOW] [SINCE]     waits up to 10 s for it; prints its centre "x y"
#   click_widget XID LOG LABEL [WINDOW]            waits for it to stand still, clicks its centre
#   widget_picture XID LOG LABEL WINDOW WHOLE PART pictures (PNG) of the X window and of the
#                                                  widget's latest rectangle in it
#   wait_window TITLE PID SECONDS                  waits for the X window titled TITLE while
#                                                  PID runs; prints its XID
# XID is the X window of the program (xdotool search).

widget_box() {
    # A Windows program ends its lines with CR LF.
    awk -F'\t' -v label="$2" -v win="${3:-}" -v since="${4:-0}" '{ sub(/\r$/, "") }
        NR > since && $1 == "widget" && $3 == label && index($2, win) == 1 { box = $4 }
        END { print box }' "$1"
}

wait_widget() {
    local xid=$1 box x0 y0 x1 y1
    shift
    for _ in $(seq 100); do
        box=$(widget_box "$@")
        if [ -n "$box" ]; then
            read -r x0 y0 x1 y1 <<<"$box"
            echo "$(((x0 + x1) / 2)) $(((y0 + y1) / 2))"
            return 0
        fi
        # Moving the pointer wakes the event loop, so a new frame is drawn.
        xdotool mousemove --window "$xid" 1 1
        sleep 0.1
    done
    echo "no widget '$2' in window '${3:-}'" >&2
    return 1
}

# A window that has just appeared is placed once its size is known: the widget counts once
# its rectangle stays the same over a few frames.
click_widget() {
    local at x y settled=""
    at=$(wait_widget "$@") || return 1
    for _ in $(seq 20); do
        xdotool mousemove --window "$1" 1 1
        sleep 0.2
        settled=$(wait_widget "$@") || return 1
        [ "$settled" = "$at" ] && break
        at=$settled
    done
    read -r x y <<<"$at"
    xdotool mousemove --window "$1" "$x" "$y"
    sleep 0.2
    xdotool click 1
    sleep 0.3
}

widget_picture() {
    local x0 y0 x1 y1
    read -r x0 y0 x1 y1 <<<"$(widget_box "$2" "$3" "$4")"
    [ -n "${y1:-}" ] || { echo "no widget '$3' in window '$4'" >&2; return 1; }
    import -window "$1" "$5"
    convert "$5" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$6"
}

# Asked again and again rather than with "xdotool search --sync", which gives up on an X error
# when a window it looks at goes away meanwhile (Wine makes and drops windows as it starts).
wait_window() {
    local window="" start=$SECONDS
    while [ $((SECONDS - start)) -lt "$3" ]; do
        window=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && { echo "$window"; return 0; }
        kill -0 "$2" 2>/dev/null || { echo "the program ended before its window showed" >&2; return 1; }
        sleep 0.2
    done
    echo "no window titled '$1' within $3 s" >&2
    return 1
}
