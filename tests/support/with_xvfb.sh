#!/usr/bin/env bash
# Runs a command on a virtual X server of its own: with_xvfb.sh <command> [args...].
# Exit 77 (skipped) when Xvfb is missing; otherwise the command's status.
set -euo pipefail
command -v Xvfb >/dev/null || { echo "skipped: Xvfb is missing"; exit 77; }
# A display of our own: the server takes the first free number itself and writes it
# once it accepts clients, so tests that start at the same time never share one.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 300); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$display_file")"
status=0
"$@" || status=$?
exit "$status"
