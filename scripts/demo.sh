#!/usr/bin/env bash
# The main job on a built-in scene, in one command from a fresh Debian 12 machine: installs the
# dependencies, builds polyreg and the scene generator, renders a card that moves by a known
# similarity, runs polyreg on the recording in its two windows with m pressed during the base pose
# and t during the target pose, and prints polyreg's report beside the ground truth.
# With no DISPLAY the windows open on a virtual display (xvfb-run) and a screenshot of
# "CameraImage" is kept beside the recording.
#   POLYREG_SKIP_DEPS=1   skip the package installation
#   POLYREG_BUILD_DIR     build directory (default build)
#   POLYREG_HEADLESS=1    run without windows
set -euo pipefail
cd "$(dirname "$0")/.."

build=${POLYREG_BUILD_DIR:-build}
demo=$build/demo
scene=$demo/card.mkv
truth=$demo/card.json
shot=$demo/CameraImage.png
fps=15
frames=60                     # per pose: four seconds each at 15 frames a second
key_m=$((frames / 2))         # frames count from 1: the middle of the base pose
key_t=$((frames + frames / 2))  # the middle of the target pose

# Runs inside the virtual display: polyreg in the background with its console into the report,
# a screenshot of "CameraImage" once the match is printed, then polyreg plays on to the end.
if [ "${1:-}" = "--on-virtual-display" ]; then
    out=$2
    shift 2
    "$@" >"$out" &
    pid=$!
    for _ in $(seq 200); do
        grep -q '^Scale : ' "$out" 2>/dev/null && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    sleep 0.5
    # Both windows open at the same place and a virtual display has no window manager to stack
    # them, so CannyImage is moved aside first; the capture waits until the server has done it.
    if canny=$(xdotool search --name '^CannyImage$' 2>/dev/null | head -n 1) && [ -n "$canny" ]; then
        xdotool windowmove --sync "$canny" 1000 0 || true
    fi
    if id=$(xdotool search --name '^CameraImage$' 2>/dev/null | head -n 1) && [ -n "$id" ]; then
        xdotool windowraise "$id" || true
        sleep 0.5
        import -window "$id" "$shot" || true
    fi
    wait "$pid"
    exit $?
fi

if [ "${POLYREG_SKIP_DEPS:-0}" != 1 ]; then bash scripts/install-deps.sh; fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target polyreg polyreg-scene

mkdir -p "$demo"
rm -f "$shot"  # a screenshot is only ever of this run
"$build/tools/polyreg-scene" --output "$scene" --truth "$truth" --fps $fps --frames $frames \
    --card-width 300 --card-angle -6.2 --rotate 12.5 --translate 28,-16 --scale 1.1 \
    --clutter 12 --blur 0.8 --noise 1.5 --gradient 0.2 --seed 2026

run=("$build/app/polyreg" --video "$scene" --keys "$key_m:m,$key_t:t")
report=$demo/report.txt
echo "Running: ${run[*]}"
if [ "${POLYREG_HEADLESS:-0}" = 1 ]; then
    "${run[@]}" --headless | tee "$report"
elif [ -n "${DISPLAY:-}" ]; then
    "${run[@]}" | tee "$report"
else
    export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
    chmod 700 "$XDG_RUNTIME_DIR"
    xvfb-run -a -s "-screen 0 1920x1200x24" bash "$0" --on-virtual-display "$report" "${run[@]}"
    cat "$report"
    if [ -f "$shot" ]; then echo "Screenshot of CameraImage on the virtual display: $shot"; fi
fi

python3 - "$report" "$truth" <<'PY'
import json, math, sys
lines = open(sys.argv[1]).read().splitlines()
truth = json.load(open(sys.argv[2]))
def last(prefix):
    values = [l[len(prefix):] for l in lines if l.startswith(prefix)]
    return float(values[-1]) if values else None
got = {"x": last("Base X Coordinate : "), "y": last("Base Y Coordinate. : "),
       "angle_deg": last("Rotation Angle(deg) : "), "scale": last("Scale : ")}
if None in got.values():
    sys.exit("polyreg printed no report")
def distance(r):
    turn = (got["angle_deg"] - r["angle_deg"] + 180) % 360 - 180
    return math.hypot(got["x"] - r["x"], got["y"] - r["y"]) + abs(turn)
# A card has two equally long long sides; the truth lists the report of each pairing they allow.
best = min(truth["reports"], key=distance)
print()
print("%-22s %14s %14s %12s" % ("", "polyreg", "ground truth", "error"))
for key, name in (("x", "X (px)"), ("y", "Y (px)"), ("angle_deg", "angle (deg)"), ("scale", "scale")):
    err = got[key] - best[key]
    if key == "angle_deg":
        err = (err + 180) % 360 - 180
    print("%-22s %14.6g %14.6g %12.3g" % (name, got[key], best[key], err))
turn = round(((best["angle_deg"] - truth["transform"]["rotation_deg"]) % 360) / 90) % 4 * 90
if turn:
    print("The card has two equally long long sides and the two corner lists began at opposite ones,")
    print("so the report describes the motion (%g deg) turned by %d deg; the truth lists every pairing"
          % (truth["transform"]["rotation_deg"], turn))
    print("that the card's symmetry allows.")
PY
