#!/usr/bin/env bash
# Whole-process timings of the script benchmarks (bench/support/scripts):
# the same programs, same algorithm each, run by the shipped executable
# (quoven_x11 --script, release build, dummy audio, private Xvfb) beside
# lua5.4, luajit -joff (its interpreter alone) and python3.11, one pinned
# core (BENCH_CORE, default 2), hyperfine with 2 warm-up runs and
# BENCH_RUNS (default 10) runs; the quadratic "s += t" row runs 3 times
# without warm-up (Lua takes many seconds on it). Every program prints its
# checksum (shown first). Scripts have no clock of their own here, so the
# kernel time is the median less the median of the "startup" row (start-up
# and exit alone, which is seconds for the engine under Xvfb and
# milliseconds for the interpreters); each QVScript figure is shown over
# each reference's, whole and less start-up.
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

programs=(startup fib loops string_append string_builder containers method_calls sqrt_sin range_sum matmul nbody spectral_norm dict_sparse dict_dense)
for p in "${programs[@]}"; do
  jit_lua="$src/$p.lua"
  [ -f "$src/$p.jit.lua" ] && jit_lua="$src/$p.jit.lua"
  commands=(
    "$pin $qv $p.qv"
    "$pin lua5.4 $src/$p.lua"
    "$pin luajit -joff $jit_lua"
    "$pin $py $src/$p.py"
  )
  names=(qvscript lua5.4 luajit-joff python3.11)
  echo "== $p"
  for i in "${!commands[@]}"; do
    printf '  %-12s %s\n' "${names[$i]}" "$(cd "$work" && ${commands[$i]} 2>/dev/null | grep '^checksum' || echo 'no output')"
  done
  runs=(--warmup 2 --runs "${BENCH_RUNS:-10}")
  [ "$p" = string_append ] && runs=(--runs 3)
  (cd "$work" && hyperfine -N --style basic "${runs[@]}" --export-json "$work/$p.json" \
    -n qvscript "${commands[0]}" -n lua5.4 "${commands[1]}" -n luajit-joff "${commands[2]}" -n python3.11 "${commands[3]}" >/dev/null 2>&1)
  python3 - "$work/$p.json" "$work/startup.json" <<'PY'
import json, sys
def medians(path):
    return {r["command"]: r["median"] for r in json.load(open(path))["results"]}
row, start = medians(sys.argv[1]), medians(sys.argv[2])
if sys.argv[1] == sys.argv[2]:
    print("  start-up medians: " + ", ".join("%s %.3f s" % kv for kv in row.items()))
    sys.exit(0)
qv, qv_kernel = row["qvscript"], row["qvscript"] - start["qvscript"]
for name in ("lua5.4", "luajit-joff", "python3.11"):
    kernel = row[name] - start[name]
    print("  qvscript / %-12s whole %6.2f (%.3f s vs %.3f s)   less start-up %6.2f (%.3f s vs %.3f s)" % (
        name, qv / row[name], qv, row[name], qv_kernel / kernel if kernel > 0 else float("nan"), qv_kernel, kernel))
PY
done
