#!/usr/bin/env bash
# Measures the editor against a bare ImGui window built from the same libraries, with the
# same font and window size, under Xvfb with Mesa's software GL. Runs of the two programs
# alternate, and every figure is the median of $RUNS runs (at least 5):
#   - time from start to the first frame (the window is shown with its first frame), peak memory;
#   - idle CPU % (the editor with the demo save loaded);
#   - frames drawn per input event and CPU % while the mouse sweeps over the still window
#     (xdotool), from the frame counts both programs report under QUILLMERE_FRAME_COUNTS.
# Reports only; nothing here fails on a number. Uses the RelWithDebInfo tree in build/ and
# installs what it needs (bc and GNU time among them). QUILLMERE_BEFORE=<path of another
# quillmere> measures that build's motion too, in the same interleaved runs (before and after). When ./release.sh has built the portable
# program (build-portable/stage), it is measured too, with OpenGL 3 and with OpenGL 2.1 only.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
[ "$runs" -ge 5 ] || runs=5
idle_seconds=${IDLE_SECONDS:-4}
step_seconds=${STEP_SECONDS:-0.01}  # between two mouse moves

if [ "${1:-}" != inside ]; then
    source scripts/under_xvfb.sh
    rerun_under_xvfb "$0" "quillmere quillmere_bare_window"
fi

work=$(mktemp -d)
app_pid=""
trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
cp -r examples/saves "$work/saves"

