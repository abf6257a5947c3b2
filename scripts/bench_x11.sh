#!/usr/bin/env bash
# The X11 platform's figures, under a private Xvfb with Mesa's llvmpipe:
#  - process start to the first presented frame, beside LÖVE 11.4 presenting
#    its first frame and quitting (same display, 800x600, vsync off, dummy
#    audio), by hyperfine; peak RSS of both by GNU time;
#  - the event pump's cost per frame (bench/x11_events_bench.cpp).
# LÖVE, hyperfine and GNU time come from install-deps.sh --timing (benchmarking only).
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh" --timing

mkdir -p "$ROOT/build"
qv_build bench -DCMAKE_BUILD_TYPE=Release -DQV_BENCH=ON -- x11_first_frame x11_events_bench
qv_start_xvfb
work="$ROOT/build/bench/x11-startup"
mkdir -p "$work/love"
export XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
cat > "$work/love/conf.lua" <<'LUA'
function love.conf(t)
  t.window.width = 800
  t.window.height = 600
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
end
LUA
cp "$ROOT/bench/support/love/first_draw.lua" "$work/love/main.lua"

quoven="$ROOT/build/bench/bench/x11_first_frame 800 600"
love_cmd="love $work/love"
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
hyperfine --warmup 3 --runs 20 --export-markdown "$work/startup.md" -n quoven "$quoven" -n love "$love_cmd"
for cmd in "$quoven" "$love_cmd"; do
  /usr/bin/time -f "peak RSS %M KiB: $cmd" $cmd >/dev/null 2>"$work/time.txt" || true
  tail -1 "$work/time.txt"
done
"$ROOT/build/bench/bench/x11_events_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
