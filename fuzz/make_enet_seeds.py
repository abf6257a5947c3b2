#!/usr/bin/env python3
"""Writes the seed corpus of enet_packet_fuzzer: short conversations of a
client with the fuzzed server host, in the input's framing (a flags byte,
then datagrams each behind a 2-byte big-endian length)."""
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "enet_packet_fuzzer")
CONNECT_ID = b"ABCD"


def header(peer_id):
    return struct.pack(">HH", 0x8000 | peer_id, 0)


def connect(channels=2):
    body = struct.pack(">BBH", 0x82, 0xFF, 1)
    body += struct.pack(">HBBIIIIIIII", 0, 0xFF, 0xFF, 1392, 65536, channels, 0, 0, 5000, 2, 2)
    body += CONNECT_ID + struct.pack(">I", 0)
    return body


def ack(channel, seq):
    return struct.pack(">BBHHH", 0x01, channel, seq, seq, 0)


def reliable(channel, seq, data):
    return struct.pack(">BBHH", 0x86, channel, seq, len(data)) + data


def unreliable(channel, seq, useq, data):
    return struct.pack(">BBHHH", 0x07, channel, seq, useq, len(data)) + data


def unsequenced(channel, group, data):
    return struct.pack(">BBHHH", 0x49, channel, 0, group, len(data)) + data


def fragment(channel, seq, start, count, number, total, offset, data, reliable_fragment=True):
    command = 0x88 if reliable_fragment else 0x0C
    return struct.pack(">BBHHHIIII", command, channel, seq, start, len(data), count, number, total, offset) + data


def disconnect():
    return struct.pack(">BBHI", 0x84, 0xFF, 2, 7)


def datagram(peer_id, commands, checksum=False):
    d = header(peer_id)
    if checksum:
        seed = b"\0\0\0\0" if peer_id == 0xFFF else CONNECT_ID
        crc = zlib.crc32(d + seed + commands) & 0xFFFFFFFF
        d += struct.pack(">I", crc)
    return d + commands


def frame(flags, datagrams):
    out = bytes([flags])
    for d in datagrams:
        out += struct.pack(">H", len(d)) + d
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    hello = [datagram(0xFFF, connect()), datagram(0, ack(0xFF, 1))]
    payload = bytes(range(30))
    seeds = {
        "connect": frame(0, hello[:1]),
        "traffic": frame(0, hello + [
            datagram(0, reliable(0, 1, b"one") + reliable(1, 1, b"two")),
            datagram(0, unreliable(1, 1, 1, b"three") + unsequenced(0, 1, b"four")),
            datagram(0, reliable(0, 3, b"late") + reliable(0, 2, b"early")),
        ]),
        "fragments": frame(0, hello + [
            datagram(0, fragment(0, 1, 1, 3, 0, 30, 0, payload[:10])),
            datagram(0, fragment(0, 3, 1, 3, 2, 30, 20, payload[20:]) + fragment(0, 2, 1, 3, 1, 30, 10, payload[10:20])),
            datagram(0, fragment(1, 0, 1, 2, 0, 20, 0, payload[:10], False) + fragment(1, 0, 1, 2, 1, 20, 10, payload[10:20], False)),
        ]),
        "disconnect": frame(0, hello + [datagram(0, disconnect())]),
        "checksum": frame(1, [datagram(0xFFF, connect(), True), datagram(0, ack(0xFF, 1) + reliable(0, 1, b"sum"), True)]),
    }
    seeds["gap_fragments"] = frame(0, hello + [
        datagram(0, fragment(0, 1, 1, 2, 0, 300, 0, payload[:10]) + fragment(0, 2, 1, 2, 1, 300, 0, payload[:10])),
    ])
    seeds["backwards_reliables"] = frame(0, hello + [
        datagram(0, b"".join(reliable(1, seq, b"") for seq in range(601, 1, -1))),
    ])
    seeds["lost_unreliable_fragments"] = frame(0, hello + [
        datagram(0, fragment(1, 0, 1, 2, 0, 3000, 0, payload[:10], False) + unreliable(1, 0, 2, b"next")),
        datagram(0, fragment(1, 0, 3, 2, 0, 3000, 0, payload[:10], False) + unreliable(1, 0, 4, b"again")),
    ])
    # The second address (length bit 15) asks for a second connection.
    second = datagram(0xFFF, connect(3))
    seeds["two_clients"] = frame(0, hello) + struct.pack(">H", 0x8000 | len(second)) + second
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    sys.exit(main())
