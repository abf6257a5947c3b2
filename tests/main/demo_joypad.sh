#!/usr/bin/env bash
# The shipped executable runs demo_joypad.qv beside its embedded game: what
# the game's input map makes of each joypad button and of the stick must be
# demo_joypad.out exactly.
set -euo pipefail
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
XDG_DATA_HOME="$work/data" "$exe" --audio-driver Dummy --script "$here/demo_joypad.qv" >"$work/out" 2>&1 || { cat "$work/out"; exit 1; }
grep -E '^(button|stick) ' "$work/out" >"$work/got" || true
if ! diff -u "$here/demo_joypad.out" "$work/got"; then
  cat "$work/out"
  exit 1
fi
