#!/usr/bin/env bash
# Builds the server tests under ThreadSanitizer (build/tsan) and runs the
# ones that drive the threaded servers: the 2D physics proxy in its three
# thread models, its pools fed from worker threads, and the scenes stepped
# on the server thread. A data race stops the run and fails it.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh"
mkdir -p "$ROOT/build"
qv_build tsan -DCMAKE_BUILD_TYPE=Debug -DQV_TESTS=ON -DQV_TSAN=ON -- servers_tests
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" LC_ALL=C \
  "$ROOT/build/tsan/tests/servers_tests" \
  --gtest_filter='ThreadModels/Scenes.*:Physics2DServerApi.*' "$@"
