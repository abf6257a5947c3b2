#!/usr/bin/env bash
# Peak heap of TextEdit while 10 MB of text is pasted over its whole text
# 100 times, the undo history keeping every paste whole (it is bounded by
# entries only): the benchmark row BM_TextEdit_Paste10MBx100 (release
# build) under heaptrack, or under valgrind's massif with --massif (much
# slower). QV_TEXT_EDIT_PASTES sets the number of pastes.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh"
mkdir -p "$ROOT/build"
qv_build bench -DCMAKE_BUILD_TYPE=Release -DQV_BENCH=ON -- text_edit_bench
bench="$ROOT/build/bench/bench/text_edit_bench"
out="$ROOT/build/bench/text_edit_memory"
mkdir -p "$out"
if [ "${1:-}" = "--massif" ]; then
  valgrind --tool=massif --pages-as-heap=no --massif-out-file="$out/massif.out" \
    "$bench" --benchmark_filter=Paste10MB >/dev/null
  peak=$(grep -o 'mem_heap_B=[0-9]*' "$out/massif.out" | cut -d= -f2 | sort -n | tail -1)
  echo "peak heap (massif): $((peak / 1024 / 1024)) MiB"
else
  heaptrack -o "$out/heaptrack" "$bench" --benchmark_filter=Paste10MB >/dev/null
  heaptrack_print "$out/heaptrack.zst" | grep -E "peak heap memory consumption"
fi
