#!/usr/bin/env bash
# Writes the seed corpora of the image decoder targets into fuzz/corpus/:
# small files made here by Pillow, cwebp and byte-exact Python writers
# (nothing downloaded). Run again to regenerate them.
set -euo pipefail
corpus="$(cd "$(dirname "$0")" && pwd)/corpus"
for t in png_image_fuzzer jpg_image_fuzzer webp_image_fuzzer tga_image_fuzzer bmp_image_fuzzer \
  hdr_image_fuzzer svg_image_fuzzer dds_texture_fuzzer pvr_texture_fuzzer raw_image_fuzzer \
  block_decode_fuzzer po_translation_fuzzer; do
  mkdir -p "$corpus/$t"
done
cd "$corpus"
/usr/bin/python3 - <<'PY'
from PIL import Image
import struct, zlib, subprocess, os

px = bytes(v for y in range(8) for x in range(8) for v in (x * 32, y * 32, (x + y) * 16, 255 - x * 8))
rgba = Image.frombytes('RGBA', (8, 8), px)
rgba.save('png_image_fuzzer/rgba.png')
rgba.convert('RGB').save('png_image_fuzzer/rgb.png')
rgba.convert('L').save('png_image_fuzzer/gray.png')
rgba.convert('P').save('png_image_fuzzer/palette.png')
rgba.convert('RGB').save('jpg_image_fuzzer/base.jpg', quality=80)
rgba.convert('RGB').save('jpg_image_fuzzer/progressive.jpg', quality=80, progressive=True)
rgba.convert('L').save('jpg_image_fuzzer/gray.jpg')
rgba.save('tga_image_fuzzer/raw.tga')
rgba.save('tga_image_fuzzer/rle.tga', compression='tga_rle')
rgba.convert('L').save('tga_image_fuzzer/gray.tga')
# A type that is neither colour-mapped, grey nor run-length: read raw.
open('tga_image_fuzzer/raw_type5.tga', 'wb').write(struct.pack('<BBBHHBHHHHBB', 0, 0, 5, 0, 0, 0, 0, 0, 2, 2, 24, 0x20) + bytes(range(12)) + bytes(8))
rgba.convert('RGB').save('bmp_image_fuzzer/rgb.bmp')
rgba.convert('P').save('bmp_image_fuzzer/palette.bmp')
rgba.convert('1').save('bmp_image_fuzzer/mono.bmp')
rgba.save('webp_image_fuzzer/src.png')

def hdr(name, w, h, body):
    open(name, 'wb').write(b'#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n' % (h, w) + body)
hdr('hdr_image_fuzzer/flat.hdr', 4, 2, bytes([128, 64, 32, 129]) * 8)
hdr('hdr_image_fuzzer/rle.hdr', 8, 1, bytes([2, 2, 0, 8, 136, 128, 136, 64, 136, 32, 136, 129]))

open('svg_image_fuzzer/rect.svg', 'w').write('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="8"><rect width="10" height="6" fill="#f80" fill-opacity="0.5"/><circle cx="12" cy="4" r="3"/></svg>')

def dds(name, w, h, pf_flags, fourcc=b'\0\0\0\0', bits=0, masks=(0, 0, 0, 0), data=b'', flags=0x1007, pitch=0, mips=0):
    hdr = struct.pack('<4sIIIIIII', b'DDS ', 124, flags, h, w, pitch, 0, mips) + bytes(44)
    hdr += struct.pack('<II4sIIIII', 32, pf_flags, fourcc, bits, *masks) + bytes(20)
    open(name, 'wb').write(hdr + data)
dds('dds_texture_fuzzer/bgra.dds', 2, 2, 0x41, bits=32, masks=(0xff0000, 0xff00, 0xff, 0xff000000), data=bytes(range(16)))
dds('dds_texture_fuzzer/dxt1.dds', 8, 8, 0x4, fourcc=b'DXT1', flags=0xA1007, pitch=32, mips=4, data=bytes(range(56)))
dds('dds_texture_fuzzer/bgr565.dds', 2, 1, 0x40, bits=16, masks=(0xf800, 0x7e0, 0x1f, 0), data=bytes([0, 0xf8, 0x1f, 0]))

def pvr(name, w, h, mips, flags, data):
    hdr = struct.pack('<IIIIII', 52, h, w, mips, flags, len(data)) + bytes(20) + b'PVR!' + struct.pack('<I', 1)
    open(name, 'wb').write(hdr + data)
pvr('pvr_texture_fuzzer/pvrtc4.pvr', 8, 8, 0, 0x8019, bytes(range(32)))
pvr('pvr_texture_fuzzer/rgba.pvr', 2, 2, 1, 0x12, bytes(range(20)))

png = open('png_image_fuzzer/rgb.png', 'rb').read()
open('raw_image_fuzzer/png.image', 'wb').write(b'QVIM' + struct.pack('<I', 3) + b'png' + png)

open('block_decode_fuzzer/dxt5.bin', 'wb').write(bytes([2, 7, 7]) + bytes(range(64)))
open('block_decode_fuzzer/rgtc.bin', 'wb').write(bytes([4, 3, 3 | 64]) + bytes(range(48)))
open('block_decode_fuzzer/pvrtc2.bin', 'wb').write(bytes([5, 15, 7]) + bytes(range(32)))
open('block_decode_fuzzer/pvrtc4.bin', 'wb').write(bytes([8, 8, 8 | 64]) + bytes(range(64)))
# A 6 x 6 PVRTC4 level: sides not powers of two, its block grid (2 x 2) is.
open('block_decode_fuzzer/pvrtc4_6x6.bin', 'wb').write(bytes([7, 5, 5]) + bytes(range(32)))

open('po_translation_fuzzer/es.po', 'w').write('# comment\nmsgid ""\nmsgstr ""\n"Language: es\\n"\n\n#, fuzzy\nmsgid "Old"\nmsgstr "Viejo"\n\nmsgid "Hel"\n"lo"\nmsgstr "Hola \\"amigo\\""\n')
PY
cwebp -quiet -q 70 webp_image_fuzzer/src.png -o webp_image_fuzzer/lossy.webp
cwebp -quiet -lossless webp_image_fuzzer/src.png -o webp_image_fuzzer/lossless.webp
rm webp_image_fuzzer/src.png
