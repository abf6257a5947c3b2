#!/usr/bin/env bash
# Start-up and frame-loop figures of the shipped executable, under a private
# Xvfb with Mesa's llvmpipe, beside LÖVE 11.4:
#  1. exec to the first presented frame and exit: quoven_x11 (the embedded
#     demo: its splash screen, autoloads, fonts, sweep shader and music)
#     with --quit beside LÖVE drawing the same first screen (bench/support/
#     love/demo: a PNG copy of the logo, the same sweep shader, a copy of
#     the text font) and
#     quitting after its first draw; same display, 960x540, llvmpipe, vsync
#     off (vblank_mode=0), dummy audio,
#     the same two cores (BENCH_CORES, default 2,3); the two programs
#     alternate run by run (which goes first swaps every round), so a change
#     of the machine's load or clock meets both alike; 20 rounds after 3
#     warm-up rounds (scripts/cpu_rounds.py): the median wall time and CPU
#     time of each and the median of the rounds' ratios, the CPU time being
#     the kernel's accounting of the whole process (user and system time of
#     all its threads, from wait4, in microseconds); beside it, from the same
#     runs, the ratio as GNU time's %U + %S gave it before (each cut down to
#     hundredths of a second, the medians taken apart); the start-up memory
#     of the 2D game beside LÖVE's: the median peak RSS of each over the same
#     rounds (the kernel's, from wait4) and the median of the rounds' ratios;
#     then one more run of each under GNU time for its peak RSS;
#  2. frame-loop overhead with nothing to draw: --fixed-fps 1000
#     --disable-render-loop --print-fps for a few seconds (the printed rate
#     is the loop rate), and instructions per frame of Main::iteration under
#     callgrind;
#  3. CPU use at a 60 fps cap: a project with force_fps 60 beside LÖVE
#     sleeping to 60 frames a second, both for BENCH_SECONDS (default 10).
# LÖVE, GNU time and valgrind come from install-deps.sh --timing
# (benchmarking only).
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh" --timing

mkdir -p "$ROOT/build"
qv_build release -DCMAKE_BUILD_TYPE=Release -- quoven_x11
qv_start_xvfb
exe="$ROOT/build/release/quoven_x11"
bare="$ROOT/build/release/quoven_x11_bare"
work="$ROOT/build/release/bench-startup"
seconds="${BENCH_SECONDS:-10}"
rm -rf "$work/love-first"
mkdir -p "$work/love-first/art" "$work/love-capped" "$work/capped"
export XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null vblank_mode=0 LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
pin="taskset -c ${BENCH_CORES:-2,3}"

cat > "$work/love-capped/conf.lua" <<'LUA'
function love.conf(t)
  t.window.width = 800
  t.window.height = 600
  t.window.vsync = 0
end
LUA
cp "$ROOT/bench/support/love/demo/"*.lua "$work/love-first/"
cp "$ROOT/build/release/demo_art_png/"*.png "$ROOT/build/release/demo_pack/fonts/DejaVuSans.ttf" "$work/love-first/art/"
cat > "$work/love-capped/main.lua" <<'LUA'
local next_frame = 0
function love.draw()
  love.graphics.clear(0.3, 0.3, 0.3)
end
function love.update()
  local now = love.timer.getTime()
  if next_frame > now then love.timer.sleep(next_frame - now) end
  next_frame = math.max(next_frame, now) + 1 / 60
end
LUA
cat > "$work/capped/project.quoven" <<'CFG'
config_version=4

[application]

config/name="Capped"
run/main_scene="res://none.tscn"
run/main_loop_type="MainLoop"

[debug]

settings/fps/force_fps=60

[display]

window/size/width=800
window/size/height=600
window/vsync/use_vsync=false
CFG

echo "== 1. exec to first frame and exit"
quoven="$pin $exe --audio-driver Dummy --quit"
love_first="$pin love $work/love-first"
python3 "$ROOT/scripts/cpu_rounds.py" 20 3 quoven "$quoven" love "$love_first"
for cmd in "$quoven" "$love_first"; do
  /usr/bin/time -f "peak RSS %M KiB: $cmd" $cmd >/dev/null 2>"$work/time.txt" || true
  tail -1 "$work/time.txt"
done

echo "== 2. frame-loop overhead, nothing drawn"
# The time limit ends the run with SIGINT: line-buffered output keeps what was printed.
loop=("$exe" --audio-driver Dummy --fixed-fps 1000 --disable-render-loop --print-fps)
timeout --signal=INT 5 $pin stdbuf -oL "${loop[@]}" > "$work/loop.txt" 2>&1 || true
rate=$(grep "Game FPS" "$work/loop.txt" | tail -1 | awk '{print $3}' || true)
[ -n "$rate" ] && echo "loop rate: $rate frames/s, $(awk "BEGIN {printf \"%.2f\", 1000000 / $rate}") us a frame"
# Instructions of the whole run loop (events, joypads, Main::iteration) per frame.
timeout --signal=INT 40 $pin valgrind --tool=callgrind --compress-strings=no --callgrind-out-file="$work/callgrind.out" \
  --toggle-collect='OS_X11::run()' "${loop[@]}" > "$work/callgrind.txt" 2>&1 || true
total=$(awk '/^totals:/ {print $2}' "$work/callgrind.out" || true)
frames=$(awk '/^fn=/ {fn = $0} /^cfn=/ {cfn = $0} /^calls=/ {if (fn ~ /OS_X11::run/ && cfn ~ /Main::iteration/) {split($1, c, "="); print c[2]}}' "$work/callgrind.out" || true)
[ -n "$total" ] && [ -n "$frames" ] && echo "callgrind: $total instructions in $frames frames: $((total / frames)) a frame"

echo "== 3. CPU at a 60 fps cap (${seconds} s each, after 1 s of start-up)"
# CPU time the process took over the window, read from /proc, as a share of one core.
cpu_of() {
  "$@" >/dev/null 2>&1 &
  local pid=$! t0 t1
  sleep 1
  t0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep "$seconds"
  t1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  kill -INT "$pid" 2>/dev/null || true
  sleep 0.5
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk "BEGIN {printf \"%.1f%% of a core\n\", ($t1 - $t0) * 100 / $(getconf CLK_TCK) / $seconds}"
}
echo "quoven: $(cpu_of $pin "$bare" --path "$work/capped" --audio-driver Dummy)"
echo "quoven, nothing drawn: $(cpu_of $pin "$bare" --path "$work/capped" --audio-driver Dummy --disable-render-loop)"
echo "love: $(cpu_of $pin love "$work/love-capped")"
