#!/usr/bin/env bash
# A frame of 10k moving sprites through the whole engine, beside LÖVE 11.4
# drawing the same: one 16 x 16 texture, every sprite moved by a fixed step
# each frame and wrapped at the window's edges, all drawn; quoven_x11 runs a
# project whose script moves Sprite nodes (bench/support/sprites), LÖVE runs
# bench/support/love/sprites. Same display (private Xvfb, 960x540,
# llvmpipe, vsync off), the same cores (BENCH_CORES, default 2,3).
#
# Each program runs to FEW and to MANY frames; (time of MANY - time of FEW)
# / (MANY - FEW) is the time of one frame without start-up, loading and
# the first frames. The programs alternate run by run (which goes first
# swaps every round) so a change of the machine's load meets both alike;
# median of ROUNDS (default 7) rounds, and the median of each round's own
# ratio with its lowest and highest.
#
# What would make one side's runs differ from the other's for reasons other
# than its own work is fixed here:
# - llvmpipe rasterizes on as many threads as LP_NUM_THREADS says, the same
#   for both programs: the bench cores' count (none beside the program's
#   own thread on one core), unless set;
# - before the rounds each program runs once, unmeasured: its first run
#   would fill Mesa's shader cache (fresh in the work folder), the page
#   cache and the X server's first-client state, and count them as frames;
# - with BENCH_X_CORES the X servers and the window manager run on those
#   cores, so presenting a frame does not wait behind other work on the
#   machine's shared cores;
# - a run that fails (not exit status 0) stops the bench instead of giving
#   a time that is not a frame's.
# LÖVE comes from install-deps.sh --timing (benchmarking only).
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh" --timing

qv_frame_bench_setup bench-sprites sprites 7
trap 'qv_stop_x_servers' EXIT

bench_cores="${BENCH_CORES:-2,3}"
# A count of the cores in a taskset list such as "8,12" or "2-3".
core_count() {
  local n=0 part
  for part in ${1//,/ }; do
    if [[ $part == *-* ]]; then n=$((n + ${part#*-} - ${part%-*} + 1)); else n=$((n + 1)); fi
  done
  echo $n
}
if [ -z "${LP_NUM_THREADS:-}" ]; then
  n=$(core_count "$bench_cores")
  export LP_NUM_THREADS=$((n > 1 ? n : 0))
fi
if [ -n "${BENCH_X_CORES:-}" ]; then
  for pid in "${QV_X_PIDS[@]}"; do taskset -a -p -c "$BENCH_X_CORES" "$pid" >/dev/null; done
fi
echo "cores $bench_cores, LP_NUM_THREADS=$LP_NUM_THREADS, X servers on ${BENCH_X_CORES:-any core}"
# The root target the sprites blend into follows the project's allocation
# (3D unless it names another) and its HDR setting (on unless turned off).
project_setting() {
  sed -n "s|^$1=||p" "$ROOT/bench/support/sprites/project.quoven" | tail -n 1
}
allocation=$(project_setting "quality/intended_usage/framebuffer_allocation")
hdr=$(project_setting "quality/depth/hdr")
allocation_names=("2D" "2D without sampling" "3D" "3D without effects")
echo "framebuffer allocation ${allocation_names[${allocation:-2}]}, hdr ${hdr:-true}"

# Wall time of one run in microseconds; a failed run ends the bench.
run_us() {
  local t0=$EPOCHREALTIME status=0
  "$@" >"$work/last-run.log" 2>&1 || status=$?
  local t1=$EPOCHREALTIME
  if [ $status -ne 0 ]; then
    echo "run failed (status $status): $*" >&2
    tail -n 20 "$work/last-run.log" >&2
    exit 1
  fi
  echo $(( ${t1/./} - ${t0/./} ))
}
quoven() { run_us $pin "$exe" --path "$work/quoven-$1" --audio-driver Dummy; }
love_run() { SPRITE_FRAMES=$1 run_us $pin love "$ROOT/bench/support/love/sprites"; }

quoven $few >/dev/null
love_run $few >/dev/null

: > "$work/quoven.txt"
: > "$work/love.txt"
: > "$work/ratio.txt"
for round in $(seq 1 "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then order="quoven love"; else order="love quoven"; fi
  for which in $order; do
    if [ "$which" = quoven ]; then
      a=$(quoven $few); b=$(quoven $many)
    else
      a=$(love_run $few); b=$(love_run $many)
    fi
    echo $(( (b - a) / (many - few) )) >> "$work/$which.txt"
  done
  paste "$work/quoven.txt" "$work/love.txt" | tail -n 1 | awk '{printf "%.4f\n", $1 / $2}' >> "$work/ratio.txt"
done
# median, lowest and highest of a file of numbers, one a line.
spread() {
  sort -g "$1" | awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR]}'
}
for which in quoven love; do
  read -r m lo hi < <(spread "$work/$which.txt")
  echo "$m" > "$work/median-$which.txt"
  awk -v w="$which" -v m="$m" -v lo="$lo" -v hi="$hi" -v n="$rounds" 'BEGIN {printf "median %s: %.2f ms a frame (%.2f-%.2f, %d rounds)\n", w, m / 1000, lo / 1000, hi / 1000, n}'
done
awk -v q="$(cat "$work/median-quoven.txt")" -v l="$(cat "$work/median-love.txt")" 'BEGIN {printf "ratio quoven / love: %.2fx\n", q / l}'
read -r m lo hi < <(spread "$work/ratio.txt")
awk -v m="$m" -v lo="$lo" -v hi="$hi" 'BEGIN {printf "ratio of each round: median %.2fx (%.2f-%.2f)\n", m, lo, hi}'
