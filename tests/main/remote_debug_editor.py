# A stand-in for the controlling tool of the remote debugger: it listens on
# loopback, prints "port N", and plays one scenario against the game that
# connects, printing every message it receives as one line. Values use the
# engine's binary encoding inside 4-byte little-endian length packets.
#
# Usage: remote_debug_editor.py <scenario> <script path>
import re
import socket
import struct
import sys
import time

class T2D(tuple):
    # A 2D transform: x axis, y axis, origin.
    pass

def enc(v):
    if isinstance(v, T2D):
        return struct.pack("<I6f", 8, *v)
    if v is None:
        return struct.pack("<I", 0)
    if isinstance(v, bool):
        return struct.pack("<II", 1, int(v))
    if isinstance(v, int):
        if -2**31 <= v < 2**31:
            return struct.pack("<Ii", 2, v)
        return struct.pack("<Iq", 2 | (1 << 16), v)
    if isinstance(v, float):
        return struct.pack("<Id", 3 | (1 << 16), v)
    if isinstance(v, str):
        b = v.encode()
        return struct.pack("<II", 4, len(b)) + b + b"\0" * (-len(b) % 4)
    if isinstance(v, dict):
        return struct.pack("<II", 18, len(v)) + b"".join(enc(k) + enc(x) for k, x in v.items())
    if isinstance(v, list):
        return struct.pack("<II", 19, len(v)) + b"".join(enc(x) for x in v)
    raise TypeError(v)

class Obj:
    def __init__(self, oid):
        self.id = oid

    def __repr__(self):
        return "<object>"

# Types of a fixed number of 32-bit floats: vectors, rectangles, transforms.
FLOATS = {5: 2, 6: 4, 7: 3, 8: 6, 9: 4, 10: 4, 11: 6, 12: 9, 13: 12, 14: 4}

def dec_str(b, o):
    n, = struct.unpack_from("<I", b, o)
    return b[o + 4:o + 4 + n].decode(), o + 4 + n + (-n % 4)

def dec(b, o):
    h, = struct.unpack_from("<I", b, o)
    o += 4
    t, wide = h & 0xFF, h & (1 << 16)
    if t == 0:
        return None, o
    if t == 1:
        return struct.unpack_from("<I", b, o)[0] != 0, o + 4
    if t == 2:
        return (struct.unpack_from("<q", b, o)[0], o + 8) if wide else (struct.unpack_from("<i", b, o)[0], o + 4)
    if t == 3:
        return (struct.unpack_from("<d", b, o)[0], o + 8) if wide else (struct.unpack_from("<f", b, o)[0], o + 4)
    if t == 4:
        return dec_str(b, o)
    if t in FLOATS:
        n = FLOATS[t]
        return tuple(round(x, 4) for x in struct.unpack_from("<%df" % n, b, o)), o + 4 * n
    if t == 15:
        names, subnames, absolute = struct.unpack_from("<III", b, o)
        o += 12
        parts = []
        for _ in range((names & 0x7FFFFFFF) + subnames):
            x, o = dec_str(b, o)
            parts.append(x)
        return ("/" if absolute else "") + "/".join(parts), o
    if t == 16:
        return "<rid>", o
    if t == 17:
        return Obj(struct.unpack_from("<Q", b, o)[0]), o + 8
    if t == 18:
        n, = struct.unpack_from("<I", b, o)
        o += 4
        d = {}
        for _ in range(n & 0x7FFFFFFF):
            k, o = dec(b, o)
            d[k], o = dec(b, o)
        return d, o
    if t == 19:
        n, = struct.unpack_from("<I", b, o)
        o += 4
        a = []
        for _ in range(n & 0x7FFFFFFF):
            x, o = dec(b, o)
            a.append(x)
        return a, o
    return "<type %d>" % t, len(b)

class Peer:
    def __init__(self, conn):
        self.c = conn
        self.buf = b""

    def _need(self, n):
        while len(self.buf) < n:
            d = self.c.recv(65536)
            if not d:
                raise EOFError
            self.buf += d

    def get(self):
        self._need(4)
        n, = struct.unpack_from("<I", self.buf)
        self._need(4 + n)
        v, _ = dec(self.buf[4:4 + n], 0)
        self.buf = self.buf[4 + n:]
        return v

    def raw(self, payload):
        self.c.sendall(struct.pack("<I", len(payload)) + payload)

    def send(self, v):
        self.raw(enc(v))

    # One message: its name, the count and the values.
    def message(self):
        name = self.get()
        count = self.get()
        return name, [self.get() for _ in range(count)]

