#!/usr/bin/env bash
# Installs what is missing, builds in Release (build-release/) and starts a program.
#   ./run.sh [arguments]             the control panel, "Vantor k6 Control"
#   ./run.sh updater [arguments]     the firmware updater, VantorFWUpdatek6
#   ./run.sh --simulated             the control panel against the simulated interface, with
#                                    settings kept in $XDG_STATE_HOME/vantor-k6-control-simulated
# Without a display it runs the program under Xvfb for a few seconds, saves a screenshot of its
# window and prints the screenshot's path.
set -euo pipefail
cd "$(dirname "$0")"

case "${1:-}" in
    updater) target=VantorFWUpdatek6; shift ;;
    --simulated)
        target=vantor_panel_harness
        shift
        # Its settings and snapshots stay from run to run, apart from a real panel's; chosen here,
        # before a run without a display gets a throwaway home.
        state=${XDG_STATE_HOME:-}
        [[ $state == /* ]] || state=$HOME/.local/state
        set -- --settings-folder "$state/vantor-k6-control-simulated" "$@"
        ;;
    *) target=vantor_panel_app ;;
esac

./tools/install-deps.sh
if [ -z "${DISPLAY:-}" ]; then
    # Xvfb and the screenshot tools.
    missing=()
    for p in xvfb xauth x11-apps x11-utils imagemagick; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        sudo_cmd=()
        [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
        "${sudo_cmd[@]}" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
fi

build_dir=build-release
export CCACHE_BASEDIR="$PWD"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVANTOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target "$target" -j"$(nproc)"

case "$target" in
    vantor_panel_app) program="$build_dir/panel/app/Vantor k6 Control" ;;
    VantorFWUpdatek6) program="$build_dir/updater/VantorFWUpdatek6" ;;
    *) program=$(find "$build_dir" -type f -name "$target" | head -n 1) ;;
esac

if [ -n "${DISPLAY:-}" ]; then
    exec "$program" "$@"
fi

# No display: a private home, so the run neither touches the user's settings nor hands over to a
# panel the user already runs elsewhere.
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"
screenshot="$PWD/$build_dir/screenshots/$target.png"
mkdir -p "$(dirname "$screenshot")"
rm -f "$screenshot"

HOME="$sandbox/home" XDG_RUNTIME_DIR="$sandbox/runtime" SCREENSHOT="$screenshot" \
    xvfb-run -a -s "-screen 0 1920x1440x24" bash -s -- "$program" "$@" <<'EOF' || true
program=$1; shift
"$program" "$@" &
pid=$!

# The program's largest mapped top-level window (its main window), found by its process id.
find_window() {
    for id in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
        xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $pid\$" || continue
        xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '/Width:/ {w = $2} /Height:/ {h = $2}
            /Map State: IsViewable/ {viewable = 1} END {if (viewable) print w * h, id}'
    done | sort -n | tail -n 1 | cut -d' ' -f2
}

window=
for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    window=$(find_window)
    [ -n "$window" ] && break
    sleep 0.1
done

status=1
if [ -n "$window" ]; then
    sleep 3 # let it paint and settle
    window=$(find_window)
    [ -n "$window" ] && xwd -silent -id "$window" | convert xwd:- "$SCREENSHOT" && status=0
fi

kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
exit $status
EOF

if [ -s "$screenshot" ]; then
    echo "Screenshot: $screenshot"
else
    echo "$target showed no window; no screenshot taken" >&2
    exit 1
fi