editor_title="Quillmere: safe, non-destructive"
bare_title="Bare ImGui window"
editor=(build/src/quillmere --dir "$work/saves" --backups "$work/backups")
bare=(build/bench/quillmere_bare_window)

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The window of the program started last ($app_pid), once it is visible.
visible_window() {
    local title=$1 window="" start=$SECONDS
    until window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1) &&
        [ -n "$window" ]; do
        if ! kill -0 "$app_pid" 2>/dev/null || [ $((SECONDS - start)) -gt 60 ]; then
            echo "measure_window: no window '$title'; its messages:" >&2
            grep -hv '^widget\|^frame' "$work"/*.log >&2 || true
            exit 1
        fi
        sleep 0.005
    done
    echo "$window"
}
close_window() {
    python3 scripts/close_x11_window.py "$1"
    wait "$app_pid"
    app_pid=""
}

# Starts "$@" under GNU time, waits for a visible window titled $title; prints
# "<seconds to first frame> <peak KiB>" after closing it.
first_frame_and_memory() {
    local title=$1
    shift
    local start window elapsed
    start=$(now)
    /usr/bin/time -f "%M" -o "$work/time.txt" "$@" 2>"$work/start.log" &
    app_pid=$!
    window=$(visible_window "$title")
    elapsed=$(echo "$(now) - $start" | bc)
    sleep 1
    close_window "$window"
    echo "$elapsed $(cat "$work/time.txt")"
}

# The centres of the editor's "Load" and "Select all" buttons, found once through the
# test-only widget dump (the measured runs go without it).
source scripts/widgets.sh
QUILLMERE_WIDGET_DUMP=1 "${editor[@]}" 2>"$work/widgets.log" &
app_pid=$!
window=$(visible_window "$editor_title")
read -r load_x load_y <<<"$(wait_widget "$window" "$work/widgets.log" Load "##top_panel")"
read -r select_x select_y <<<"$(wait_widget "$window" "$work/widgets.log" "Select all" "##central_panel")"
close_window "$window"

# The mouse sweeps to and fro over the roster area (rows, number cells, the edit panel's
# edge): 20 sweeps of 16 steps, $step_seconds apart, in one xdotool process.
motion=()
for sweep in $(seq 0 19); do
    y=$((select_y + 40 + sweep * 18))
    for step in $(seq 0 15); do
        if [ $((sweep % 2)) -eq 0 ]; then x=$((20 + step * 55)); else x=$((20 + (15 - step) * 55)); fi
        motion+=(mousemove --window WINDOW "$x" "$y" sleep "$step_seconds")
    done
done

ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
counts() { grep '^frames' "$work/counts.log" | tail -1 | cut -f2-; }

# One run: idle CPU, then frames per event and CPU during motion. Prints
# "<idle %> <frames per event> <motion %> <events> <frames drawn> <CPU ms per event>
# <frames built per event>".
motion_run() {
    local title=$1 load=$2
    shift 2
    QUILLMERE_FRAME_COUNTS=1 "$@" 2>"$work/counts.log" &
    app_pid=$!
    local window
    window=$(visible_window "$title")
    sleep 0.5
    if [ "$load" = load ]; then
        xdotool mousemove --window "$window" "$load_x" "$load_y" click 1
        sleep 0.3
    fi
    xdotool mousemove --window "$window" 5 $((select_y + 400))
    sleep 1
    local t0 t1 start elapsed idle
    t0=$(ticks)
    start=$(now)
    sleep "$idle_seconds"
    t1=$(ticks)
    elapsed=$(echo "$(now) - $start" | bc)
    idle=$(echo "($t1 - $t0) * 100 / $(getconf CLK_TCK) / $elapsed" | bc -l)

    local e0 b0 d0 e1 b1 d1
    read -r e0 b0 d0 <<<"$(counts)"
    t0=$(ticks)
    start=$(now)
    xdotool "${motion[@]//WINDOW/$window}"
    sleep 0.3  # what the last events set off
    t1=$(ticks)
    elapsed=$(echo "$(now) - $start" | bc)
    read -r e1 b1 d1 <<<"$(counts)"
    close_window "$window"
    local events=$((e1 - e0)) drawn=$((d1 - d0))
    printf '%s %s %s %d %d %s %s\n' "$idle" "$(echo "$drawn / $events" | bc -l)" \
        "$(echo "($t1 - $t0) * 100 / $(getconf CLK_TCK) / $elapsed" | bc -l)" "$events" "$drawn" \
        "$(echo "($t1 - $t0) * 1000 / $(getconf CLK_TCK) / $events" | bc -l)" \
        "$(echo "($b1 - $b0) / $events" | bc -l)"
}
before=${QUILLMERE_BEFORE:-}
before_editor=("$before" --dir "$work/saves" --backups "$work/backups")

: >"$work/bare.txt"
: >"$work/editor.txt"
: >"$work/bare_motion.txt"
: >"$work/editor_motion.txt"
: >"$work/before_motion.txt"
for _ in $(seq "$runs"); do
    first_frame_and_memory "$bare_title" "${bare[@]}" >>"$work/bare.txt"
    first_frame_and_memory "$editor_title" "${editor[@]}" >>"$work/editor.txt"
    motion_run "$bare_title" no "${bare[@]}" >>"$work/bare_motion.txt"
    motion_run "$editor_title" load "${editor[@]}" >>"$work/editor_motion.txt"
    if [ -n "$before" ]; then
        motion_run "$editor_title" load "${before_editor[@]}" >>"$work/before_motion.txt"
    fi
done
# The portable program of ./release.sh, when built: start-up and memory, with OpenGL 3 and
# with OpenGL 2.1 only.
portable=build-portable/stage/bin/quillmere
if [ -x "$portable" ]; then
    : >"$work/portable.txt"
    : >"$work/portable_gl21.txt"
    for _ in $(seq "$runs"); do
        first_frame_and_memory "$editor_title" "$portable" --dir "$work/saves" \
            --backups "$work/backups" >>"$work/portable.txt"
        MESA_GL_VERSION_OVERRIDE=2.1 first_frame_and_memory "$editor_title" "$portable" \
            --dir "$work/saves" --backups "$work/backups" >>"$work/portable_gl21.txt"
    done
fi

column() { cut -d' ' -f"$2" "$work/$1.txt" | median; }
for name in bare editor; do
    eval "${name}_time=$(column "$name" 1) ${name}_memory=$(column "$name" 2)"
    eval "${name}_idle=$(column "${name}_motion" 1) ${name}_per_event=$(column "${name}_motion" 2)"
    eval "${name}_motion=$(column "${name}_motion" 3) ${name}_events=$(column "${name}_motion" 4)"
    eval "${name}_drawn=$(column "${name}_motion" 5) ${name}_cpu_move=$(column "${name}_motion" 6)"
done

echo "medians of $runs interleaved runs, 1150 x 780 window, same font; editor with the demo save" \
    "loaded; mouse moves ${step_seconds} s apart"
printf '%-28s %12s %12s %10s\n' "" "editor" "bare" "ratio"
row() {  # label, editor value, bare value, printf format
    printf "%-28s %12$4 %12$4 %9.2f x\n" "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)"
}
row "first frame (ms)" "$(echo "$editor_time * 1000" | bc)" "$(echo "$bare_time * 1000" | bc)" .0f
row "peak RSS (KiB)" "$editor_memory" "$bare_memory" .0f
printf '%-28s %12.1f %12.1f\n' "idle CPU (%)" "$editor_idle" "$bare_idle"
row "CPU during motion (%)" "$editor_motion" "$bare_motion" .1f
printf '%-28s %12.2f %12.2f   (%d and %d events, %d and %d frames drawn)\n' \
    "frames drawn per event" "$editor_per_event" "$bare_per_event" \
    "$editor_events" "$bare_events" "$editor_drawn" "$bare_drawn"
row "CPU per move (ms)" "$editor_cpu_move" "$bare_cpu_move" .3f
row "frames built per event" "$(column editor_motion 7)" "$(column bare_motion 7)" .2f
if [ -n "$before" ]; then
    echo "before: $before"
    row "before: CPU during motion (%)" "$(column before_motion 3)" "$bare_motion" .1f
    row "before: CPU per move (ms)" "$(column before_motion 6)" "$bare_cpu_move" .3f
    row "before: frames built/event" "$(column before_motion 7)" "$(column bare_motion 7)" .2f
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -x "$portable" ]; then
    for name in portable portable_gl21; do
        eval "${name}_time=$(column "$name" 1) ${name}_memory=$(column "$name" 2)"
    done
    row "portable first frame (ms)" "$(echo "$portable_time * 1000" | bc)" \
        "$(echo "$bare_time * 1000" | bc)" .0f
    row "portable peak RSS (KiB)" "$portable_memory" "$bare_memory" .0f
    row "  OpenGL 2.1: first frame" "$(echo "$portable_gl21_time * 1000" | bc)" \
        "$(echo "$bare_time * 1000" | bc)" .0f
    row "  OpenGL 2.1: peak RSS" "$portable_gl21_memory" "$bare_memory" .0f
fi