def show(name, values):
    if name == "error":
        head = values[0]
        return "error %s: %s | %s warning=%s frames=%d" % (head[4], head[7], head[8], head[9], values[1] // 3)
    if name == "stack_frame_vars":
        # Locals and members; the globals depend on what the engine registers.
        n = values[0]
        locals_ = values[1:1 + 2 * n]
        m = values[1 + 2 * n]
        members = values[2 + 2 * n:2 + 2 * n + 2 * m]
        return "stack_frame_vars locals=%r members=%r" % (locals_, by_name(members))
    if name == "output":
        # A long line by its cut mark only: where the second's characters
        # run out depends on how much start-up printed in the same second.
        # The GL driver's line names the machine's renderer.
        values = [["<renderer>" if " Renderer: " in t else t if len(t) <= 40 else "<long>" + ("[...]" if t.endswith("[...]") else ""), k] for t, k in values]
    return "%s %r" % (name, values)

def by_name(pairs):
    # The game lists a script's members in its member map's key order, the
    # order of the names' interned addresses, which differs from build to
    # build: "self" first, then the others by name.
    items = [pairs[i:i + 2] for i in range(0, len(pairs), 2)]
    items.sort(key=lambda kv: (kv[0] != "self", kv[0]))
    return [x for kv in items for x in kv]

def collapse(lines):
    out = []
    for line in lines:
        if out and out[-1][0] == line:
            out[-1][1] += 1
        else:
            out.append([line, 1])
    return [l if n == 1 else "%s (x%d)" % (l, n) for l, n in out]

def play_break(peer, path, log):
    enters = 0
    while True:
        name, values = peer.message()
        if name == "performance":
            continue
        log.append(show(name, values))
        if name != "debug_enter":
            continue
        enters += 1
        if enters == 1:
            peer.send(["get_stack_dump"])
            peer.send(["get_stack_frame_vars", 0])
            peer.send(["get_stack_frame_vars"])
            peer.send({"not": "a command"})
            peer.send([])
            peer.send([5])
            peer.raw(b"\xff\xff\xff\xff")
            peer.send(["no_such_command"])
            peer.send(["request_scene_tree"])
            peer.send(["breakpoint", path, 14, True])
            peer.send(["step"])
        elif enters == 2:
            peer.send(["get_stack_dump"])
            peer.send(["next"])
        elif enters == 3:
            peer.send(["get_stack_frame_vars", 0])
            peer.send(["breakpoint", path, 14, False])
            peer.send(["break"])
        elif enters == 4:
            peer.send(["continue"])

def show_inspected(values):
    # The script's members and constants, the head entry, the resource
    # shown by its path, and the class categories in order.
    oid, cls, entries = values
    picked = [tuple(e) for e in entries if e[0].split("/")[0] in ("Members", "Constants", "Node") or e[0] in ("script", "pause_mode")]
    # Members in the order of their names' addresses (see by_name), shown by name.
    at = [i for i, e in enumerate(picked) if e[0].startswith("Members/")]
    for i, e in zip(at, sorted(picked[i] for i in at)):
        picked[i] = e
    categories = [e[0] for e in entries if e[4] & 256]
    return "inspect_object %s %r categories=%r" % (cls, picked, categories)

def script_ids(values, ids):
    # A stopped script shows no frames, so the programs print the instance
    # ids of their objects ("ids self=N node=M"); the line is shown as "ids".
    kept = []
    for text, kind in values:
        if text.startswith("ids "):
            ids.update((k, int(v)) for k, v in (p.split("=") for p in text[4:].split()))
            text = "ids"
        kept.append([text, kind])
    return kept

def play_inspect(peer, path, log):
    frames = 0
    ids = {}
    while True:
        name, values = peer.message()
        if name == "performance":
            continue
        if name == "output":
            values = script_ids(values, ids)
        log.append(show_inspected(values) if name == "message:inspect_object" else show(name, values))
        if name == "debug_enter":
            peer.send(["get_stack_frame_vars", 0])
        elif name == "stack_frame_vars":
            frames += 1
            if frames == 1:
                peer.send(["inspect_object", 0x7FFFFFFFFFFF])  # no such object: no reply
                peer.send(["inspect_object", ids["self"]])
                peer.send(["inspect_object", ids["node"]])
                peer.send(["set_object_property", ids["self"], "Members/counter", 42])
                peer.send(["set_object_property", ids["self"], "label", "edited"])
                peer.send(["set_object_property", ids["self"], "Constants/LIMIT", 9])
                peer.send(["set_object_property", ids["node"], "pause_mode", 2])
                peer.send(["set_object_property", ids["node"]])
                peer.send(["inspect_object", ids["node"]])
                peer.send(["get_stack_frame_vars", 0])
            else:
                peer.send(["continue"])

def play_inspect_path(peer, path, log):
    # Only the node's record is kept: the rest is play_inspect's.
    ids = {}
    while True:
        name, values = peer.message()
        if name == "output":
            script_ids(values, ids)
        elif name == "debug_enter":
            peer.send(["get_stack_frame_vars", 0])
        elif name == "stack_frame_vars":
            peer.send(["inspect_object", ids["node"]])
        elif name == "message:inspect_object":
            log.append(show_inspected(values))
            peer.send(["continue"])

def show_profile(name, values):
    # The shape of a profiler message; times and frame numbers vary.
    f, n = values[6], values[7]
    names = values[8:8 + 2 * f:2]
    return "%s values=%d data=%r functions=%d script_time=%r" % (name, len(values), names, n, values[5])

def show_video_mem(values):
    # Rows of path, type, format, bytes; which textures a start makes
    # belongs to the renderer and the theme, so the shape is what is shown.
    rows = [values[i:i + 4] for i in range(0, len(values), 4)]
    sizes = [r[3] for r in rows]
    formats = all(re.fullmatch(r"\d+x\d+(x\d+)? \w+", r[2]) for r in rows)
    return "message:video_mem rows>0=%s whole_rows=%s types=%r formats=%s largest_first=%s" % (
        len(rows) > 0, len(values) % 4 == 0, sorted({r[1] for r in rows}), formats, sizes == sorted(sizes, reverse=True))

def play_profile(peer, path, log):
    # Script profiler on, one frame, the video memory list, the totals;
    # then the network reports; then the tool ends the game.
    peer.send(["start_profiling", 5])
    tree = None
    seen = set()
    while True:
        name, values = peer.message()
        if name == "output":
            for text, _ in values:
                if text.startswith("tree "):
                    tree = int(text[5:])
                elif text.strip() and len(text) <= 40 and " Renderer: " not in text:
                    log.append("output %r" % text)
            continue
        if name == "performance" or name in seen:
            continue
        seen.add(name)
        if name in ("profile_frame", "profile_total"):
            log.append(show_profile(name, values))
        elif name == "message:video_mem":
            log.append(show_video_mem(values))
        else:
            log.append(show(name, values))
        if name == "profile_frame":
            peer.send(["request_video_mem"])
            peer.send(["stop_profiling"])
            peer.send(["start_network_profiling"])
        elif {"network_bandwidth", "network_profile"} <= seen and "stop" not in seen:
            seen.add("stop")
            peer.send(["stop_network_profiling"])
            peer.send(["set_object_property", tree, "done", True])

# How long the screen is looked at for a change the game was asked to
# draw: a stopped game's redraw under the sanitizers on a loaded machine
# may take seconds.
SCREEN_SECONDS = 60.0

def red_left_until(test, what, log):
    # red_left() until test holds of it, or SCREEN_SECONDS have passed (then
    # the log says what was waited for); its last answer.
    end = time.monotonic() + SCREEN_SECONDS
    while True:
        x = red_left()
        if test(x):
            return x
        if time.monotonic() >= end:
            log.append("%s was never seen in %.0f s" % (what, SCREEN_SECONDS))
            return x

def red_left():
    # The leftmost screen column holding the red square; None without red.
    import subprocess
    shot = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True, timeout=20).stdout
    # Binary PPM: "P6", width, height, maximum, then RGB rows.
    fields = shot.split(maxsplit=4)
    w, h = int(fields[1]), int(fields[2])
    data = fields[4]
    for x in range(w):
        for y in range(0, h, 4):
            at = 3 * (y * w + x)
            if data[at:at + 3] == b"\xff\x00\x00":
                return x
    return None

