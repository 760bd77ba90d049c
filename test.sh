#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite.
#   ./test.sh                        normal build in build/
#   VANTOR_SANITIZE=address ./test.sh   ASan+UBSan build in build-address/
#   VANTOR_SANITIZE=thread ./test.sh    TSan build in build-thread/
#   ./test.sh -L threads             only the suites CTest selects with these arguments
set -euo pipefail
cd "$(dirname "$0")"

sanitize=${VANTOR_SANITIZE:-}
build_dir=${BUILD_DIR:-build${sanitize:+-$sanitize}}

./tools/install-deps.sh

export CCACHE_BASEDIR="$PWD"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_SANITIZE="$sanitize" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:${TSAN_OPTIONS:-}"

xvfb-run -a -s "-screen 0 1920x1440x24" \
    ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" "$@"
