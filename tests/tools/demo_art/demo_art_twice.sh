#!/usr/bin/env bash
# The demo's art tool draws the same bytes on every run (nothing from the
# clock, the machine or the order of a set), and each stream texture it
# writes holds what its header says: "QVST", the size of the PNG inside,
# linear filtering, one lossless RGBA image; the boot splash is opaque.
set -euo pipefail
python=$1
tool=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$python" "$tool" "$out/a" "$out/a-png"
"$python" "$tool" "$out/b"
diff -r "$out/a/art" "$out/b/art"
"$python" - "$out/a/art" "$out/a-png" <<'PY'
import io, os, struct, sys
from PIL import Image
art, png_dir = sys.argv[1], sys.argv[2]
names = sorted(n for n in os.listdir(art) if n.endswith(".stex"))
assert len(names) >= 20, names
for name in names:
    data = open(os.path.join(art, name), "rb").read()
    magic, w, cw, h, ch, flags, fmt, count, length = struct.unpack("<4sHHHHIIII", data[:28])
    assert magic == b"QVST" and cw == 0 and ch == 0, name
    assert flags == 4 and fmt == (1 << 20) | 5 and count == 1, (name, flags, fmt, count)
    assert length == len(data) - 28 and data[28:32] == b"PNG ", name
    image = Image.open(io.BytesIO(data[32:]))
    assert image.mode == "RGBA" and image.size == (w, h), (name, image.mode, image.size, w, h)
    plain = open(os.path.join(png_dir, name[:-5] + ".png"), "rb").read()
    assert plain == data[32:], name + ": the PNG copy differs"
splash = Image.open(os.path.join(art, "splash.png"))
assert splash.convert("RGBA").getextrema()[3] == (255, 255), "the boot splash is not opaque"
print(len(names), "stream textures checked")
PY