def play_camera(peer, path, log):
    # At the break the tool shifts the 2D view; the stopped game redraws it.
    # Then it saves a node, inside and outside the project's folders.
    ids = {}
    while True:
        name, values = peer.message()
        if name == "output":
            script_ids(values, ids)
            continue
        if name == "performance":
            continue
        log.append(show(name, values))
        if name == "debug_enter":
            peer.send(["get_stack_frame_vars", 0])
        elif name == "stack_frame_vars":
            # On a busy shared screen the stopped game's frame may not be
            # shown yet, or be covered for a moment: look until it is.
            before = red_left_until(lambda x: x is not None, "the red square", log)
            peer.send(["override_camera_2D:set", True])
            peer.send(["override_camera_2D:transform", T2D((1, 0, 0, 1, 100, 0))])
            after = red_left_until(lambda x: x != before, "the red square moved", log)
            log.append("red square moved by %r" % (None if after is None or before is None else after - before))
            peer.send(["save_node", ids["shape"], "user://saved.tscn"])
            peer.send(["save_node", ids["shape"], "/tmp/outside.tscn"])
            peer.send(["save_node", ids["self"], "user://tree.tscn"])
            peer.send(["save_node", ids["shape"]])
            peer.send(["override_camera_2D:set", False])
            peer.send(["continue"])

