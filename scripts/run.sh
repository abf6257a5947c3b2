#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the
# game embedded in quoven_x11 (the project in demo/). Arguments go to
# quoven_x11 (e.g. --quit, --print-fps, --help).
#
# The window opens on $DISPLAY; without one, on a private Xvfb that is
# stopped afterwards. RUN_SECONDS=N ends the run after N seconds (default:
# none on a real display, 10 on the private one), which counts as success.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh"
mkdir -p "$ROOT/build"
qv_build release -DCMAKE_BUILD_TYPE=Release -- quoven_x11

seconds="${RUN_SECONDS:-}"
if [ -z "${DISPLAY:-}" ]; then
  trap qv_stop_x_servers EXIT
  qv_start_x_server -screen 0 1280x720x24
  export DISPLAY="$QV_X_DISPLAY"
  seconds="${seconds:-10}"
  echo "run: no DISPLAY; running on a private Xvfb ($DISPLAY) for ${seconds} s" >&2
fi

status=0
if [ -n "$seconds" ]; then
  # Line-buffered, so that what was printed survives the interrupt.
  timeout --signal=INT "$seconds" stdbuf -oL "$ROOT/build/release/quoven_x11" "$@" || status=$?
  # The time limit ending the run is the expected way out.
  [ "$status" -eq 124 ] && status=0
else
  "$ROOT/build/release/quoven_x11" "$@" || status=$?
fi
exit $status
