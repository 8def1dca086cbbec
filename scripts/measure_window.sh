#!/usr/bin/env bash
# Measures the editor against a bare ImGui window built from the same libraries, under Xvfb
# with Mesa's software GL: time from start to the first frame (the window is shown with its
# first frame), peak memory, and the editor's idle CPU over 10 s with the demo save loaded.
# Reports only; nothing here fails on a number. Uses the RelWithDebInfo tree in build/ and
# needs the "smoke" packages plus bc and GNU time. When ./release.sh has built the portable
# program (build-portable/stage), it is measured too, with OpenGL 3 and with OpenGL 2.1 only.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-5}

if [ "${1:-}" != inside ]; then
    cmake --build build --target quillmere quillmere_bare_window >/dev/null
    export LIBGL_ALWAYS_SOFTWARE=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" inside
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r examples/saves "$work/saves"

now() { date +%s.%N; }

# Starts "$@" under GNU time, waits for a visible window titled $title; prints
# "<seconds to first frame> <peak KiB>" after closing it.
first_frame_and_memory() {
    local title=$1
    shift
    local start window pid elapsed
    start=$(now)
    /usr/bin/time -f "%M" -o "$work/time.txt" "$@" 2>/dev/null &
    pid=$!
    until window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1) &&
        [ -n "$window" ]; do
        sleep 0.005
    done
    elapsed=$(echo "$(now) - $start" | bc)
    sleep 1
    python3 scripts/close_x11_window.py "$window"
    wait "$pid"
    echo "$elapsed $(cat "$work/time.txt")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

report() {
    local name=$1 title=$2
    shift 2
    : >"$work/$name.txt"
    for _ in $(seq "$runs"); do first_frame_and_memory "$title" "$@" >>"$work/$name.txt"; done
    local t m
    t=$(cut -d' ' -f1 "$work/$name.txt" | median)
    m=$(cut -d' ' -f2 "$work/$name.txt" | median)
    printf '%-12s first frame %6.0f ms   peak RSS %7d KiB   (median of %d)\n' \
        "$name" "$(echo "$t * 1000" | bc)" "$m" "$runs"
    eval "${name}_time=$t ${name}_memory=$m"
}

report bare "Bare ImGui window" build/bench/quillmere_bare_window
report quillmere "Quillmere: safe, non-destructive" build/src/quillmere \
    --dir "$work/saves" --backups "$work/backups"
printf 'ratio        first frame %.2f x   peak RSS %.2f x\n' \
    "$(echo "$quillmere_time / $bare_time" | bc -l)" \
    "$(echo "$quillmere_memory / $bare_memory" | bc -l)"
portable=build-portable/stage/bin/quillmere
if [ -x "$portable" ]; then
    report portable "Quillmere: safe, non-destructive" "$portable" \
        --dir "$work/saves" --backups "$work/backups"
    MESA_GL_VERSION_OVERRIDE=2.1 report portable_gl21 "Quillmere: safe, non-destructive" \
        "$portable" --dir "$work/saves" --backups "$work/backups"
fi

# Idle CPU with the demo save loaded ("Load" found through the widget dump, which prints
# only when a widget moves: nothing while idle).
source scripts/widgets.sh
QUILLMERE_WIDGET_DUMP=1 build/src/quillmere --dir "$work/saves" --backups "$work/backups" \
    2>"$work/widgets.log" &
pid=$!
window=$(xdotool search --sync --onlyvisible --name "^Quillmere: safe, non-destructive\$" | head -1)
click_widget "$window" "$work/widgets.log" Load "##top_panel"
wait_widget "$window" "$work/widgets.log" 1 "##central_panel" >/dev/null
xdotool mousemove 600 900
sleep 2
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
sleep 10
after=$(ticks)
python3 scripts/close_x11_window.py "$window"
wait "$pid"
printf 'idle CPU     %.1f %% over 10 s with the demo save loaded (%d ticks)\n' \
    "$(echo "($after - $before) * 100 / $(getconf CLK_TCK) / 10" | bc -l)" "$((after - before))"
