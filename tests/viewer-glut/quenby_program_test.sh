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
program="$1"
samples="$2"
viewer=quenby
source "$(dirname "$0")/../support/x_program_test.sh"

# ---- The crate, started where there is no Lumeno.cfg ----
enter_crate_folder
start_viewer crate.ogf

box=$(window_named "^Can't open file\$") || true
[ -n "$box" ] || fail "no box for the missing Lumeno.cfg"
xdotool key Return
window_gone "^Can't open file\$" || fail "Return did not dismiss the box"
grep -q "^quenby: Can't open file: Lumeno.cfg\$" "$work/stderr" || fail "the box text is not on standard error"

window=$(window_named '^r_gl::Plexar 1\.0\.5@\.201207xx - \[crate\.ogf\]$') || true
[ -n "$window" ] || fail "no viewer window with the expected title"
window_geometry "$window"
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
diff <(crate_report) object.log >&2 || fail "object.log differs"

xdotool key i
window_named '^OpenGL Info Panel$' >/dev/null || fail "no info panel"
xdotool key Escape
window_gone '^OpenGL Info Panel$' || fail "Escape did not dismiss the info panel"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) key i
panel=$(window_named '^OpenGL Info Panel$') || true
[ -n "$panel" ] || fail "no second info panel"
xdotool windowclose "$panel"
window_gone '^OpenGL Info Panel$' || fail "closing did not dismiss the info panel"
grep -q '^quenby:   Maximum texture size: [0-9]*x[0-9]*$' "$work/stderr" || fail "the panel text is not on standard error"

xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) key q
wait_for_viewer
[ "$status" = 0 ] || fail "'q' ended with status $status"

# ---- A model that cannot be loaded ----
expect_failed_load '^r_gl::Plexar \[1\.0\.5@\.201207xx\]$' 'QUENBY: model is bad'
echo "quenby program test passed"
