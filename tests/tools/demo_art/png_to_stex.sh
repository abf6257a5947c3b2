#!/usr/bin/env bash
# A developer's own image through the demo's art tool: "--stex IMAGE OUT"
# makes a stream texture that the developer's project loads by name, with
# the image's size and pixels (an RGB image, no alpha, becomes RGBA); an
# image the tool cannot read gets a clear error and no file.
set -euo pipefail
python=$1
tool=$2
exe=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/game"
"$python" - "$work/mine.png" <<'PY'
import sys
from PIL import Image
image = Image.new("RGB", (3, 2))
image.putdata([(255, 0, 0), (0, 255, 0), (0, 0, 255), (10, 20, 30), (200, 100, 50), (255, 255, 255)])
image.save(sys.argv[1])
PY
"$python" "$tool" --stex "$work/mine.png" "$work/game/mine.stex"
printf 'config_version=4\n\n[application]\n\nconfig/name="Mine"\n' >"$work/game/project.quoven"
cat >"$work/game/check.qv" <<'QV'
extends SceneTree

func _init():
	var texture = load("res://mine.stex")
	var image = texture.get_data()
	image.lock()
	print(texture.get_class(), " ", texture.get_width(), " x ", texture.get_height())
	for y in range(image.get_height()):
		var row = []
		for x in range(image.get_width()):
			row.append(image.get_pixel(x, y).to_html(false))
		print(row)
	quit()
QV
XDG_DATA_HOME="$work/data" "$exe" --path "$work/game" --audio-driver Dummy --script res://check.qv >"$work/out" 2>"$work/err" ||
  { cat "$work/out" "$work/err"; exit 1; }
printf '%s\n' "StreamTexture 3 x 2" "[ff0000, 00ff00, 0000ff]" "[0a141e, c86432, ffffff]" >"$work/want"
tail -n 3 "$work/out" >"$work/got"
if ! diff -u "$work/want" "$work/got" || [ -s "$work/err" ]; then
  cat "$work/out" "$work/err"
  exit 1
fi

# Not an image: a clear error, exit status 1, no file left behind.
echo "not an image" >"$work/notes.png"
if "$python" "$tool" --stex "$work/notes.png" "$work/notes.stex" 2>"$work/err"; then
  echo "a file that is no image was converted"
  exit 1
fi
grep -q "cannot read $work/notes.png as an image" "$work/err" || { cat "$work/err"; exit 1; }
[ ! -e "$work/notes.stex" ] && [ ! -e "$work/notes.stex.tmp" ]
