#!/usr/bin/env bash
# pelmar as a user runs it, on a virtual X server of its own, driven by xdotool:
#   - without "Lumeno.cfg" it opens silently, with the window title of the model;
#   - the overlay text lies over the picture: the cyan frame-rate line and the white
#     statistics lines; with 'g' (sky mode) only the cyan line;
#   - Tab twice shows the crate textured;
#   - 't' writes "object.log" with the expected content;
#   - closing the window (as a window manager asks) ends with status 0;
#   - a model that cannot be loaded: the box captioned with the model path appears,
#     the reason goes to standard error and the exit status is 1;
#   - no argument: a usage line and status 1.
# Usage: pelmar_program_test.sh <pelmar> <samples-dir>. Exit 77 (skipped) when Xvfb,
# xdotool or ImageMagick is missing.
set -euo pipefail
program="$1"
samples="$2"
viewer=pelmar
source "$(dirname "$0")/../support/x_program_test.sh"

# ---- The crate, started where there is no Lumeno.cfg ----
enter_crate_folder
start_viewer crate.ogf

window=$(window_named '^r_gl::Plexar 1\.0\.5@\.201207xx - \[crate\.ogf\]$') || true
[ -n "$window" ] || fail "no viewer window with the expected title"
! xdotool search --name "^Can't open file" >/dev/null 2>&1 || fail "a box for the missing Lumeno.cfg"
window_geometry "$window"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))

# Line 1 has its baseline 24 pixels below the top edge, lines 2 to 4 at 48, 72 and 84.
cyan_band="${WIDTH}x30+0+0"
white_band="${WIDTH}x56+0+34"
crate="80x80+$((WIDTH / 2 - 40))+$((HEIGHT / 2 + 15))"
with_statistics() { [ "$(cyan_pixels "$1" "$cyan_band")" -gt 100 ] && [ "$(white_pixels "$1" "$white_band")" -gt 300 ]; }
rate_only() { [ "$(cyan_pixels "$1" "$cyan_band")" -gt 100 ] && [ "$(white_pixels "$1" "$white_band")" -eq 0 ]; }
textured() { with_statistics "$1" && [ "$(wood_pixels "$1" "$crate")" -gt 300 ]; }

shot_until first with_statistics || fail "no overlay text over the first frame"
[ "$(wood_pixels first "$crate")" -eq 0 ] || fail "wood-coloured pixels before texturing"
xdotool key g
shot_until sky rate_only || fail "sky mode shows more than the frame-rate line"
xdotool key g
shot_until grid with_statistics || fail "the statistics lines did not come back"
xdotool key Tab Tab
shot_until textured textured || fail "the crate is not textured ($(wood_pixels textured "$crate") wood pixels)"

xdotool key t
for _ in $(seq 50); do [ -s object.log ] && break; sleep 0.1; done
diff <(crate_report) object.log >&2 || fail "object.log differs"

close_window "$window"
wait_for_viewer
[ "$status" = 0 ] || fail "closing the window ended with status $status"

# ---- A model that cannot be loaded: the box has the model path as its caption ----
expect_failed_load '^broken\.ogf$' 'PELMAR: model is bad'

# ---- No argument ----
status=0
"$program" 2>"$work/stderr" || status=$?
[ "$status" = 1 ] || fail "no argument ended with status $status"
grep -q '^pelmar: usage: pelmar ' "$work/stderr" || fail "no usage line"
echo "pelmar program test passed"
