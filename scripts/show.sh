#!/usr/bin/env bash
# Shows the bundled crate in quenby, textured, and saves a screenshot to out/quenby.png.
# Builds nothing: give the build directory (default: build). Without a display it runs
# on a virtual X server of its own (Xvfb).
#   bash scripts/show.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
quenby="$build/viewer-glut/quenby"
[ -x "$quenby" ] || { echo "show.sh: $quenby is missing; build first (cmake --build $build)" >&2; exit 1; }
for tool in xdotool import; do
  command -v "$tool" >/dev/null || { echo "show.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
mkdir -p "$root/out"
shot="$root/out/quenby.png"

xvfb_pid=""
viewer_pid=""
cleanup() {
  [ -z "$viewer_pid" ] || kill "$viewer_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "show.sh: no display and no Xvfb" >&2; exit 1; }
  number=$((100 + $$ % 400))
  while [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
  Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$number"
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
fi

# From samples/, so that Lumeno.cfg and gamedata/ are found.
cd "$root/samples"
"$quenby" crate.ogf &
viewer_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name 'r_gl::Plexar .* - \[crate\.ogf\]' | head -n 1)
xdotool windowfocus "$window" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
# A larger window, the camera a few steps closer, then textured mode.
xdotool windowsize --sync "$window" 640 480 2>/dev/null || xdotool windowsize "$window" 640 480
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool key 7 w w w w 8 Tab Tab
sleep 1
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shot"
xdotool key q
wait "$viewer_pid" || true
viewer_pid=""
echo "Screenshot: $shot"
