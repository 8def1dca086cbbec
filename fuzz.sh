#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) into build-fuzz/ and runs each of them,
# then runs the kill-during-write and kill-during-backup tests with many kills.
#
#   ./fuzz.sh [seconds] [target...]   seconds per target (default 60), all targets by default
#   ./fuzz.sh --smoke                 a few seconds per target on its seeds, no kill test
#
# Environment: FUZZ_PARALLEL targets at a time (default 3), FUZZ_KILL_RUNS kills of each kill
# test (default 200, 0 skips them). New inputs go to build-fuzz/corpus/<target>; the seeds in
# fuzz/corpus/<target> are only read. Crashes are kept in build-fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")"

all_targets=(save_document record_stream hex item_table change_set)
seconds=60
smoke=0
if [ "${1:-}" = "--smoke" ]; then
    smoke=1
    seconds=${FUZZ_SMOKE_SECONDS:-3}
    shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
parallel=${FUZZ_PARALLEL:-3}
kill_runs=${FUZZ_KILL_RUNS:-200}
[ $smoke -eq 1 ] && kill_runs=0

out=build-fuzz
echo "== building fuzz targets into $out"
CC=clang CXX=clang++ cmake -S fuzz -B "$out" -G Ninja -DCMAKE_BUILD_TYPE= >/dev/null
cmake --build "$out" -j "${FUZZ_BUILD_JOBS:-${QUILLMERE_JOBS:-4}}" --target "${targets[@]/#/fuzz_}"

run_target() {  # target
    local t=$1 rc=0
    mkdir -p "$out/corpus/$t" "$out/artifacts/$t" "$out/logs"
    "$out/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$out/artifacts/$t/" \
        "$out/corpus/$t" "fuzz/corpus/$t" >"$out/logs/$t.log" 2>&1 || rc=$?
    echo $rc >"$out/logs/$t.rc"
}

echo "== fuzzing ${targets[*]} for ${seconds} s each, $parallel at a time"
running=0
for t in "${targets[@]}"; do
    if [ "$running" -ge "$parallel" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    rm -f "$out/logs/$t.rc"
    run_target "$t" &
    running=$((running + 1))
done

wait
failed=0
for t in "${targets[@]}"; do
    status=ok
    [ "$(cat "$out/logs/$t.rc" 2>/dev/null)" = 0 ] || status=FAILED
    log="$out/logs/$t.log"
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    printf '%-14s %-6s cov %-6s runs %-10s exec/s %s\n' "$t" "$status" "${cov:-?}" \
        "${runs:-?}" "${rate:-?}"
    if [ "$status" != ok ]; then
        failed=1
        grep -E 'ERROR|property broken|SUMMARY|Test unit written' "$log" | head -20 || true
    fi
done
[ $failed -eq 0 ] || { echo "fuzzing found a fault (logs in $out/logs)"; exit 1; }

if [ "$kill_runs" -gt 0 ]; then
    echo "== kill during write and during backups, $kill_runs kills each"
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "${FUZZ_BUILD_JOBS:-${QUILLMERE_JOBS:-4}}" --target core_tests kill_writer
    QUILLMERE_KILL_RUNS=$kill_runs build/tests/core_tests \
        --gtest_filter='KillDuringWrite.*:KillDuringBackup.*'
fi
