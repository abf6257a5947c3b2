#!/usr/bin/env bash
# CPU of idle frames at a 60 fps cap, beside LÖVE 11.4 doing the same
# (draw, present, then a sleep to a running 60 fps target). Same display
# (private Xvfb, llvmpipe, vsync off), the same two cores (BENCH_CORES,
# default 2,3). Two scenes:
#  - idle: a frame that draws nothing (1280x720): quoven_x11 runs
#    bench/support/idle (an empty Node2D, "debug/settings/fps/force_fps"
#    60), LÖVE runs bench/support/love/idle (clear and present);
#  - menu: the demo's title screen, unchanged from frame to frame
#    (960x540): quoven_x11 runs a copy of the demo's staged pack (its
#    tokenised scripts, art, music and fonts) started on the title screen,
#    with force_fps 60 and the autoload bench/support/menu/bench_quit.qv
#    (the game runs in low-processor mode, so an unchanged screen is not
#    drawn again);
#    LÖVE runs the idle script with bench/support/love/menu's scene (the
#    same plates, highlight and texts in the demo's fonts at the same
#    places, drawn anew every frame).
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

# The title screen: the demo's staged pack, started on its title screen,
# paced to 60 fps and quitting after a frame count.
for n in $few $many; do
  menu="$work/menu-$n"
  mkdir -p "$menu"
  cp -r "$ROOT/build/bench/demo_pack/." "$menu/"
  sed "s/^const FRAMES = .*/const FRAMES = $n/" "$ROOT/bench/support/menu/bench_quit.qv" > "$menu/bench_quit.qv"
  sed -i -e 's|^\[autoload\]$|&\nBenchQuit="*res://bench_quit.qv"|' \
    -e 's|^run/main_scene=.*|run/main_scene="res://menu.tscn"|' \
    -e 's|^\[display\]$|&\nwindow/vsync/use_vsync=false|' "$menu/project.quoven"
  printf '\n[debug]\n\nsettings/fps/force_fps=60\n' >> "$menu/project.quoven"
done
mkdir -p "$work/love-menu/art"
cp "$ROOT/bench/support/love/idle/main.lua" "$ROOT/bench/support/love/menu/"*.lua "$work/love-menu/"
cp "$ROOT/build/bench/demo_art_png/"{dish_soup,dish_salad,dish_pasta,dish_fruit,allergen_milk,no_sign}.png \
  "$ROOT/build/bench/demo_pack/fonts/"*.ttf "$work/love-menu/art/"

# "<cpu µs> <wall µs>" of one run, every thread's user and system time.
run_cpu() {
  /usr/bin/time -o "$work/time.out" -f '%U %S %e' "$@" >/dev/null 2>&1 || true
  awk '{printf "%d %d\n", ($1 + $2) * 1000000, $3 * 1000000}' "$work/time.out"
}
quoven() { run_cpu $pin "$1" --path "$work/$3-$2" --audio-driver Dummy; }
love_run() { IDLE_FRAMES=$1 run_cpu $pin love "$2"; }
measure() {
  local which="$1" a b
  case "$which" in
    quoven) a=$(quoven "$exe" $few quoven); b=$(quoven "$exe" $many quoven) ;;
    baseline) a=$(quoven "$BASELINE_EXE" $few quoven); b=$(quoven "$BASELINE_EXE" $many quoven) ;;
    love) a=$(love_run $few "$ROOT/bench/support/love/idle"); b=$(love_run $many "$ROOT/bench/support/love/idle") ;;
    quoven-menu) a=$(quoven "$exe" $few menu); b=$(quoven "$exe" $many menu) ;;
    baseline-menu) a=$(quoven "$BASELINE_EXE" $few menu); b=$(quoven "$BASELINE_EXE" $many menu) ;;
    love-menu) a=$(love_run $few "$work/love-menu"); b=$(love_run $many "$work/love-menu") ;;
  esac
  read -r ca wa <<<"$a"
  read -r cb wb <<<"$b"
  awk -v c=$((cb - ca)) -v w=$((wb - wa)) 'BEGIN {printf "%.2f\n", (w > 0 ? 100 * c / w : 0)}' >> "$work/$which.txt"
}

names="quoven love quoven-menu love-menu"
[ -n "${BASELINE_EXE:-}" ] && names="quoven baseline love quoven-menu baseline-menu love-menu"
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
  case "$which" in love*) continue ;; *-menu) love=love-menu ;; *) love=love ;; esac
  awk -v q="$(cat "$work/median-$which.txt")" -v l="$(cat "$work/median-$love.txt")" -v w="$which" -v lw="$love" 'BEGIN {printf "ratio %s / %s: %.2fx\n", w, lw, q / l}'
done
