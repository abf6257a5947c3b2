#!/usr/bin/env bash
# A frame of 10k moving sprites through the whole engine, beside LÖVE 11.4
# drawing the same: one 16 x 16 texture, every sprite moved by a fixed step
# each frame and wrapped at the window's edges, all drawn; quoven_x11 runs a
# project whose script moves Sprite nodes (bench/support/sprites), LÖVE runs
# bench/support/love/sprites. Same display (private Xvfb, 960x540,
# llvmpipe, vsync off), the same two cores (BENCH_CORES, default 2,3).
#
# Each program runs to FEW and to MANY frames; (time of MANY - time of FEW)
# / (MANY - FEW) is the time of one frame without start-up, loading and
# the first frames. The programs alternate run by run (which goes first
# swaps every round) so a change of the machine's load meets both alike;
# median of ROUNDS (default 7) rounds.
# LÖVE comes from install-deps.sh --timing (benchmarking only).
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh" --timing

qv_frame_bench_setup bench-sprites sprites 7
trap 'qv_stop_x_servers' EXIT

# Wall time of one run in microseconds.
run_us() {
  local t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  local t1=$EPOCHREALTIME
  echo $(( ${t1/./} - ${t0/./} ))
}
quoven() { run_us $pin "$exe" --path "$work/quoven-$1" --audio-driver Dummy; }
love_run() { SPRITE_FRAMES=$1 run_us $pin love "$ROOT/bench/support/love/sprites"; }

: > "$work/quoven.txt"
: > "$work/love.txt"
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
done
for which in quoven love; do
  sort -n "$work/$which.txt" | awk -v w="$which" -v f="$work/median-$which.txt" '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "median %s: %.2f ms a frame (%d rounds)\n", w, m / 1000, NR; print m > f}'
done
awk -v q="$(cat "$work/median-quoven.txt")" -v l="$(cat "$work/median-love.txt")" 'BEGIN {printf "ratio quoven / love: %.2fx\n", q / l}'
