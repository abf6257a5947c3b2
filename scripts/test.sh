#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (ASan + UBSan) and
# runs every test, under a private Xvfb (arguments go to ctest). Prints the
# build and test times. This is the build CI checks the code with, so its
# warnings are errors (QV_WERROR=OFF in the environment turns that off for a
# local run; the builds users make never have it).
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh"
mkdir -p "$ROOT/build"

t0=$(date +%s)
qv_build test -DCMAKE_BUILD_TYPE=Debug -DQV_TESTS=ON -DQV_SANITIZE=ON -DQV_WERROR="${QV_WERROR:-ON}"
# The program as users build it (release flags, no sanitizers), for the
# tests the sanitizers' shadow keeps from running: start-up under an
# address-space limit.
qv_build release -DCMAKE_BUILD_TYPE=Release -- quoven_x11
export QV_UNSANITIZED_BARE="$ROOT/build/release/quoven_x11_bare"
t1=$(date +%s)

qv_start_xvfb
qv_start_pulse "$ROOT/build/test/pulse"
trap 'qv_stop_x_servers; qv_stop_pulse' EXIT
export XDG_CACHE_HOME="$ROOT/build/test/xdg-cache"
# Every run starts with an empty shader cache, as on a fresh machine: a cache
# left by an earlier run changed what Mesa did at the programs' exits, where
# the leak checker's walk over its threads then crashed.
rm -rf "$XDG_CACHE_HOME"
export XDG_DATA_HOME="$ROOT/build/test/xdg-data"
export XDG_CONFIG_HOME="$ROOT/build/test/xdg-config"
# Temporary files stay inside the build: a stray project file left in /tmp by
# some other program would otherwise be found by the upward project search.
export TMPDIR="$ROOT/build/test/tmp"
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
status=0
# An entry stuck for good ends after 40 minutes (the longest takes about 13 on
# two busy cores), so one hang cannot use up the whole run's time.
ctest --test-dir "$ROOT/build/test" --output-on-failure --timeout 2400 -j "$(qv_jobs)" "$@" || status=$?
t2=$(date +%s)

# Skipped tests inside passing entries (the test main names each one).
grep -h '^skipped: ' "$ROOT/build/test/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u || true

echo "build time: $((t1 - t0)) s, test time: $((t2 - t1)) s"
exit $status
