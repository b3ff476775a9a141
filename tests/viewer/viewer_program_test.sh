#!/usr/bin/env bash
# quenby as a user runs it, on a virtual X server of its own, driven by xdotool:
#   - without "Lumeno.cfg" the warning box appears and Return dismisses it;
#   - the first frame is wireframe; Tab twice shows the crate textured;
#   - 't' writes "object.log" with the expected content;
#   - 'i' shows the GL information box (dismissed by Escape, then by closing it);
#   - 'q' ends the program with status 0;
#   - a model that cannot be loaded: the box appears (dismissed by a click on OK)
#     and the exit status is 1.
# Usage: viewer_program_test.sh <quenby> <samples-dir>. Exit 77 (skipped) when Xvfb,
# xdotool or ImageMagick is missing.
set -euo pipefail
quenby="$1"
samples="$2"
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
[ -f "$samples/crate.ogf" ] || { echo "skipped: no $samples/crate.ogf"; exit 77; }

work=$(mktemp -d)
xvfb_pid=""
viewer_pid=""
cleanup() {
  [ -z "$viewer_pid" ] || kill "$viewer_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ ! -s "$work/stderr" ] || { echo "--- quenby stderr:" >&2; cat "$work/stderr" >&2; }
  exit 1
}

# A display number of our own: -nolisten tcp leaves only the lock file and socket.
number=$((200 + $$ % 500))
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$number"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start"

