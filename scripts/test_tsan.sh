#!/usr/bin/env bash
# The whole test suite under ThreadSanitizer: builds the test configuration
# with -fsanitize=thread in build/tsan and runs every CTest entry under a
# private Xvfb and PulseAudio, as scripts/test.sh does. A data race fails
# the entry it happens in (halt_on_error); the report names the two
# accesses. Arguments go to ctest (for instance -R drivers to run some).
#
# It costs a full build of its own (about 1,700 CPU-seconds from a cold
# compiler cache) and runs the tests two to five times slower than the ASan
# build, more than CI's budget has room for beside the build checks, so CI
# does not run it; run it before landing anything that adds or changes
# threads, locks, atomics or what crosses between threads.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh"
mkdir -p "$ROOT/build"
# TSAN_TARGETS names test programs to build alone (for instance
# TSAN_TARGETS=scene_tests), a fraction of the whole build; choose their
# entries with -R then, as the others are not built.
targets=()
if [ -n "${TSAN_TARGETS:-}" ]; then
  read -r -a targets <<< "$TSAN_TARGETS"
  targets=(-- "${targets[@]}")
fi
qv_build tsan -DCMAKE_BUILD_TYPE=Debug -DQV_TESTS=ON -DQV_TSAN=ON "${targets[@]}"

qv_start_xvfb
qv_start_pulse "$ROOT/build/tsan/pulse"
trap 'qv_stop_x_servers; qv_stop_pulse' EXIT
export XDG_CACHE_HOME="$ROOT/build/tsan/xdg-cache"
export XDG_DATA_HOME="$ROOT/build/tsan/xdg-data"
export XDG_CONFIG_HOME="$ROOT/build/tsan/xdg-config"
export TMPDIR="$ROOT/build/tsan/tmp"
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
ctest --test-dir "$ROOT/build/tsan" --output-on-failure -j "$(qv_jobs)" "$@"
