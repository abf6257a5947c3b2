#!/usr/bin/env python3
"""Writes wide_codebooks.ogg: tiny.ogg with a codebook added to its setup
header that no floor or residue uses. It has 2^21 entries, each a vector of
30 values from a single multiplier, so the file grows by a few bytes while
a decoder that expands the vectors when it opens the file needs about
270 MB for the book. (Its width keeps 2 to the 30th within an int, where
the decoder computes the number of multipliers.)

  python3 make_wide_codebooks.py tiny.ogg wide_codebooks.ogg
"""
import struct
import sys


def crc32_ogg(data):
    crc = 0
    for b in data:
        crc ^= b << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def read_pages(data):
    pages, at = [], 0
    while at < len(data):
        assert data[at:at + 4] == b"OggS"
        nsegs = data[at + 26]
        lacing = list(data[at + 27:at + 27 + nsegs])
        body = at + 27 + nsegs
        pages.append({"head": bytearray(data[at:at + 26]), "lacing": lacing,
                      "body": data[body:body + sum(lacing)]})
        at = body + sum(lacing)
    return pages


def packets_of(page):
    out, cur, at = [], b"", 0
    for n in page["lacing"]:
        cur += page["body"][at:at + n]
        at += n
        if n < 255:
            out.append(cur)
            cur = b""
    assert cur == b"", "a packet continues past the page"
    return out


def make_page(head, packets):
    lacing, body = [], b""
    for p in packets:
        lacing += [255] * (len(p) // 255) + [len(p) % 255]
        body += p
    assert len(lacing) <= 255
    head = bytearray(head)
    head[22:26] = b"\0\0\0\0"
    page = bytes(head) + bytes([len(lacing)] + lacing) + body
    return page[:22] + struct.pack("<I", crc32_ogg(page)) + page[26:]


class Bits:
    """Vorbis bit order: least significant bit first."""

    def __init__(self, data=b""):
        self.bits = [(b >> i) & 1 for b in data for i in range(8)]
        self.at = 0

    def get(self, n):
        v = 0
        for i in range(n):
            v |= self.bits[self.at + i] << i
        self.at += n
        return v

    def put(self, v, n):
        self.bits += [(v >> i) & 1 for i in range(n)]

    def to_bytes(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(sum(bits[i + j] << j for j in range(8)) for i in range(0, len(bits), 8))


def ilog(n):
    return n.bit_length()


def lookup1_values(entries, dims):
    r = 1
    while (r + 1) ** dims <= entries:
        r += 1
    return r


def skip_codebook(b):
    assert b.get(24) == 0x564342
    dims, entries = b.get(16), b.get(24)
    if b.get(1):  # ordered
        b.get(5)
        cur = 0
        while cur < entries:
            cur += b.get(ilog(entries - cur))
    else:
        sparse = b.get(1)
        for _ in range(entries):
            if not sparse or b.get(1):
                b.get(5)
    lookup = b.get(4)
    if lookup:
        b.get(32)
        b.get(32)
        value_bits = b.get(4) + 1
        b.get(1)
        n = lookup1_values(entries, dims) if lookup == 1 else entries * dims
        b.get(n * value_bits)


def put_wide_codebook(b):
    entries = 1 << 21
    b.put(0x564342, 24)
    b.put(30, 16)
    b.put(entries, 24)
    b.put(1, 1)  # ordered: every code 21 bits long
    b.put(21 - 1, 5)
    b.put(entries, ilog(entries))
    b.put(1, 4)  # lookup type 1, a single multiplier for every value
    b.put(0, 32)
    b.put(0, 32)
    b.put(0, 4)
    b.put(0, 1)
    b.put(0, 1)


def main(src, dst):
    pages = read_pages(open(src, "rb").read())
    comment, setup = packets_of(pages[1])
    assert setup[:7] == b"\x05vorbis"
    b = Bits(setup[7:])
    count = b.get(8) + 1
    for _ in range(count):
        skip_codebook(b)
    out = Bits()
    out.put(count + 1 - 1, 8)
    out.bits += b.bits[8:b.at]
    put_wide_codebook(out)
    out.bits += b.bits[b.at:]
    new_setup = setup[:7] + out.to_bytes()
    data = make_page(pages[0]["head"], packets_of(pages[0]))
    data += make_page(pages[1]["head"], [comment, new_setup])
    for p in pages[2:]:
        data += bytes(p["head"]) + bytes([len(p["lacing"])] + p["lacing"]) + p["body"]
    open(dst, "wb").write(data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