def play_second_tree(peer, path, log):
    # Once the game names its tree the tool shifts the 2D view, then tells
    # the script so; the script says where it sees its red band.
    ids = {}
    sent = False
    while True:
        name, values = peer.message()
        if name == "performance":
            continue
        if name != "output":
            log.append(show(name, values))
            continue
        for text, _ in script_ids(values, ids):
            if text.startswith("red from "):
                log.append(text)
        if "self" in ids and not sent:
            sent = True
            peer.send(["override_camera_2D:set", True])
            peer.send(["override_camera_2D:transform", T2D((1, 0, 0, 1, 100, 0))])
            peer.send(["set_object_property", ids["self"], "moved", True])

def play_quiet(peer, path, log):
    while True:
        name, values = peer.message()
        if name != "performance":
            log.append(show(name, values))

def play_stops(peer, path, log):
    # Each stop shows where it is, then goes on.
    while True:
        name, values = peer.message()
        if name == "performance":
            continue
        log.append(show(name, values))
        if name == "debug_enter":
            peer.send(["get_stack_dump"])
            peer.send(["continue"])

def play_hang_up(peer, path, log):
    # Garbage, then gone while the game stands at a break.
    peer.raw(b"\x13\x00\x00\x00\xff\xff\xff\x7f")
    while True:
        name, values = peer.message()
        if name == "performance":
            continue
        log.append(show(name, values))
        if name == "debug_enter":
            peer.c.close()
            return

def play_stall(peer, path, log):
    # A tool that hangs: it reads nothing more, and its small receive window
    # soon fills. It ends when the test closes the descriptor named after the
    # scenario ("stall:FD") once the game has ended.
    import os
    fd = int(path)
    os.read(fd, 1)
    log.append("stalled until the game ended")

SCENARIOS = {"break": play_break, "inspect": play_inspect, "inspect_path": play_inspect_path, "profile": play_profile, "camera": play_camera, "second_tree": play_second_tree, "quiet": play_quiet, "stops": play_stops, "hang_up": play_hang_up, "stall": play_stall}

def main():
    scenario, path = sys.argv[1], sys.argv[2]
    s = socket.socket()
    if scenario == "stall":
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.bind(("127.0.0.1", 0))
    s.listen(1)
    s.settimeout(120)
    print("port %d" % s.getsockname()[1], flush=True)
    conn, _ = s.accept()
    conn.settimeout(120)
    log = []
    try:
        SCENARIOS[scenario](Peer(conn), path, log)
    except (EOFError, ConnectionError):
        log.append("closed")
    except socket.timeout:
        log.append("timed out")
    print("\n".join(collapse(log)), flush=True)

main()
