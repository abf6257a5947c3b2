#!/usr/bin/env bash
# Makes the seed corpora of the pack and ZIP fuzz targets: packs written by
# the pack tool (plain, aligned, appended to a small program, one file) and
# archives written by zip (deflated, stored, one file), so that no binary
# seed is kept in the tree.
#   make_pack_seeds.sh QV_PACK OUTPUT_FOLDER
set -euo pipefail
tool="$1"
mkdir -p "$2/pack_fuzzer" "$2/zip_pack_fuzzer"
out="$(cd "$2" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

game="$work/game"
mkdir -p "$game/scenes" "$game/a/b"
printf 'ECFG\2\0\0\0' > "$game/project.binary"
printf '[gd_scene load_steps=2]\n' > "$game/scenes/main.tscn"
printf 'deep file' > "$game/a/b/c.txt"
head -c 5000 /dev/zero | tr '\0' 'x' > "$game/a/long.txt"
: > "$game/empty"
printf '#!/bin/sh\nexit 0\n' > "$work/program"

"$tool" "$out/pack_fuzzer/plain.pck" "$game"
"$tool" --align 16 "$out/pack_fuzzer/aligned.pck" "$game"
"$tool" --embed "$work/program" "$out/pack_fuzzer/appended.bin" "$game"
"$tool" "$out/pack_fuzzer/one.pck" "$game/scenes/main.tscn"

rm -f "$out"/zip_pack_fuzzer/*.zip
(cd "$game" && zip -q -r -X "$out/zip_pack_fuzzer/deflated.zip" . \
  && zip -q -r -X -0 "$out/zip_pack_fuzzer/stored.zip" . \
  && zip -q -X "$out/zip_pack_fuzzer/one.zip" scenes/main.tscn)
