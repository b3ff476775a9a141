#!/usr/bin/env bash
# pelmar on a display without 8-bit colour channels (16 bits a pixel, no Composite):
# it takes the nearest visual the server offers and draws the crate with its overlay,
# or, where the server offers none, says why on standard error and ends with status 1.
# Usage: pelmar_depth16_test.sh <pelmar> <samples-dir>. Exit 77 (skipped) when Xvfb,
# xdotool or ImageMagick is missing.
set -euo pipefail
program="$1"
samples="$2"
viewer=pelmar
xvfb_screen=800x600x16
xvfb_options="-extension Composite"
source "$(dirname "$0")/../support/x_program_test.sh"

enter_crate_folder
start_viewer crate.ogf
window=$(window_named '^r_gl::Plexar 1\.0\.5@\.201207xx - \[crate\.ogf\]$') || true
if [ -z "$window" ]; then
  wait_for_viewer
  [ "$status" = 1 ] || fail "no window, and the status is $status"
  grep -q '^pelmar: .*visual' "$work/stderr" || fail "no reason on standard error"
  echo "pelmar depth 16 test passed: no visual, status 1 with a reason"
  exit 0
fi
window_geometry "$window"
# The frame-rate line in cyan and the grid in near-white: 16-bit colour keeps both
# close to their 8-bit values.
near() { region_pixels "$1" "$2" | awk -v r="$3" -v g="$4" -v b="$5" \
  'function d(x, y) { return x > y ? x - y : y - x } d($1, r) <= 8 && d($2, g) <= 8 && d($3, b) <= 8 { n++ } END { print n + 0 }'; }
drawn() { [ "$(near "$1" "${WIDTH}x30+0+0" 0 255 255)" -gt 100 ] &&
          [ "$(near "$1" "${WIDTH}x$((HEIGHT / 2))+0+$((HEIGHT / 2))" 239 239 239)" -gt 300 ]; }
shot_until depth16 drawn || fail "no frame drawn at depth 16"
close_window "$window"
wait_for_viewer
[ "$status" = 0 ] || fail "closing the window ended with status $status"
echo "pelmar depth 16 test passed: drawn"
