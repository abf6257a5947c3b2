#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (optimised, with ASan and UBSan) and
# runs each for a while (default 60 s; FUZZ_SECONDS overrides), growing a
# scratch corpus in build/fuzz/corpus/<target> from the seed corpus.
#
# A finding (crash, sanitizer report, leak, timeout, out of memory) ends that
# target's run; its input is kept in build/fuzz/artifacts/<target>/ (older
# findings stay there too) and its report in build/fuzz/logs/<target>.log.
# Every target runs; the script ends with status 1 when any of them found
# something. Each target's inputs per second are printed at the end.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh"
mkdir -p "$ROOT/build"
CC=clang CXX=clang++ qv_build fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON
secs="${FUZZ_SECONDS:-60}"
out="$ROOT/build/fuzz"
mkdir -p "$out/logs"
status=0
summary=()
for f in "$out"/fuzz/*_fuzzer; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  mkdir -p "$out/corpus/$name" "$out/artifacts/$name"
  log="$out/logs/$name.log"
  echo "== $name (${secs}s)"
  # Seeds made at build time (packs, archives) sit in the build folder.
  generated="$out/fuzz/corpus/$name"
  [ -d "$generated" ] || generated=""
  if "$f" -max_total_time="$secs" -print_final_stats=1 -artifact_prefix="$out/artifacts/$name/" \
      "$out/corpus/$name" "$ROOT/fuzz/corpus/$name" ${generated:+"$generated"} > "$log" 2>&1; then
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    summary+=("$name: ${rate:-?} inputs/s")
  else
    status=1
    tail -n 40 "$log"
    summary+=("$name: FINDING, see $log and $out/artifacts/$name/")
  fi
done
printf '%s\n' "${summary[@]}"
exit $status
