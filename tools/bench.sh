#!/usr/bin/env bash
# Builds the benchmarks where needed and runs each under Xvfb. Every figure is
# printed beside its baseline, measured in the same run; the figures with an
# aim are repeated at the end beside their aims.
#   tools/bench.sh              every benchmark executable in build/bench
#   tools/bench.sh updater      only the benchmarks whose names contain "updater"
# BUILD_DIR picks another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}

./tools/install-deps.sh

export CCACHE_BASEDIR="$PWD"
[ -f "$build_dir/CMakeCache.txt" ] || cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target benchmarks -j"$(nproc)" >/dev/null

report=$(mktemp)
trap 'rm -f "$report"' EXIT

status=0
for bench in "$build_dir"/bench/*_bench; do
    [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    xvfb-run -a -s "-screen 0 1920x1440x24" "$bench" "$@" | tee -a "$report" || status=1
done

if grep -q '^  aim: ' "$report"; then
    echo "== aims"
    grep '^  aim: ' "$report" | sed 's/^  aim: /  /'
fi
exit $status
