#!/usr/bin/env bash
# The four viewers under the same use, one after another, on a virtual X server of
# their own, driven by xdotool:
#   - --help and --version answer on standard output with status 0; an unknown option
#     is an error on standard error, every line starting with the program's name, with
#     the usage line and status 1;
#   - the first picture shows the crate without any key (not a black window);
#   - covered by another window and uncovered, unmapped and mapped again, and after
#     the information box closed, the window shows the same picture as before (the
#     frame-rate line aside, which a new frame changes);
#   - closing the window as a window manager does ends the viewer with status 0.
# Usage: viewers_program_test.sh <quenby> <tavik> <ostrel> <pelmar> <samples-dir>.
# Exit 77 (skipped) when Xvfb, xdotool, xmessage or ImageMagick is missing.
set -euo pipefail
quenby="$1"
tavik="$2"
ostrel="$3"
pelmar="$4"
samples="$5"
program="$quenby"
viewer=quenby
source "$(dirname "$0")/../support/x_program_test.sh"
command -v xmessage >/dev/null || { echo "skipped: xmessage is missing"; exit 77; }

enter_crate_folder
ln -s "$samples/Lumeno.cfg" Lumeno.cfg
title='^r_gl::Plexar 1\.0\.5@\.201207xx - \[crate\.ogf\]$'
tolerance=300  # pixels that may differ between two frames of the same view

# Everything below the frame-rate line.
below_rate_line() { echo "${WIDTH}x$((HEIGHT - 30))+0+30"; }
same_as_before() { [ "$(region_difference before "$1" "$(below_rate_line)")" -le "$tolerance" ]; }
not_black() { [ "$(region_pixels "$1" 4x4+$((WIDTH - 6))+2 | sort -u)" = "128 128 128" ]; }

for viewer in quenby tavik ostrel pelmar; do
  program="${!viewer}"

  # ---- Options ----
  status=0
  "$program" --help >"$work/stdout" 2>"$work/stderr" || status=$?
  [ "$status" = 0 ] || fail "--help ended with status $status"
  head -n 1 "$work/stdout" | grep -qx "usage: $viewer meshfile.ext" || fail "--help: $(cat "$work/stdout")"
  grep -q 'Shows one 3D model' "$work/stdout" || fail "--help has no description"
  [ ! -s "$work/stderr" ] || fail "--help wrote to standard error"
  status=0
  "$program" --version >"$work/stdout" 2>"$work/stderr" || status=$?
  [ "$status" = 0 ] || fail "--version ended with status $status"
  [ "$(cat "$work/stdout")" = "$viewer (r_gl::Plexar) 1.0.5@.201207xx" ] || fail "--version: $(cat "$work/stdout")"
  status=0
  "$program" --x >"$work/stdout" 2>"$work/stderr" || status=$?
  [ "$status" = 1 ] || fail "an unknown option ended with status $status"
  [ ! -s "$work/stdout" ] || fail "an unknown option wrote to standard output"
  grep -q "^$viewer: usage: $viewer meshfile.ext" "$work/stderr" || fail "no usage line for an unknown option"
  ! grep -qv "^$viewer: " "$work/stderr" || fail "a line on standard error without the program's name"

  # ---- The first picture, without any key ----
  start_viewer crate.ogf
  window=$(window_named "$title") || true
  [ -n "$window" ] || fail "no viewer window"
  window_geometry "$window"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  shot_until first not_black || fail "the first picture is black"
  stable_shot before || fail "the picture does not settle"

  # ---- Covered and uncovered ----
  xmessage -geometry "${WIDTH}x${HEIGHT}+${X}+${Y}" -bg white -fg white cover &
  cover_pid=$!
  window_named '^xmessage$' >/dev/null || fail "the covering window did not appear"
  sleep 0.5
  kill "$cover_pid"
  wait "$cover_pid" 2>/dev/null || true
  shot_until uncovered same_as_before ||
    fail "after a window passed over it $(region_difference before uncovered "$(below_rate_line)") pixels differ"

  # ---- Unmapped and mapped again (minimised and restored) ----
  xdotool windowunmap --sync "$window"
  xdotool windowmap --sync "$window"
  shot_until mapped same_as_before ||
    fail "after an unmap and a map $(region_difference before mapped "$(below_rate_line)") pixels differ"

  # ---- The information box over the window ----
  xdotool key i
  box=$(window_named '^OpenGL Info Panel$') || true
  [ -n "$box" ] || fail "'i' did not open the information box"
  click_box_ok "$box"
  window_gone '^OpenGL Info Panel$' || fail "the information box did not close"
  window_geometry "$window"  # the click took the box's
  shot_until after_box same_as_before ||
    fail "after the box closed $(region_difference before after_box "$(below_rate_line)") pixels differ"
  ! grep -qv "^$viewer: " "$work/stderr" || fail "a line on standard error without the program's name"

  close_window "$window"
  wait_for_viewer
  [ "$status" = 0 ] || fail "closing the window ended with status $status"
  echo "$viewer passed"
done
echo "viewers program test passed"
