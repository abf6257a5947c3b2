#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the
# engine. Arguments go to quoven_x11; without any it prints its version
# (which, like every early exit of set-up, ends with exit code 255).
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh"
mkdir -p "$ROOT/build"
qv_build release -DCMAKE_BUILD_TYPE=Release -- quoven_x11

if [ $# -eq 0 ]; then
  set -- --version
fi
exec "$ROOT/build/release/quoven_x11" "$@"
