#!/usr/bin/env bash
# LÖVE 11.4's rows of the sprite benchmark (bench/canvas_batch_bench.cpp):
# the same sprites, sizes and texture counts under a private Xvfb with
# llvmpipe and vsync off, per-sprite draws and SpriteBatch, milliseconds a
# frame. Run beside scripts/bench.sh --benchmark_filter=Canvas on the same
# cores (BENCH_CORES, default 2,3) and compare the rows by name.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh" --timing
qv_start_xvfb
trap 'qv_stop_x_servers' EXIT
export vblank_mode=0 LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_AUDIODRIVER=dummy
pin="taskset -c ${BENCH_CORES:-2,3}"
for count in 1000 10000 50000; do
  for size in 16 64; do
    for textures in 1 4; do
      for mode in draw batch; do
        $pin love "$ROOT/bench/support/love/batch_sprites" "$count" "$size" "$textures" "$mode" "${BENCH_FRAMES:-60}" 2>/dev/null | grep '^love_' || echo "love_$mode/$count/$size/$textures failed"
      done
    done
  done
done
