#!/usr/bin/env bash
# Runs the threaded suites pinned to one core beside busy loops, a few times
# each, as a loaded machine runs them. Every run must pass.
#   tools/stress-tests.sh                     build/, 3 runs, 2 busy loops, last core
#   RUNS=5 BUSY=3 CORE=0 BUILD_DIR=build-thread tools/stress-tests.sh
#   tools/stress-tests.sh updater_test        only the suites named
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
runs=${RUNS:-3}
busy=${BUSY:-2}
core=${CORE:-$(($(nproc) - 1))}
if [ $# -gt 0 ]; then
    suites=("$@")
else
    suites=(updater_test updater_dxp_test flash_programmer_test midilink_test sim_test midiio_test
        panel_events_test engine_levels_panel_test engine_targets_panel_test panel_shell_test
        panel_settings_test panel_about_box_test)
fi

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    ./tools/install-deps.sh
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build_dir" -j"$(nproc)" --target "${suites[@]}" >/dev/null

logs=$(mktemp -d)
busy_pids=()
cleanup() {
    for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$logs"
}
trap cleanup EXIT

for ((i = 0; i < busy; ++i)); do
    taskset -c "$core" sh -c 'while :; do :; done' &
    busy_pids+=($!)
done

failed=0
for suite in "${suites[@]}"; do
    for ((run = 1; run <= runs; ++run)); do
        log="$logs/$suite-$run.log"
        start=$(date +%s)
        if xvfb-run -a -s "-screen 0 1920x1440x24" taskset -c "$core" "$build_dir/tests/$suite" >"$log" 2>&1; then
            echo "ok      $suite run $run ($(($(date +%s) - start)) s)"
        else
            echo "FAILED  $suite run $run ($(($(date +%s) - start)) s)"
            grep -E '^\[  FAILED  \]|Failure|Which is|Value of|Actual|Expected' "$log" | head -40 || tail -40 "$log"
            failed=$((failed + 1))
        fi
    done
done

echo "$((${#suites[@]} * runs - failed)) of $((${#suites[@]} * runs)) runs passed on core $core beside $busy busy loops"
[ "$failed" -eq 0 ]