# Waits for a window whose name matches the pattern and prints its id.
window_named() {
  timeout 20 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# Waits until no window matches the pattern.
window_gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Waits for the viewer to end; its exit status goes to $status.
wait_for_viewer() {
  for _ in $(seq 100); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$viewer_pid" 2>/dev/null && fail "quenby did not end"
  status=0
  wait "$viewer_pid" || status=$?
  viewer_pid=""
}

shot() { import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/$1.png"; }

# Takes the screenshot again until the check passes, for up to ten seconds: frames
# are drawn in software and the machine may be busy.
shot_until() {
  local name="$1" check="$2"
  for _ in $(seq 20); do
    shot "$name"
    "$check" "$name" && return 0
    sleep 0.5
  done
  return 1
}

# Pixels of a region of a screenshot as "r g b" lines.
region_pixels() {
  convert "$work/$1.png" -crop "$2" +repage -depth 8 txt:- |
    sed -n 's/.*: (\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}

# Wood: clearly red before green before blue, as neither the grey background, the
# white grid nor black lines are.
wood_pixels() { region_pixels "$1" "$2" | awk '$1 > $2 + 15 && $2 > $3 + 15 { n++ } END { print n + 0 }'; }
cyan_pixels() { region_pixels "$1" "$2" | awk '$1 == 0 && $2 == 255 && $3 == 255 { n++ } END { print n + 0 }'; }

# ---- The crate, started where there is no Lumeno.cfg ----
mkdir "$work/run"
cd "$work/run"
ln -s "$samples/crate.ogf" crate.ogf
ln -s "$samples/gamedata" gamedata  # found through the default base path
"$quenby" crate.ogf 2>"$work/stderr" &
viewer_pid=$!

box=$(window_named "^Can't open file\$") || true
[ -n "$box" ] || fail "no box for the missing Lumeno.cfg"
xdotool key Return
window_gone "^Can't open file\$" || fail "Return did not dismiss the box"
grep -q "^Can't open file: Lumeno.cfg\$" "$work/stderr" || fail "the box text is not on standard error"

window=$(window_named '^r_gl::Plexar 1\.0\.5@\.201207xx - \[crate\.ogf\]$') || true
[ -n "$window" ] || fail "no viewer window with the expected title"
eval "$(xdotool getwindowgeometry --shell "$window")"
X=$((X < 0 ? 0 : X))
Y=$((Y < 0 ? 0 : Y))
[ "$WIDTH" = 320 ] && [ "$HEIGHT" = 240 ] || fail "window is ${WIDTH}x${HEIGHT}, not 320x240"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))

# The crate stands on the ground below the middle of the window.
crate="70x70+125+120"
drawn() { [ "$(cyan_pixels "$1" "${WIDTH}x25+0+0")" -gt 100 ]; }  # the frame-rate line
textured() { drawn "$1" && [ "$(wood_pixels "$1" "$crate")" -gt 300 ]; }
shot_until wireframe drawn || fail "no first frame with its frame-rate line"
[ "$(wood_pixels wireframe "$crate")" -eq 0 ] || fail "wood-coloured pixels before texturing"
xdotool key Tab Tab
shot_until textured textured || fail "the crate is not textured ($(wood_pixels textured "$crate") wood pixels)"
[ "$(convert "$work/textured.png" -format '%[pixel:p{300,100}]' info:)" = "srgb(128,128,128)" ] ||
  fail "the background is not the start grey"

xdotool key t
for _ in $(seq 50); do [ -s object.log ] && break; sleep 0.1; done
expected=$(printf '%s\n' \
  "-- init --" \
  "model name 'crate.ogf'" \
  "model type 0x4444" \
  "base path to textures 'gamedata\\textures\\'" \
  "center 0.000000, -0.000000, 0.000000" \
  "meshes 2 ( vertexes 48, indexes 72 polys 24 )" \
  "materials 2" \
  "[000] 0x00, 'crate\\crate_wood', 'models\\model' - OK (001)" \
  "[001] 0x01, 'crate\\crate_grate', 'models\\model_aref' - OK (002)" \
  "- memory -" \
  "vertices memory use 1536 bytes" \
  "indices memory use 144 bytes" \
  "RGB texture 256x256 memory use    393216 bytes" \
  "RGBA texture 256x256 memory use    524288 bytes" \
  "RGB texture 512x512 memory use   1572864 bytes" \
  "RGBA texture 512x512 memory use   2097152 bytes" \
  "RGB texture 1024x1024 memory use   6291456 bytes" \
  "RGBA texture 1024x1024 memory use   8388608 bytes" \
  "-- done --")
diff <(printf '%s\n' "$expected") object.log >&2 || fail "object.log differs"

xdotool key i
window_named '^OpenGL Info Panel$' >/dev/null || fail "no info panel"
xdotool key Escape
window_gone '^OpenGL Info Panel$' || fail "Escape did not dismiss the info panel"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) key i
panel=$(window_named '^OpenGL Info Panel$') || true
[ -n "$panel" ] || fail "no second info panel"
xdotool windowclose "$panel"
window_gone '^OpenGL Info Panel$' || fail "closing did not dismiss the info panel"
grep -q '^  Maximum texture size: [0-9]*x[0-9]*$' "$work/stderr" || fail "the panel text is not on standard error"

xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) key q
wait_for_viewer
[ "$status" = 0 ] || fail "'q' ended with status $status"

# ---- A model that cannot be loaded ----
head -c 64 /dev/zero | tr '\0' 'x' >broken.ogf
printf 'gamedata\\textures\\' >Lumeno.cfg
: >"$work/stderr"
"$quenby" broken.ogf 2>"$work/stderr" &
viewer_pid=$!
box=$(window_named '^r_gl::Plexar \[1\.0\.5@\.201207xx\]$') || true
[ -n "$box" ] || fail "no box for the bad model"
eval "$(xdotool getwindowgeometry --shell "$box")"
# OK sits in the middle of the bottom row, 16 pixels above the edge, 26 high.
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 16 - 13)) click 1
window_gone '^r_gl::Plexar \[1\.0\.5@\.201207xx\]$' || fail "a click on OK did not dismiss the box"
wait_for_viewer
[ "$status" = 1 ] || fail "a failed load ended with status $status"
grep -q '^quenby: .' "$work/stderr" || fail "no load error on standard error"
grep -q 'QUENBY: model is bad' "$work/stderr" || fail "the box text is not on standard error"
echo "quenby program test passed"
