#!/usr/bin/env bash
# A configure gives the same build every time: configures the release
# configuration (as scripts/run.sh does) in a fresh folder, then again, and
# compares every command of the two builds. A difference (a look-up whose
# first answer differs from its cached one) would rebuild its users at the
# second run.sh. Usage: check_configure.sh <scratch folder>
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"
rm -rf "$dir"
mkdir -p "$dir"
cmake -S "$ROOT" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release > "$dir/first.log" 2>&1 || { cat "$dir/first.log"; exit 1; }
ninja -C "$dir/build" -t commands > "$dir/first.commands"
cmake "$dir/build" > "$dir/second.log" 2>&1 || { cat "$dir/second.log"; exit 1; }
ninja -C "$dir/build" -t commands > "$dir/second.commands"
if ! cmp -s "$dir/first.commands" "$dir/second.commands"; then
  echo "The second configure changed the build's commands:"
  diff "$dir/first.commands" "$dir/second.commands" | head -n 20
  exit 1
fi
echo "configure repeatable: $(wc -l < "$dir/first.commands") commands the same"
rm -rf "$dir"
