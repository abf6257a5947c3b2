#!/usr/bin/env bash
# Writes the seed corpora of the texture file targets into fuzz/corpus/:
# stream texture (QVST) and layered texture (QV3T/QVAT) files, with PNGs
# written byte by byte here (zlib and struct only). Run again to regenerate.
set -euo pipefail
corpus="$(cd "$(dirname "$0")" && pwd)/corpus"
mkdir -p "$corpus/stream_texture_fuzzer" "$corpus/layered_texture_fuzzer"
cd "$corpus"
/usr/bin/python3 - <<'PY'
import struct, zlib

def png(w, h, rgba):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    rows = b''.join(b'\0' + rgba[y * w * 4:(y + 1) * w * 4] for y in range(h))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))

def pixels(w, h):
    return bytes(v for y in range(h) for x in range(w) for v in (x * 40 % 256, y * 40 % 256, 128, 255 - x * 20 % 256))

def blob(w, h):
    return b'PNG ' + png(w, h, pixels(w, h))

def stex(w, cw, h, ch, flags, fmt, body):
    return b'QVST' + struct.pack('<HHHHII', w, cw, h, ch, flags, fmt) + body

LOSSLESS, LOSSY, MIPMAPS = 1 << 20, 1 << 21, 1 << 23
s = 'stream_texture_fuzzer/'
open(s + 'raw_l8.stex', 'wb').write(stex(4, 0, 2, 0, 4, 0, bytes(range(8))))
open(s + 'raw_rgba_mips.stex', 'wb').write(stex(2, 0, 2, 0, 5, MIPMAPS | 5, bytes(range(20))))
open(s + 'raw_mips_short.stex', 'wb').write(stex(4, 0, 4, 0, 5, MIPMAPS | 5, bytes(70)))
open(s + 'raw_dxt1.stex', 'wb').write(stex(4, 0, 4, 0, 4, 17, bytes(8)))
open(s + 'custom_size.stex', 'wb').write(stex(4, 8, 2, 6, 7, 0, bytes(8)))
one = blob(8, 4)
open(s + 'png_one.stex', 'wb').write(stex(8, 0, 4, 0, 4, LOSSLESS | (7 << 24), struct.pack('<II', 1, len(one)) + one))
levels = [blob(4, 2), blob(2, 1), blob(1, 1)]
open(s + 'png_chain.stex', 'wb').write(stex(4, 0, 2, 0, 5, LOSSLESS | MIPMAPS, struct.pack('<I', 3) + b''.join(struct.pack('<I', len(l)) + l for l in levels)))
open(s + 'webp_junk.stex', 'wb').write(stex(4, 0, 4, 0, 4, LOSSY, struct.pack('<II', 1, 8) + b'WEBPjunk'))
open(s + 'raw_mips_no_width.stex', 'wb').write(stex(0, 0, 4, 0, 5, MIPMAPS | 5, bytes(16)))

def layered(magic, w, h, d, flags, fmt, compression, body):
    return magic + struct.pack('<IIIIII', w, h, d, flags, fmt, compression) + body

l = 'layered_texture_fuzzer/'
open(l + 'raw_array.texarr', 'wb').write(layered(b'QVAT', 4, 2, 3, 4, 5, 1, bytes(96)))
open(l + 'raw_3d_mips.tex3d', 'wb').write(layered(b'QV3T', 4, 2, 2, 5, 5, 1, bytes(88)))
open(l + 'raw_l8.tex3d', 'wb').write(layered(b'QV3T', 8, 8, 1, 4, 0, 1, bytes(64)))
layer = struct.pack('<I', 1) + struct.pack('<I', len(one)) + one
open(l + 'png_array.texarr', 'wb').write(layered(b'QVAT', 8, 4, 2, 4, 5, 0, layer + layer))
chain = struct.pack('<I', 3) + b''.join(struct.pack('<I', len(x)) + x for x in levels)
open(l + 'png_chain.tex3d', 'wb').write(layered(b'QV3T', 4, 2, 1, 5, 5, 0, chain))
open(l + 'empty.texarr', 'wb').write(layered(b'QVAT', 4, 4, 0, 4, 5, 1, b''))
PY
