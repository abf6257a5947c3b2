#!/usr/bin/env python3
# Builds the bundled CA store at build time: every PEM certificate of the
# given folder (Debian's ca-certificates, Mozilla's public list), each after
# a "# <file name>" line, compressed as one zlib stream and written out as a
# C++ source with both sizes beside the bytes.
import os
import sys
import zlib

src_dir, out = sys.argv[1], sys.argv[2]
text = bytearray()
for name in sorted(os.listdir(src_dir)):
    if not name.endswith(".crt"):
        continue
    with open(os.path.join(src_dir, name), "rb") as f:
        pem = f.read().strip()
    if b"-----BEGIN CERTIFICATE-----" not in pem:
        continue
    text += b"# " + name[:-4].encode() + b"\n" + pem + b"\n"
data = zlib.compress(bytes(text), 9)
lines = []
for i in range(0, len(data), 20):
    lines.append("\t" + ", ".join("0x%02x" % b for b in data[i:i + 20]) + ",")
with open(out + ".tmp", "w") as f:
    f.write("// Generated from %s at build time; not edited by hand.\n" % src_dir)
    f.write('#include "modules/mbedtls/certs_bundle.h"\n\n')
    f.write("const int _certs_compressed_size = %d;\n" % len(data))
    f.write("const int _certs_uncompressed_size = %d;\n" % len(text))
    f.write("const unsigned char _certs_compressed[] = {\n%s\n};\n" % "\n".join(lines))
os.replace(out + ".tmp", out)
