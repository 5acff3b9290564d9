#!/usr/bin/env bash
# The live reading on a built-in scene: renders a card that turns slowly from its base pose to its
# target pose, runs polyreg --fine --live --object-size on the recording in its windows with m
# pressed during the base pose, and takes a screenshot of "CameraImage" with the live panel while
# the card turns. With no DISPLAY the windows open on a virtual display (xvfb-run).
#   POLYREG_SKIP_DEPS=1   skip the package installation
#   POLYREG_BUILD_DIR     build directory (default build)
#   POLYREG_LIVE_SHOT     where the screenshot goes (default build/live-demo/CameraImage-live.png;
#                         docs/polyreg-live.png is taken this way)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${POLYREG_BUILD_DIR:-build}
demo=$build/live-demo
scene=$demo/turn.mkv
log=$demo/live.jsonl
shot=${POLYREG_LIVE_SHOT:-$demo/CameraImage-live.png}
fps=15
frames=30    # per pose: two seconds each
between=120  # eight seconds of turning
key_m=$((frames / 2))
shot_frame=$((frames + between / 2))  # half way through the turn

# Runs inside the virtual display: polyreg in the background, the screenshot once the live reading
# has reached the middle of the turn, then polyreg plays on to the end.
if [ "${1:-}" = "--on-virtual-display" ]; then
    shift
    "$@" >"$demo/console.txt" &
    pid=$!
    for _ in $(seq 400); do
        grep -q "\"event\":\"live\",\"frame\":$shot_frame" "$log" 2>/dev/null && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    # Both windows open at the same place and a virtual display has no window manager to stack
    # them, so CannyImage is moved aside first.
    if canny=$(xdotool search --name '^CannyImage$' 2>/dev/null | head -n 1) && [ -n "$canny" ]; then
        xdotool windowmove --sync "$canny" 1000 0 || true
    fi
    if id=$(xdotool search --name '^CameraImage$' 2>/dev/null | head -n 1) && [ -n "$id" ]; then
        xdotool windowraise "$id" || true
        sleep 0.2
        import -window "$id" "$shot" || true
    fi
    wait "$pid"
    exit $?
fi

if [ "${POLYREG_SKIP_DEPS:-0}" != 1 ]; then bash scripts/install-deps.sh; fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target polyreg polyreg-scene

mkdir -p "$demo" "$(dirname "$shot")"
rm -f "$shot" "$log"
"$build/tools/polyreg-scene" --output "$scene" --fps $fps --frames $frames --frames-between $between \
    --card-width 300 --card-angle -4 --rotate 25 --translate 40,-20 --scale 1.05 \
    --print --texture wood --background-level 110 --blur 0.7 --noise 1 --seed 2026 >/dev/null

run=("$build/app/polyreg" --video "$scene" --keys "$key_m:m" --fine --live --object-size 85.6,54 --log "$log")
echo "Running: ${run[*]}"
if [ -n "${DISPLAY:-}" ]; then
    bash "$0" --on-virtual-display "${run[@]}"
else
    export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
    chmod 700 "$XDG_RUNTIME_DIR"
    xvfb-run -a -s "-screen 0 1920x1200x24" bash "$0" --on-virtual-display "${run[@]}"
fi
echo "Live readings: $(grep -c '"event":"live"' "$log") in $log"
if [ -f "$shot" ]; then echo "Screenshot of CameraImage with the live panel: $shot"; fi
