#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while
# (default 60 s; FUZZ_SECONDS overrides), growing a scratch corpus from the
# seed corpus. New crashers land in build/fuzz/artifacts/.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh"
mkdir -p "$ROOT/build"
CC=clang CXX=clang++ qv_build fuzz -DCMAKE_BUILD_TYPE=Debug -DQV_FUZZ=ON
secs="${FUZZ_SECONDS:-60}"
mkdir -p "$ROOT/build/fuzz/artifacts"
for f in "$ROOT"/build/fuzz/fuzz/*_fuzzer; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  work="$ROOT/build/fuzz/corpus/$name"
  mkdir -p "$work"
  echo "== $name (${secs}s)"
  # Seeds made at build time (packs, archives) sit in the build folder.
  generated="$ROOT/build/fuzz/fuzz/corpus/$name"
  [ -d "$generated" ] || generated=""
  "$f" -max_total_time="$secs" -artifact_prefix="$ROOT/build/fuzz/artifacts/" "$work" "$ROOT/fuzz/corpus/$name" ${generated:+"$generated"}
done
