#!/usr/bin/env bash
# Builds the benchmarks (release flags) and runs them; arguments go to every
# benchmark program (for example --benchmark_filter=String). Each program ends
# with the ratio of every engine row to its standard row.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh"
mkdir -p "$ROOT/build"
qv_build bench -DCMAKE_BUILD_TYPE=Release -DQV_BENCH=ON -- benchmarks
for b in "$ROOT"/build/bench/bench/*_bench; do
  echo "== $(basename "$b")"
  "$b" "$@"
done
