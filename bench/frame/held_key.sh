#!/usr/bin/env bash
# A key held down on a large model, in each viewer: how long the picture keeps moving
# after the key is released, against the time of one frame. Runs the programs on a
# virtual X server of its own (the program tests' helpers), with a terrain of 3.2
# million vertices written by bench_convert. Run by hand (README.md):
#
#   bench/frame/held_key.sh <build-dir> [vertices [seconds held]] [viewer...]
#
# Prints, per viewer: the load time, the time of one frame (one 'a' press until the
# picture settles) and the time from the release of a held 'w' until the last change
# of the picture. Exit 77 when Xvfb, xdotool or ImageMagick is missing.
set -euo pipefail
build=$(cd "$1" && pwd)
vertices="${2:-3200000}"
held="${3:-5}"
shift $(($# < 3 ? $# : 3))
viewers=("$@")
[ ${#viewers[@]} -gt 0 ] || viewers=(quenby tavik ostrel pelmar)
samples="$(cd "$(dirname "$0")/../.." && pwd)/samples"
program=""
viewer=held_key
source "$(dirname "$0")/../../tests/support/x_program_test.sh"

declare -A programs=([quenby]=viewer-glut/quenby [tavik]=viewer-tk/tavik [ostrel]=viewer-aux/ostrel
                     [pelmar]=viewer-pm/pelmar)
mkdir "$work/run"
cd "$work/run"
"$build/bench/bench_convert" --write-model "$vertices" big.ogf
printf 'gamedata\\textures\\' >Lumeno.cfg

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc; }

# Screenshots every 0.1 s until the picture has not changed for `quiet` seconds (or
# `limit` seconds passed); prints the time of the last change, from `since`.
last_change() {
  local since="$1" quiet="$2" limit="$3" changed stamp
  changed=$(now)
  shot last
  while :; do
    sleep 0.1
    shot next
    stamp=$(now)
    if [ "$(region_difference last next "${WIDTH}x$((HEIGHT - 30))+0+30")" != 0 ]; then
      changed=$stamp
      mv "$work/next.png" "$work/last.png"
    fi
    [ "$(echo "$stamp - $changed > $quiet" | bc)" = 1 ] && break
    [ "$(echo "$stamp - $since > $limit" | bc)" = 1 ] && break
  done
  elapsed "$since" "$changed"
}

printf '%-8s %10s %10s %16s %8s\n' viewer load frame "moving after" frames
for viewer in "${viewers[@]}"; do
  program="$build/${programs[$viewer]}"
  start=$(now)
  start_viewer big.ogf
  window=$(timeout 120 xdotool search --sync --onlyvisible --name 'big\.ogf' | head -n 1) || fail "no window"
  window_geometry "$window"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  drawn() { [ "$(region_pixels "$1" 4x4+$((WIDTH - 6))+2 | sort -u)" = "128 128 128" ]; }
  # A viewer that draws nothing before its first key (ostrel did) gets 'n' twice, which
  # leaves the view as it was.
  for _ in $(seq 60); do shot_until loaded drawn && break; xdotool key n n; done || fail "no first picture"
  stable_shot loaded || fail "the first picture does not settle"
  load=$(elapsed "$start" "$(now)")

  # One frame: a single turn, until the picture settles.
  pressed=$(now)
  xdotool key a
  frame=$(last_change "$pressed" 3 60)

  # The held key: auto-repeat (or, where the server makes none, a key event every
  # 30 ms) for `held` seconds, then the release.
  xdotool keydown w
  sleep "$held"
  xdotool keyup w
  released=$(now)
  moving=$(last_change "$released" "$(echo "$frame * 3 + 1" | bc)" 300)
  printf '%-8s %9.1fs %9.2fs %15.2fs %8.1f\n' "$viewer" "$load" "$frame" "$moving" "$(echo "$moving / $frame" | bc -l)"
  kill "$viewer_pid" 2>/dev/null || true
  wait "$viewer_pid" 2>/dev/null || true
  viewer_pid=""
done
