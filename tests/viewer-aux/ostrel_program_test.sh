#!/usr/bin/env bash
# ostrel as a user runs it, on a virtual X server of its own, driven by xdotool:
#   - no argument: the three usage lines and status 1; a bad model: the line on
#     standard output, its reason on standard error and status 1;
#   - the window title and size; the first picture is drawn without any key;
#   - space twice shows the crate textured;
#   - five presses of the right arrow turn as far as one 'd';
#   - Return puts the camera back where it started;
#   - 'b' changes the background colour and the fog colour;
#   - 'i' opens the information box, and Return closes it;
#   - closing the window as a window manager does ends it with status 0.
# Usage: ostrel_program_test.sh <ostrel> <samples-dir>. Exit 77 (skipped) when Xvfb,
# xdotool or ImageMagick is missing.
set -euo pipefail
program="$1"
samples="$2"
viewer=ostrel
source "$(dirname "$0")/../support/x_program_test.sh"

enter_crate_folder
expect_usage

head -c 64 /dev/zero | tr '\0' 'x' >broken.ogf
status=0
"$program" broken.ogf >"$work/stdout" 2>"$work/stderr" || status=$?
[ "$status" = 1 ] || fail "a bad model ended with status $status"
[ "$(cat "$work/stdout")" = "OSTREL:model broken.ogf is bad." ] || fail "standard output: $(cat "$work/stdout")"
grep -q '^ostrel: .' "$work/stderr" || fail "no load error on standard error"

# ---- The crate, found through the default base path ----
start_viewer crate.ogf
window=$(window_named '^r_gl::Plexar 1\.0\.5@\.201207xx - \[crate\.ogf\]$') || true
[ -n "$window" ] || fail "no viewer window with the expected title"
window_geometry "$window"
[ "$X,$Y,$WIDTH,$HEIGHT" = "0,0,640,480" ] || fail "the window is at $X,$Y, ${WIDTH}x${HEIGHT}"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))

crate="90x95+275+268"
corner="4x4+2+2"
grey_corner() { [ "$(region_pixels "$1" "$corner" | sort -u)" = "$2 $2 $2" ]; }
start_grey() { grey_corner "$1" 128; }
shot_until first start_grey || fail "the first picture is not drawn without a key"

xdotool key space space
textured() { [ "$(wood_pixels "$1" "$crate")" -gt 300 ]; }
shot_until textured textured || fail "space twice did not show the crate textured"
grey_corner textured 128 || fail "the background is not the start grey"

# One degree per right arrow: five of them turn as far as one 'd'.
stable_shot start || fail "the picture does not settle"
xdotool key --delay 50 Right Right Right Right Right
stable_shot right5 || fail "the picture does not settle"
[ "$(region_difference start right5 "${WIDTH}x${HEIGHT}+0+0")" != 0 ] || fail "the right arrow did not turn"
xdotool key Return d
stable_shot d1 || fail "the picture does not settle"
difference=$(region_difference right5 d1 "${WIDTH}x${HEIGHT}+0+0")
[ "$difference" = 0 ] || fail "five right arrows and one 'd' differ in $difference pixels"

# Return puts the camera back: position and direction.
xdotool key --delay 50 w w w o c
stable_shot moved || fail "the picture does not settle"
xdotool key Return
stable_shot reset || fail "the picture does not settle"
difference=$(region_difference start reset "${WIDTH}x${HEIGHT}+0+0")
[ "$difference" = 0 ] || fail "after Return the picture differs from the start in $difference pixels"

# 'b' changes the background and the fog colour: seen from 150 units away, where the
# fog covers about half of the crate's colour, every pixel of the crate changes too.
xdotool key n 7 7 7
xdotool key --delay 30 $(printf 's %.0s' $(seq 22))
stable_shot far || fail "the picture does not settle"
xdotool key b
light_grey() { grey_corner "$1" 191; }
shot_until background light_grey || fail "'b' did not change the background colour"
stable_shot far_b || fail "the picture does not settle"
around_crate="60x40+290+225"
geometry=$(region_pixels far "$around_crate" | awk '!($1 == 128 && $2 == 128 && $3 == 128) { n++ } END { print n + 0 }')
[ "$geometry" -gt 5 ] || fail "no crate seen from far away"
same=$(paste -d' ' <(region_pixels far "$around_crate") <(region_pixels far_b "$around_crate") |
  awk '!($1 == 128 && $2 == 128 && $3 == 128) && $1 == $4 && $2 == $5 && $3 == $6 { n++ } END { print n + 0 }')
[ "$same" = 0 ] || fail "$same of $geometry pixels of the far crate kept their colour after 'b'"

xdotool key i
box=$(window_named '^OpenGL Info Panel$') || true
[ -n "$box" ] || fail "'i' did not open the information box"
xdotool key Return
window_gone '^OpenGL Info Panel$' || fail "Return did not close the information box"
grep -q 'Maximum texture size' "$work/stderr" || fail "the box text is not on standard error"

close_window "$window" || fail "cannot send the close message"
wait_for_viewer
[ "$status" = 0 ] || fail "closing the window ended with status $status"
echo "ostrel program test passed"
