#!/usr/bin/env bash
# The embedded demo's first frames under the test's X display and sound
# server: the real quoven_x11 loads its main scene from the pack, draws the
# conveyor belt (a Polygon2D with a Line2D along it) over the clear colour
# and plays its music. The window's pixels are read back until the belt
# shows, a bounded number of times; then the null sink's monitor is recorded
# for a few seconds and must not be silent.
set -euo pipefail
exe=$1
out=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$out"
}
trap cleanup EXIT

"$exe" >"$out/log" 2>&1 &
pid=$!
# A search can fail when another window goes away while it runs (xdotool
# then ends on BadWindow), so it is repeated, a bounded number of times.
win=
for _ in $(seq 1 10); do
  if win=$(timeout 10 xdotool search --sync --onlyvisible --name '^Quoven Demo$' 2>/dev/null | head -n 1) && [ -n "$win" ]; then
    break
  fi
  win=
done
if [ -z "$win" ]; then
  echo "the demo's window never appeared"; cat "$out/log"; exit 1
fi

for _ in $(seq 1 60); do
  import -window "$win" "$out/shot.png" 2>/dev/null || continue
  if /usr/bin/python3 - "$out/shot.png" <<'PY'
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
def near(p, want):
    return all(abs(a - b) <= 2 for a, b in zip(p, want))
w, h = im.size
checks = [
    ((w // 2, 100), (76, 76, 76)),    # the clear colour (0.3 grey)
    ((w // 2, 400), (89, 76, 71)),    # the belt, Color(0.35, 0.3, 0.28)
    ((w // 2, 420), (230, 204, 51)),  # the stripe, Color(0.9, 0.8, 0.2)
    ((w // 2, 500), (76, 76, 76)),    # below the belt
]
sys.exit(0 if (w, h) == (960, 540) and all(near(im.getpixel(xy), c) for xy, c in checks) else 1)
PY
  then
    timeout 4 parec --device=nullsink.monitor --format=s16le --rate=44100 --channels=2 --raw >"$out/rec.raw" 2>/dev/null || true
    if /usr/bin/python3 - "$out/rec.raw" <<'PY'
import array, sys
samples = array.array("h", open(sys.argv[1], "rb").read())
sys.exit(0 if samples and max(abs(v) for v in samples) > 1000 else 1)
PY
    then
      exit 0
    fi
    echo "the demo's music never reached the null sink"
    cat "$out/log"
    exit 1
  fi
done
echo "the belt was never drawn as expected"
/usr/bin/python3 -c "
import sys; from PIL import Image
im = Image.open('$out/shot.png').convert('RGB'); w, h = im.size
print('size', w, h, [im.getpixel((w // 2, y)) for y in (100, 400, 420, 500) if y < h])" || true
cat "$out/log"
exit 1
