#!/usr/bin/env bash
# Timings of the script benchmarks (bench/support/scripts): the same
# programs, same algorithm each, run by the shipped executable (quoven_x11
# --script, release build, dummy audio, private Xvfb) beside lua5.4, luajit
# -joff (its interpreter alone) and python3.11, all on one pinned core
# (BENCH_CORE, default 2). Every program times its own run() and prints
# "checksum N kernel_ms T" (shown first): the engine's start-up of most of a
# second would otherwise bury the difference. Rounds alternate the four
# programs (BENCH_ROUNDS, default 7, after one warm-up round; the quadratic
# "s += t" row runs 3, Lua taking many seconds on it); each row prints
# QVScript's kernel time over each reference's as the median and the
# min-max of the rounds' ratios, with the whole-process medians. Lua's clock
# is its CPU time, the others' the wall clock: on one pinned core running
# one thread they agree.
# BENCH_PROGRAMS (a list of the names below) limits the rows.
# luajit and lua5.4 come from install-deps.sh --timing (benchmarking only).
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh" --timing

mkdir -p "$ROOT/build"
qv_build release -DCMAKE_BUILD_TYPE=Release -- quoven_x11
qv_start_xvfb
trap 'qv_stop_x_servers' EXIT
export DISPLAY="$QV_X_DISPLAY"

src="$ROOT/bench/support/scripts"
work="$ROOT/build/release/bench-scripts"
rm -rf "$work" && mkdir -p "$work"
cp "$src"/*.qv "$work/"
# A project of its own, so the upward project search stops here.
printf 'config_version=4\n\n[application]\n\nconfig/name="Script benchmarks"\n' > "$work/project.quoven"
export XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
pin="taskset -c ${BENCH_CORE:-2}"
# The interpreter itself, not a version manager's shim in front of it.
py="$(python3.11 -c 'import sys; print(sys.executable)')"
qv="$ROOT/build/release/quoven_x11_bare --audio-driver Dummy --script"

programs=(startup fib loops string_append string_builder str_pieces containers method_calls sqrt_sin range_sum matmul nbody spectral_norm dict_sparse dict_dense)
# BENCH_PROGRAMS="fib nbody" measures only those rows.
if [ -n "${BENCH_PROGRAMS:-}" ]; then
  read -r -a programs <<< "$BENCH_PROGRAMS"
fi
names=(qvscript lua5.4 luajit-joff python3.11)
for p in "${programs[@]}"; do
  jit_lua="$src/$p.lua"
  [ -f "$src/$p.jit.lua" ] && jit_lua="$src/$p.jit.lua"
  commands=(
    "$pin $qv $p.qv"
    "$pin lua5.4 $src/$p.lua"
    "$pin luajit -joff $jit_lua"
    "$pin $py $src/$p.py"
  )
  echo "== $p"
  rounds="${BENCH_ROUNDS:-7}"
  [ "$p" = string_append ] && rounds=3
  times="$work/$p.tsv"
  : > "$times"
  # Round 0 is the warm-up, whose lines are shown.
  for round in $(seq 0 "$rounds"); do
    for i in "${!commands[@]}"; do
      t0=$(date +%s%N)
      line="$(cd "$work" && ${commands[$i]} 2>/dev/null | grep '^checksum' || echo 'no output')"
      t1=$(date +%s%N)
      if [ "$round" = 0 ]; then
        printf '  %-12s %s\n' "${names[$i]}" "$line"
      else
        printf '%s\t%s\t%s\t%s\n' "$round" "${names[$i]}" "$(( (t1 - t0) / 1000 ))" "$line" >> "$times"
      fi
    done
  done
  python3 - "$times" <<'PY'
import statistics, sys
kernel, whole = {}, {}
for row in open(sys.argv[1]):
    round_, name, whole_us, line = row.rstrip("\n").split("\t")
    words = line.split()
    whole.setdefault(name, []).append(int(whole_us) / 1e6)
    if "kernel_ms" in words:
        kernel.setdefault(name, {})[round_] = float(words[words.index("kernel_ms") + 1])
print("  whole-process medians: " + ", ".join("%s %.3f s" % (n, statistics.median(w)) for n, w in whole.items()))
qv = kernel.get("qvscript")
if not qv:
    sys.exit(0)
print("  kernel medians: " + ", ".join("%s %.1f ms" % (n, statistics.median(k.values())) for n, k in kernel.items()))
for name in ("lua5.4", "luajit-joff", "python3.11"):
    ratios = [qv[r] / kernel[name][r] for r in qv if r in kernel.get(name, {}) and kernel[name][r] > 0]
    if ratios:
        print("  qvscript / %-12s kernel %5.2f (%.2f-%.2f over %d rounds)" % (name, statistics.median(ratios), min(ratios), max(ratios), len(ratios)))
PY
done
