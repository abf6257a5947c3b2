#!/usr/bin/env bash
# GL calls per frame of each GL driver, counted by apitrace. The scene is the
# 3D frame benchmark's (bench/render_3d_bench.cpp: 1,000 lit boxes under
# four lights at 1280x720): its driver rows run under `apitrace trace` on a
# private Xvfb with llvmpipe, and `apitrace dump` is read back.
#
# That benchmark ends every frame with glFinish and never swaps, so a frame
# is the calls after one glFinish up to and including the next. Frames that
# compile or link shaders, read pixels back or delete GL objects (the first
# frame of a run, the set-up and tear-down between runs, the level read) are
# left out; the rest are the steady frames, averaged. Prints, per driver, the
# calls and the draw calls (glDraw*, glMultiDraw*; not glDrawBuffers) per
# frame and the most frequent calls, then the GLES2/GLES3 ratios.
#
# MIN_TIME (seconds, default 0.5) is the benchmark's --benchmark_min_time:
# longer traces more frames. A measurement only, not part of the test command.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh"
qv_build bench -DCMAKE_BUILD_TYPE=Release -DQV_BENCH=ON -- render_3d_bench
bench="$ROOT/build/bench/bench/render_3d_bench"
work="$ROOT/build/bench/gl_calls"
rm -rf "$work"
mkdir -p "$work"

trap qv_stop_x_servers EXIT
qv_start_x_server -screen 0 1280x720x24
export DISPLAY="$QV_X_DISPLAY" LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe vblank_mode=0

# Reads a dump on stdin; prints "frames calls draws" then the top calls as
# "name count" lines (per frame, one decimal).
count_frames() {
  awk '
    match($0, /^[0-9]+ [A-Za-z_0-9]+\(/) {
      name = substr($0, RSTART, RLENGTH - 1); sub(/^[0-9]+ /, "", name)
      calls++; seen[name]++
      if (name ~ /^gl(Multi)?Draw(Arrays|Elements|Range)/) draws++
      if (name ~ /^gl(CompileShader|LinkProgram|ReadPixels|Delete)/) dirty = 1
      if (name == "glFinish") {
        if (!dirty && calls > 1) {
          frames++; total_calls += calls; total_draws += draws
          for (n in seen) per[n] += seen[n]
        }
        calls = 0; draws = 0; dirty = 0; delete seen
      }
    }
    END {
      if (!frames) { print "0 0 0"; exit }
      printf "%d %.1f %.1f\n", frames, total_calls / frames, total_draws / frames
      for (n in per) printf "%s %.1f\n", n, per[n] / frames
    }'
}

declare -A CALLS DRAWS
for driver in GLES3 GLES2; do
  trace="$work/$driver.trace"
  apitrace trace --api gl -o "$trace" "$bench" --benchmark_filter="^BM_${driver}_Frame3D" \
    --benchmark_min_time="${MIN_TIME:-0.5}" > "$work/$driver.log" 2>&1 \
    || { cat "$work/$driver.log"; echo "bench_gl_calls: the $driver run failed" >&2; exit 1; }
  apitrace dump --color=never "$trace" | count_frames > "$work/$driver.counts"
  read -r frames calls draws < <(head -n 1 "$work/$driver.counts")
  if [ "$frames" -eq 0 ]; then
    echo "bench_gl_calls: no steady $driver frame in the trace" >&2; exit 1
  fi
  CALLS[$driver]=$calls
  DRAWS[$driver]=$draws
  echo "$driver: $calls GL calls per frame, $draws draw calls per frame ($frames frames)"
  tail -n +2 "$work/$driver.counts" | sort -k2 -nr | head -n 6 | awk '{ printf "    %-28s %s\n", $1, $2 }'
done

awk -v c2="${CALLS[GLES2]}" -v c3="${CALLS[GLES3]}" -v d2="${DRAWS[GLES2]}" -v d3="${DRAWS[GLES3]}" 'BEGIN {
  if (c3 == 0 || d3 == 0) { print "GLES2/GLES3: no ratio, the GLES3 trace has no steady frame with draws"; exit }
  printf "GLES2/GLES3: %.3f GL calls, %.3f draw calls\n", c2 / c3, d2 / d3 }'
