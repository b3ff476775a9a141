#!/usr/bin/env bash
# Runs a command on a virtual X server of its own: with_xvfb.sh <command> [args...].
# Exit 77 (skipped) when Xvfb is missing; otherwise the command's status.
set -euo pipefail
command -v Xvfb >/dev/null || { echo "skipped: Xvfb is missing"; exit 77; }
# A display number of our own: -nolisten tcp leaves only the lock file and socket.
number=$((600 + $$ % 300))
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true' EXIT
export DISPLAY=":$number"
# Ready once a client gets through (xdpyinfo where it is installed, else the socket).
ready() {
  if command -v xdpyinfo >/dev/null; then xdpyinfo >/dev/null 2>&1; else [ -e "/tmp/.X11-unix/X$number" ]; fi
}
for _ in $(seq 100); do ready && break; sleep 0.1; done
ready || { echo "Xvfb did not start" >&2; exit 1; }
status=0
"$@" || status=$?
exit "$status"
