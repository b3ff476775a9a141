# Shared by the whole-program viewer tests: sourced after `set -euo pipefail`, with
# `program` set to the viewer's path, `viewer` to its name (for messages) and
# `samples` to the sample folder. Starts a virtual X server of its own and a scratch
# folder `$work`, and gives helpers to start and end the program under test
# (`$viewer_pid`), wait for windows, take screenshots and count pixels. Exits 77
# (skipped) when Xvfb, xdotool or ImageMagick is missing, or the sample is.
[ -f "$samples/crate.ogf" ] || { echo "skipped: no $samples/crate.ogf"; exit 77; }
for tool in Xvfb xdotool import convert compare; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done

support_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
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
  [ ! -s "$work/stderr" ] || { echo "--- $viewer stderr:" >&2; cat "$work/stderr" >&2; }
  exit 1
}

# A display of our own: the server takes the first free number itself and writes it
# once it accepts clients, so tests that start at the same time never share one.
# `xvfb_screen` (default 1024x768x24) and `xvfb_options`, set before sourcing, change
# the screen and the server's extensions.
# shellcheck disable=SC2086
Xvfb -displayfd 3 -screen 0 "${xvfb_screen:-1024x768x24}" ${xvfb_options:-} -nolisten tcp -noreset \
  3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "no connection to the virtual X server"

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

# Asks a window to close as a window manager does (WM_DELETE_WINDOW).
close_window() { python3 "$support_dir/close_window.py" "$1"; }

# A folder $work/run, made the working folder, with the sample crate and its textures
# (found through the default base path) but no Lumeno.cfg.
enter_crate_folder() {
  mkdir "$work/run"
  cd "$work/run"
  ln -s "$samples/crate.ogf" crate.ogf
  ln -s "$samples/gamedata" gamedata
}

# Starts the viewer in the background with the given arguments; standard error goes
# to $work/stderr.
start_viewer() {
  "$program" "$@" 2>"$work/stderr" &
  viewer_pid=$!
}

# Clicks OK in the message box with this window id: the middle of its bottom row, 16
# pixels above the edge, 26 high.
click_box_ok() {
  window_geometry "$1"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 16 - 13)) click 1
}

# A model that cannot be loaded: the box named by the pattern shows the text, a click
# on OK dismisses it, the reason is on standard error and the exit status is 1.
expect_failed_load() {
  local box_pattern="$1" box_text="$2" box
  head -c 64 /dev/zero | tr '\0' 'x' >broken.ogf
  printf 'gamedata\\textures\\' >Lumeno.cfg
  start_viewer broken.ogf
  box=$(window_named "$box_pattern") || true
  [ -n "$box" ] || fail "no box for the bad model"
  click_box_ok "$box"
  window_gone "$box_pattern" || fail "a click on OK did not dismiss the box"
  wait_for_viewer
  [ "$status" = 1 ] || fail "a failed load ended with status $status"
  grep -q "^$viewer: ." "$work/stderr" || fail "no load error on standard error"
  grep -q "$box_text" "$work/stderr" || fail "the box text is not on standard error"
}

# No argument: the three usage lines on standard output and status 1.
expect_usage() {
  local status=0
  "$program" >"$work/usage" 2>"$work/stderr" || status=$?
  [ "$status" = 1 ] || fail "no argument ended with status $status"
  printf 'r_gl::Plexar [1.0.5@.201207xx] by Jorvin ...\n\nusage: %s meshfile.ext\nmeshfile.ext can be: xray ogf, object or orion msh\n' \
    "$viewer" | cmp - "$work/usage" || fail "the usage text differs: $(cat "$work/usage")"
}

# Waits for the viewer to end; its exit status goes to $status.
wait_for_viewer() {
  for _ in $(seq 100); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$viewer_pid" 2>/dev/null && fail "$viewer did not end"
  status=0
  wait "$viewer_pid" || status=$?
  viewer_pid=""
}

# Sets X, Y, WIDTH and HEIGHT to a window's geometry (clamped to the screen).
window_geometry() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  X=$((X < 0 ? 0 : X))
  Y=$((Y < 0 ? 0 : Y))
}

# A screenshot of the window at X, Y, WIDTH, HEIGHT.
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

# How many pixels of a region (a crop geometry) differ between two screenshots.
region_difference() {
  compare -metric AE "$work/$1.png[$3]" "$work/$2.png[$3]" null: 2>&1 || true
}

# Takes the screenshot until it no longer changes within a second: every key that
# redraws changes at least the frame-rate line.
stable_shot() {
  shot "$1"
  for _ in $(seq 20); do
    sleep 1
    shot "$1_next"
    [ "$(region_difference "$1" "$1_next" "${WIDTH}x${HEIGHT}+0+0")" = 0 ] && return 0
    mv "$work/$1_next.png" "$work/$1.png"
  done
  return 1
}

# Wood: clearly red before green before blue, as neither the grey background, the
# white grid nor black lines are.
wood_pixels() { region_pixels "$1" "$2" | awk '$1 > $2 + 15 && $2 > $3 + 15 { n++ } END { print n + 0 }'; }
cyan_pixels() { region_pixels "$1" "$2" | awk '$1 == 0 && $2 == 255 && $3 == 255 { n++ } END { print n + 0 }'; }
white_pixels() { region_pixels "$1" "$2" | awk '$1 == 255 && $2 == 255 && $3 == 255 { n++ } END { print n + 0 }'; }

# The load report of the bundled crate, as the viewers write it when run in a folder
# that links the sample's crate.ogf and gamedata.
crate_report() {
  printf '%s\n' \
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
    "-- done --"
}
