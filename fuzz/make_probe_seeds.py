#!/usr/bin/env python3
"""Writes the seed corpora of gi_probe_data_fuzzer (a flags byte, then GI
probe data as little-endian 32-bit ints: a 16-int header and 12 ints a
cell) and lightmap_capture_fuzzer (a level count byte, the instance's place
as 3 floats, then 72-byte octree cells)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
EMPTY = 0xFFFFFFFF


def gi_probe(subdiv, size, leaves, root_level=0):
    """The baker's layout: cells in pre-order, each with its subtree."""
    cells = []

    def holds(x, y, z, s):
        return any(x <= lx < x + s and y <= ly < y + s and z <= lz < z + s for (lx, ly, lz, _, _) in leaves)

    def add(level, x, y, z):
        index = len(cells)
        cells.append([EMPTY] * 8 + [0, 0, 0, 0])
        side = (1 << (subdiv - 1)) >> level
        if level == subdiv - 1:
            leaf = next(l for l in leaves if l[:3] == (x, y, z))
            cells[index][8:12] = [0xFFFFFF, leaf[3], 0x80FF80, (level << 16) | (leaf[4] << 8)]
            return index
        cells[index][11] = ((root_level if level == 0 else level) << 16) | 0xFF00
        half = side // 2
        for c in range(8):
            cx, cy, cz = x + (half if c & 1 else 0), y + (half if c & 2 else 0), z + (half if c & 4 else 0)
            if holds(cx, cy, cz, half):
                cells[index][c] = add(level + 1, cx, cy, cz)
        return index

    add(0, 0, 0, 0)
    header = [0, subdiv, size, size, size, len(cells), len(leaves)] + [0] * 9
    ints = header + [v for cell in cells for v in cell]
    return b"".join(struct.pack("<I", v & 0xFFFFFFFF) for v in ints)


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def gi_seeds():
    floor = [(x, 0, z, 0x40404010, 255) for x in range(4) for z in range(4)]
    slice0 = [(x, y, 0, 0x80808010, 200) for x in range(4) for y in range(4)]
    corner = [(0, 0, 0, 0xFF000008, 255), (3, 3, 3, 0x00FF0008, 128)]
    big = [(x, 0, z, 0x20202010, 255) for x in range(16) for z in range(16)]
    write("gi_probe_data_fuzzer", "floor_lit", bytes([0x0C]) + gi_probe(3, 4, floor))
    write("gi_probe_data_fuzzer", "floor_dark_full_propagation", bytes([0x10]) + gi_probe(3, 4, floor))
    write("gi_probe_data_fuzzer", "slice_dxt5", bytes([0x0F]) + gi_probe(3, 4, slice0 + [(1, 2, 1, 0xFF000010, 128)]))
    write("gi_probe_data_fuzzer", "slice_overfull_block", bytes([0x03]) + gi_probe(3, 4, slice0, root_level=2))
    write("gi_probe_data_fuzzer", "two_leaves", bytes([0x08]) + gi_probe(3, 4, corner))
    write("gi_probe_data_fuzzer", "one_level", bytes([0x04]) + gi_probe(1, 1, [(0, 0, 0, 0xFFFFFFFF, 255)]))
    write("gi_probe_data_fuzzer", "sixteen_floor_dxt5", bytes([0x07]) + gi_probe(5, 16, big))
    data = bytearray(gi_probe(3, 4, corner))
    data[64:68] = struct.pack("<I", 0)  # the root's first child is the root
    write("gi_probe_data_fuzzer", "cycle", bytes([0x0C]) + bytes(data))
    data = bytearray(gi_probe(3, 4, corner))
    data[64:68] = struct.pack("<I", 999)
    write("gi_probe_data_fuzzer", "child_outside", bytes([0x0C]) + bytes(data))
    write("gi_probe_data_fuzzer", "short", bytes([0x0C]) + gi_probe(3, 4, corner)[:-4])


def cell(alpha, light=None, children=None):
    values = [0] * 18
    if light:
        for (direction, channel, value) in light:
            values[direction * 3 + channel] = value
    kids = (children or []) + [EMPTY] * (8 - len(children or []))
    return struct.pack("<18H", *values) + struct.pack("<f", alpha) + struct.pack("<8I", *kids)


def lightmap_seeds():
    place = struct.pack("<3f", 0.5, 0.25, -0.5)
    write("lightmap_capture_fuzzer", "one_level", bytes([1]) + place + cell(0.5, [(3, 0, 1024)]))
    write("lightmap_capture_fuzzer", "two_levels", bytes([2]) + place + cell(1, [(1, 0, 1024)], [1, 2]) + cell(0.5, [(1, 0, 512)]) + cell(0.25, [(0, 1, 300)]))
    write("lightmap_capture_fuzzer", "cycle", bytes([3]) + place + cell(1, [(2, 2, 100)], [0, 1]) + cell(0.5, children=[0]))
    write("lightmap_capture_fuzzer", "child_outside", bytes([2]) + place + cell(1, children=[77]))
    write("lightmap_capture_fuzzer", "far_away", bytes([4]) + struct.pack("<3f", 1e5, -3e5, 7) + cell(0.9, [(5, 1, 2048)]))
    write("lightmap_capture_fuzzer", "many_levels", bytes([40]) + place + cell(0.5))


gi_seeds()
lightmap_seeds()
