#!/usr/bin/env bash
# Start-up of the shipped demo beside LÖVE 11.4 drawing the same first
# screen, under a private Xvfb with Mesa's llvmpipe: exec to the first
# presented frame and exit. quoven_x11 (the embedded demo: its main scene,
# scripts, sprites, shader and music) runs with --quit; LÖVE runs
# bench/support/love/demo (the same sprites as PNG copies, the same slat
# shader) and quits after its first draw. Same display, 960x540, vsync off,
# dummy audio, the same two cores (BENCH_CORES, default 2,3); the programs
# alternate run by run, median of BENCH_RUNS (default 20) each after 3
# warm-up rounds. Prints the two medians and their ratio (quoven ÷ LÖVE).
# LÖVE comes from install-deps.sh --timing (benchmarking only).
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh" --timing

mkdir -p "$ROOT/build"
qv_build release -DCMAKE_BUILD_TYPE=Release -- quoven_x11
qv_start_xvfb
trap 'qv_stop_x_servers' EXIT
exe="$ROOT/build/release/quoven_x11"
work="$ROOT/build/release/bench-demo"
rm -rf "$work/love"
mkdir -p "$work/love/art"
cp "$ROOT/bench/support/love/demo/"*.lua "$work/love/"
cp "$ROOT/build/release/demo_art_png/"*.png "$work/love/art/"
export XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null vblank_mode=0 LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
pin="taskset -c ${BENCH_CORES:-2,3}"
runs=${BENCH_RUNS:-20}

quoven="$pin $exe --audio-driver Dummy --quit"
love_cmd="$pin love $work/love"
# Wall time of one run in microseconds; a run that fails stops the benchmark.
run_us() {
  local t0=$EPOCHREALTIME
  $1 >"$work/run.log" 2>&1 || { echo "failed: $1" >&2; cat "$work/run.log" >&2; exit 1; }
  local t1=$EPOCHREALTIME
  echo $(( ${t1/./} - ${t0/./} ))
}
: > "$work/quoven.txt"
: > "$work/love.txt"
for round in $(seq 1 $((runs + 3))); do
  if [ $((round % 2)) -eq 1 ]; then order="quoven love"; else order="love quoven"; fi
  for which in $order; do
    if [ "$which" = quoven ]; then us=$(run_us "$quoven"); else us=$(run_us "$love_cmd"); fi
    [ "$round" -gt 3 ] && echo "$us" >> "$work/$which.txt"
  done
done
median() { sort -n "$1" | awk '{v[NR] = $1} END {print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }
q=$(median "$work/quoven.txt")
l=$(median "$work/love.txt")
awk -v q="$q" -v l="$l" -v n="$runs" 'BEGIN {
  printf "demo start-up to first frame and exit, median of %d runs: quoven %.1f ms, love %.1f ms, ratio %.2fx\n", n, q / 1000, l / 1000, q / l }'
