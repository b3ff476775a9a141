#!/usr/bin/env bash
# tavik as a user runs it, on a virtual X server of its own, driven by xdotool:
#   - no argument: the three usage lines and status 1; a bad model: its reason on
#     standard error and status 1;
#   - the window title; 't' writes "object.log" and draws nothing;
#   - space twice and 'l' give the picture that quenby gives for the same keys;
#   - '4' counts the hour down to 23; '7', '7', '8' leave a step of 0.4;
#   - closing the window as a window manager does ends it with status 0.
# Usage: tavik_program_test.sh <tavik> <quenby> <samples-dir>. Exit 77 (skipped) when
# Xvfb, xdotool or ImageMagick is missing.
set -euo pipefail
program="$1"
quenby="$2"
samples="$3"
viewer=tavik
source "$(dirname "$0")/../support/x_program_test.sh"

enter_crate_folder
ln -s "$samples/Lumeno.cfg" Lumeno.cfg

# ---- Without a model, and with one that cannot be loaded ----
expect_usage

head -c 64 /dev/zero | tr '\0' 'x' >broken.ogf
status=0
"$program" broken.ogf >/dev/null 2>"$work/stderr" || status=$?
[ "$status" = 1 ] || fail "a bad model ended with status $status"
grep -q '^tavik: .' "$work/stderr" || fail "no load error on standard error"

# ---- The crate ----
start_viewer crate.ogf
window=$(window_named '^r_gl::Plexar 1\.0\.5@\.201207xx - \[crate\.ogf\]$') || true
[ -n "$window" ] || fail "no viewer window with the expected title"
window_geometry "$window"
[ "$WIDTH" = 320 ] && [ "$HEIGHT" = 240 ] || fail "window is ${WIDTH}x${HEIGHT}, not 320x240"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))

drawn() { [ "$(cyan_pixels "$1" "${WIDTH}x30+0+0")" -gt 100 ]; }  # the frame-rate line
shot_until first drawn || fail "no first frame with its frame-rate line"
stable_shot before_report || fail "the picture does not settle"
xdotool key t
for _ in $(seq 50); do [ -s object.log ] && break; sleep 0.1; done
diff <(crate_report) object.log >&2 || fail "object.log differs"
sleep 1
shot after_report
[ "$(region_difference before_report after_report "${WIDTH}x${HEIGHT}+0+0")" = 0 ] || fail "'t' redrew the window"

# Textured and lit: kept for the comparison with quenby below.
crate="70x70+125+120"
xdotool key space space l
stable_shot lit || fail "the picture does not settle"
[ "$(wood_pixels lit "$crate")" -gt 300 ] || fail "the crate is not textured"

# The hour: one '4' from 0 shows what 23 presses of '3' after a reset show.
hour_line="160x14+0+84"  # line 5, 96 pixels below the top
xdotool key l l
stable_shot hour0 || fail "the picture does not settle"
xdotool key 4
stable_shot hour_down || fail "the picture does not settle"
xdotool key Return
xdotool key --delay 20 $(printf '3 %.0s' $(seq 23))
stable_shot hour_up || fail "the picture does not settle"
[ "$(region_difference hour0 hour_down "$hour_line")" != 0 ] || fail "'4' did not change the hour line"
[ "$(region_difference hour_down hour_up "$hour_line")" = 0 ] || fail "'4' from hour 0 does not give hour 23"

# The step: after '7', '7', '8' one 'w' moves as far as four steps of 0.1 back.
pos_line="300x14+0+60"  # line 3, 72 pixels below the top
xdotool key 7 7 8 w
stable_shot moved || fail "the picture does not settle"
[ "$(region_difference hour0 moved "$pos_line")" != 0 ] || fail "'w' did not move the camera"
xdotool key Return s s s s
stable_shot back || fail "the picture does not settle"
[ "$(region_difference hour0 back "$pos_line")" = 0 ] || fail "'7', '7', '8' did not leave a step of 0.4"

close_window "$window" || fail "cannot send the close message"
wait_for_viewer
[ "$status" = 0 ] || fail "closing the window ended with status $status"

# ---- The same keys in quenby: the same picture below the overlay lines ----
program="$quenby"
viewer=quenby
start_viewer crate.ogf
window=$(window_named '^r_gl::Plexar 1\.0\.5@\.201207xx - \[crate\.ogf\]$') || true
[ -n "$window" ] || fail "no quenby window"
xdotool windowmove --sync "$window" 0 0  # GLUT placed it at (-1, -1), one pixel off the screen
window_geometry "$window"
[ "$X,$Y,$WIDTH,$HEIGHT" = "0,0,320,240" ] || fail "quenby's window is at $X,$Y, ${WIDTH}x${HEIGHT}"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
shot_until quenby_first drawn || fail "no first quenby frame"
xdotool key space space l
stable_shot quenby_lit || fail "the quenby picture does not settle"
below_overlay="${WIDTH}x$((HEIGHT - 100))+0+100"
difference=$(region_difference lit quenby_lit "$below_overlay")
[ "$difference" = 0 ] || fail "tavik and quenby differ in $difference pixels below the overlay lines"
xdotool key q
wait_for_viewer
echo "tavik program test passed"
