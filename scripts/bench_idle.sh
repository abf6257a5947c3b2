#!/usr/bin/env bash
# CPU of a frame that draws nothing, at a 60 fps cap, beside LÖVE 11.4 doing
# the same (clear and present, then a sleep to a running 60 fps target).
# Same display (private Xvfb, 1280x720, llvmpipe, vsync off), the same two
# cores (BENCH_CORES, default 2,3). quoven_x11 runs bench/support/idle (an
# empty Node2D, "debug/settings/fps/force_fps" 60), LÖVE runs
# bench/support/love/idle.
#
# Each program runs to FEW and to MANY frames; (CPU time of MANY - CPU time
# of FEW) / (wall time of MANY - wall time of FEW) is the share of one core
# the frames take without start-up, every thread counted (llvmpipe's and the
# X event thread's too). The programs alternate run by run so a change of
# the machine's load meets them alike; median of ROUNDS (default 5) rounds.
# BASELINE_EXE=<another quoven_x11> adds its row, to compare two builds in
# one run. LÖVE comes from install-deps.sh --timing (benchmarking only).
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh" --timing

qv_frame_bench_setup bench-idle idle 5
trap 'qv_stop_x_servers' EXIT

# "<cpu µs> <wall µs>" of one run, every thread's user and system time.
run_cpu() {
  /usr/bin/time -o "$work/time.out" -f '%U %S %e' "$@" >/dev/null 2>&1 || true
  awk '{printf "%d %d\n", ($1 + $2) * 1000000, $3 * 1000000}' "$work/time.out"
}
quoven() { run_cpu $pin "$1" --path "$work/quoven-$2" --audio-driver Dummy; }
love_run() { IDLE_FRAMES=$1 run_cpu $pin love "$ROOT/bench/support/love/idle"; }
measure() {
  local which="$1" a b
  case "$which" in
    quoven) a=$(quoven "$exe" $few); b=$(quoven "$exe" $many) ;;
    baseline) a=$(quoven "$BASELINE_EXE" $few); b=$(quoven "$BASELINE_EXE" $many) ;;
    love) a=$(love_run $few); b=$(love_run $many) ;;
  esac
  read -r ca wa <<<"$a"
  read -r cb wb <<<"$b"
  awk -v c=$((cb - ca)) -v w=$((wb - wa)) 'BEGIN {printf "%.2f\n", (w > 0 ? 100 * c / w : 0)}' >> "$work/$which.txt"
}

names="quoven love"
[ -n "${BASELINE_EXE:-}" ] && names="quoven baseline love"
for which in $names; do : > "$work/$which.txt"; done
for round in $(seq 1 "$rounds"); do
  order="$names"
  [ $((round % 2)) -eq 0 ] && order="$(tr ' ' '\n' <<<"$names" | tac | tr '\n' ' ')"
  for which in $order; do measure "$which"; done
done
for which in $names; do
  sort -n "$work/$which.txt" | awk -v w="$which" -v f="$work/median-$which.txt" '{v[NR] = $1; all = all " " $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "median %s: %.1f %% of a core at 60 fps (rounds:%s)\n", w, m, all; print m > f}'
done
for which in $names; do
  [ "$which" = love ] && continue
  awk -v q="$(cat "$work/median-$which.txt")" -v l="$(cat "$work/median-love.txt")" -v w="$which" 'BEGIN {printf "ratio %s / love: %.2fx\n", w, q / l}'
done
