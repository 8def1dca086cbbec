#!/usr/bin/env bash
# Measures the editor's idle CPU under Xvfb with the demo save loaded, first without a
# gamepad, then in the same run with one connected and at rest (the stand-in gamepad of
# src/diagnostics/stand_in_gamepad.h, which the loop reads as it reads a real one), with the
# loop's wake-ups and frames over each period. The goal with a gamepad: under 1 % of a core and no
# frame built or drawn. For scale, a process that does nothing but wake 30 times a second is measured
# too: what the machine asks for the wake-ups alone. Reports only; nothing here fails on a
# number. SECONDS_EACH sets the length of each period (default 10). Uses the RelWithDebInfo
# tree in build/ and the "smoke" packages.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages build gui smoke measure
DRIVE_NAME=measure_gamepad_idle
seconds=${SECONDS_EACH:-10}
cmake --build build --target quillmere >/dev/null
source scripts/drive_window.sh

mkdir -p "$work/saves"
cp examples/saves/*.ini "$work/saves/"
drive_display 1280x800
drive_program --dir "$work/saves" --backups "$work/backups" "$work/saves/Save1.ini"
await "1" "##central_panel" || fail "the demo save did not load"
sleep 2

# Nanoseconds on a CPU of all threads of a process: the scheduler's own account, exact where
# clock ticks are too coarse for a loop that wakes for a fraction of a millisecond.
cpu_ns() { cat "/proc/$1/task/"*/schedstat | awk '{ n += $1 } END { print n }'; }
percent() { echo "$1 / 10000000 / $seconds" | bc -l; }
# One idle period of the editor: CPU, wake-ups and frames, as a line of the report.
idle_period() {
    local name=$1 cpu0 wakes0 built0 drawn0 cpu1
    cpu0=$(cpu_ns "$drive_app_pid")
    wakes0=$(wake_ups)
    built0=$(frames_built)
    drawn0=$(frames_drawn)
    sleep "$seconds"
    cpu1=$(cpu_ns "$drive_app_pid")
    printf '%-34s %5.2f %% of a core   %4d wake-ups   %d frames built, %d drawn\n' "$name" \
        "$(percent $((cpu1 - cpu0)))" "$(($(wake_ups) - wakes0))" \
        "$(($(frames_built) - built0))" "$(($(frames_drawn) - drawn0))"
}

echo "idle CPU over $seconds s each, the demo save loaded, 1280 x 800"
idle_period "editor, no gamepad"
pad_plug
sleep 1
idle_period "editor, a gamepad at rest"
perl -e "select(undef, undef, undef, 1 / 30) for 1 .. $((seconds * 30 + 30))" &
sleeper=$!
sleep 0.5
cpu0=$(cpu_ns "$sleeper")
sleep "$seconds"
printf '%-34s %5.2f %% of a core\n' "a process that only wakes 30 x/s" \
    "$(percent $(($(cpu_ns "$sleeper") - cpu0)))"
wait "$sleeper"
echo "goal with a gamepad: under 1 % of a core, no frame built or drawn"
drive_close
