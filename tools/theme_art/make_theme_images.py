#!/usr/bin/python3
"""Draws the built-in default theme's images from nothing but code and
writes them as PNG byte arrays for the engine to embed.

Usage: make_theme_images.py OUT_CPP OUT_H

OUT_CPP defines one constant byte array per image, "<name>_png", each a whole
PNG file; OUT_H declares them and lists them in QV_DEFAULT_THEME_IMAGES(X).
The same bytes come out every run (Python's standard library only).

Each image keeps the PNG encoding the theme expects of it (colour type, bit
depth, transparency chunk), since that decides the format it decodes to.
Shapes are sampled 4 x 4 per pixel for smooth edges; palette images are then
reduced to the colours their bit depth allows. A few images must have the
same content as others (IDENTICAL below); any other pair that comes out the
same stops the build.
"""

import math
import struct
import sys
import zlib

SUB = 4  # samples per pixel side

# ---- colours -----------------------------------------------------------------------------------

CLEAR = (0, 0, 0, 0)
LIGHT = (224, 224, 224, 255)  # icons: light grey on transparent
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
ACCENT = (71, 140, 191, 255)
CYAN = (120, 220, 240, 255)
FACE = (68, 65, 82, 255)  # purple-grey button face
FACE_HOVER = (84, 81, 100, 255)
RIM = (34, 32, 40, 255)
SHADOW = (0, 0, 0, 80)
DARK_FIELD = (36, 40, 50, 255)  # blue-grey entry field
DARK_FIELD_RIM = (22, 24, 30, 255)


def alpha(c, a):
    return (c[0], c[1], c[2], int(round(a * 255)))


def grey(v, a=255):
    return (v, v, v, a)


# ---- shapes: predicates over a point in pixel units --------------------------------------------


def rrect(x0, y0, x1, y1, r=0.0):
    def inside(x, y):
        if x < x0 or x >= x1 or y < y0 or y >= y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(outer, inner):
    return lambda x, y: outer(x, y) and not inner(x, y)


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit
    return inside


def stroke(points, width):
    """A polyline of the given width with round joints and ends."""
    half2 = (width / 2.0) ** 2

    def near(x, y):
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            dx, dy = bx - ax, by - ay
            t = ((x - ax) * dx + (y - ay) * dy) / float(dx * dx + dy * dy)
            t = min(max(t, 0.0), 1.0)
            if (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= half2:
                return True
        return False
    return near


def transposed(shape):
    return lambda x, y: shape(y, x)


# ---- canvas ----------------------------------------------------------------------------------


class Canvas:
    def __init__(self, w, h, fill=CLEAR):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def paint(self, shape, color, smooth=True):
        """Composites color over the canvas where the shape covers it."""
        n = SUB if smooth else 1
        for y in range(self.h):
            for x in range(self.w):
                hits = 0
                for sy in range(n):
                    for sx in range(n):
                        if shape(x + (sx + 0.5) / n, y + (sy + 0.5) / n):
                            hits += 1
                if hits:
                    self._over(x, y, color, hits / float(n * n))
        return self

    def _over(self, x, y, c, cover):
        d = self.px[y * self.w + x]
        sa = c[3] / 255.0 * cover
        da = d[3] / 255.0
        oa = sa + da * (1 - sa)
        if oa <= 0:
            self.px[y * self.w + x] = list(CLEAR)
            return
        out = [(c[i] * sa + d[i] * da * (1 - sa)) / oa for i in range(3)]
        self.px[y * self.w + x] = [out[0], out[1], out[2], oa * 255.0]

    def set(self, x, y, color):
        self.px[y * self.w + x] = list(color)
        return self

    def pixels(self):
        """RGBA tuples of 0..255, a fully transparent pixel as (0, 0, 0, 0)."""
        out = []
        for p in self.px:
            q = tuple(int(round(v)) for v in p)
            out.append(CLEAR if q[3] == 0 else q)
        return out


# ---- PNG encoding ------------------------------------------------------------------------------


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_file(w, h, depth, color_type, rows, extra=b""):
    header = struct.pack(">IIBBBBB", w, h, depth, color_type, 0, 0, 0)
    raw = b"".join(b"\x00" + r for r in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def pack_bits(indices, depth):
    out = bytearray()
    per = 8 // depth
    for i in range(0, len(indices), per):
        v = 0
        group = indices[i:i + per]
        for j in range(per):
            v = (v << depth) | (group[j] if j < len(group) else 0)
        out.append(v)
    return bytes(out)


def median_cut(counts, limit):
    """Reduces {colour: count} to at most limit colours; returns a mapping."""
    boxes = [sorted(counts)]
    while len(boxes) < limit:
        best, best_range, best_ch = None, 0, 0
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            for ch in range(4):
                vals = [c[ch] for c in box]
                if max(vals) - min(vals) > best_range:
                    best, best_range, best_ch = i, max(vals) - min(vals), ch
        if best is None:
            break
        box = sorted(boxes.pop(best), key=lambda c: (c[best_ch], c))
        total = sum(counts[c] for c in box)
        acc, cut = 0, 1
        for k, c in enumerate(box[:-1]):
            acc += counts[c]
            if acc * 2 >= total:
                cut = k + 1
                break
        boxes += [box[:cut], box[cut:]]
    mapping = {}
    for box in boxes:
        total = sum(counts[c] for c in box)
        rep = tuple(int(round(sum(c[ch] * counts[c] for c in box) / float(total))) for ch in range(4))
        rep = CLEAR if rep[3] == 0 else rep
        for c in box:
            mapping[c] = rep
    return mapping


def encode(name, w, h, kind, pixels):
    """kind: 'pal1' .. 'pal8' (+ '+t' for a transparency chunk), 'rgb',
    'rgba', 'grey', 'greya', 'grey+t'."""
    rows = [pixels[y * w:(y + 1) * w] for y in range(h)]
    if kind.startswith("pal"):
        depth = int(kind[3])
        trns = kind.endswith("+t")
        counts = {}
        for p in pixels:
            counts[p] = counts.get(p, 0) + 1
        if len(counts) > (1 << depth):
            mapping = median_cut(counts, 1 << depth)
            pixels = [mapping[p] for p in pixels]
            rows = [pixels[y * w:(y + 1) * w] for y in range(h)]
        palette = sorted(set(pixels), key=lambda c: (c[3], c))
        opaque = all(c[3] == 255 for c in palette)
        if trns == opaque:
            raise SystemExit("%s: a palette %s transparency" % (name, "with" if trns else "without"))
        index = {c: i for i, c in enumerate(palette)}
        plte = chunk(b"PLTE", b"".join(bytes(c[:3]) for c in palette))
        n_trns = max([i + 1 for i, c in enumerate(palette) if c[3] < 255] or [0])
        extra = plte + (chunk(b"tRNS", bytes(c[3] for c in palette[:n_trns])) if trns else b"")
        return png_file(w, h, depth, 3, [pack_bits([index[p] for p in r], depth) for r in rows], extra)
    if kind == "rgba":
        return png_file(w, h, 8, 6, [bytes(v for p in r for v in p) for r in rows])
    if kind == "rgb":
        assert all(p[3] == 255 for p in pixels), name
        return png_file(w, h, 8, 2, [bytes(v for p in r for v in p[:3]) for r in rows])
    if kind == "greya":
        return png_file(w, h, 8, 4, [bytes(v for p in r for v in (luma(p), p[3])) for r in rows])
    if kind == "grey":
        assert all(p[3] == 255 for p in pixels), name
        return png_file(w, h, 8, 0, [bytes(luma(p) for p in r) for r in rows])
    if kind == "grey+t":
        # Transparent pixels take a key grey that no visible pixel uses.
        visible = set(luma(p) for p in pixels if p[3] > 0)
        assert all(p[3] in (0, 255) for p in pixels), name
        key = min(set(range(256)) - visible)
        extra = chunk(b"tRNS", struct.pack(">H", key))
        return png_file(w, h, 8, 0, [bytes(luma(p) if p[3] else key for p in r) for r in rows], extra)
    raise SystemExit("%s: unknown encoding %s" % (name, kind))


def luma(p):
    return int(round(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]))


# ---- pictures ----------------------------------------------------------------------------------


def framed_face(w, h, face, rim=RIM, radius=3.0, shadow=True):
    """A face with curved corners in a darker rim, a soft shadow below."""
    c = Canvas(w, h)
    if shadow:
        c.paint(rrect(0.5, 1.5, w - 0.5, h, radius + 1), SHADOW)
    c.paint(rrect(1, 1, w - 1, h - 1, radius), rim)
    c.paint(rrect(2, 2, w - 2, h - 2, radius - 1), face)
    return c


def vertical_gradient(c, shape, top, bottom):
    for y in range(c.h):
        t = y / float(max(c.h - 1, 1))
        col = tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(4))
        c.paint(lambda x, yy, y=y: y <= yy < y + 1 and shape(x, yy), col)
    return c


def button_pressed():
    c = Canvas(16, 16)
    c.paint(rrect(1, 1, 15, 15, 3), RIM)
    return vertical_gradient(c, rrect(2, 2, 14, 14, 2), (30, 29, 36, 255), (48, 46, 58, 255))


def button_focus():
    return Canvas(16, 16).paint(ring(rrect(2, 2, 14, 14, 3), rrect(3, 3, 13, 13, 2)), alpha(ACCENT, 0.6))


def focus():
    return Canvas(12, 12).paint(ring(rrect(0, 0, 12, 12, 3), rrect(1, 1, 11, 11, 2)), alpha(ACCENT, 0.75))


def option_frame(left, right, highlight=None):
    c = Canvas(32, 16)
    c.paint(rrect(0.5, 1.5, 31.5, 16, 4), SHADOW)
    c.paint(rrect(1, 1, 31, 15, 3), RIM)
    c.paint(rrect(2, 2, 21, 14, 2), left)
    c.paint(rrect(22, 2, 30, 14, 2), right)
    if highlight:
        c.paint(rrect(3, 12, 29, 13), highlight)
    return c


def updown_triangles(w, h, top, bottom, color=LIGHT):
    return Canvas(w, h).paint(polygon(top), color).paint(polygon(bottom), color)


def check_box(mark):
    c = Canvas(16, 16)
    c.paint(rrect(1, 1, 15, 15, 3), (86, 84, 98, 255))
    c.paint(rrect(2, 2, 14, 14, 2), (28, 28, 34, 255))
    if mark:
        c.paint(stroke([(4.5, 8.0), (7.0, 10.5), (11.5, 5.0)], 1.8), WHITE)
    return c


def radio(dot):
    c = Canvas(16, 16).paint(disc(8, 8, 6), grey(200))
    if dot:
        c.paint(disc(8, 8, 2.5), BLACK)
    return c


def letters(word, x0, y0, h, width):
    """Strokes of the letters O, N and F, each h tall and h * 0.6 wide."""
    shapes = []
    x = x0
    w = h * 0.6
    for ch in word:
        if ch == "O":
            shapes.append(ring(lambda px, py, x=x: ((px - x - w / 2) / (w / 2)) ** 2 + ((py - y0 - h / 2) / (h / 2)) ** 2 <= 1,
                               lambda px, py, x=x: ((px - x - w / 2) / (w / 2 - width)) ** 2 + ((py - y0 - h / 2) / (h / 2 - width)) ** 2 <= 1))
        elif ch == "N":
            shapes.append(stroke([(x + width / 2, y0 + h), (x + width / 2, y0), (x + w - width / 2, y0 + h), (x + w - width / 2, y0)], width))
        elif ch == "F":
            shapes.append(stroke([(x + width / 2, y0 + h), (x + width / 2, y0 + width / 2), (x + w, y0 + width / 2)], width))
            shapes.append(stroke([(x + width / 2, y0 + h / 2), (x + w * 0.8, y0 + h / 2)], width))
        x += w + width * 1.5
    return union(*shapes)


def toggle(on, body, text, knob):
    c = Canvas(64, 32)
    c.paint(rrect(2, 5, 62, 27, 11), body)
    if on:
        c.paint(letters("ON", 9, 11, 10, 2), text)
        c.paint(ring(disc(47, 16, 8), disc(47, 16, 5)), knob)
    else:
        c.paint(ring(disc(17, 16, 8), disc(17, 16, 5)), knob)
        c.paint(letters("OFF", 31, 11, 10, 2), text)
    return c


def entry_field(rim, fill):
    return Canvas(10, 10).paint(rrect(0, 0, 10, 10, 2), rim).paint(rrect(1, 1, 9, 9, 1.5), fill)


def cross(size, color, inset, width):
    a, b = inset, size - inset
    return Canvas(size, size).paint(union(stroke([(a, a), (b, b)], width), stroke([(b, a), (a, b)], width)), color)


def drop(pointing_down, body, rim=None):
    shape = union(disc(8, 6.5, 5), polygon([(3.4, 8.5), (12.6, 8.5), (8, 15)]))
    if not pointing_down:
        shape = transposed(shape)
    c = Canvas(16, 16)
    if rim:
        c.paint(shape, rim)
        inner = union(disc(8, 6.5, 3.8), polygon([(4.8, 8.5), (11.2, 8.5), (8, 13.2)]))
        c.paint(inner if pointing_down else transposed(inner), body)
    else:
        c.paint(shape, body)
    return c


def ticks(w, h):
    c = Canvas(w, h)
    if w < h:
        c.paint(union(rrect(1, 0, 3, 3), rrect(1, 13, 3, 16)), alpha(LIGHT, 0.4), smooth=False)
    else:
        c.paint(union(rrect(0, 1, 3, 3), rrect(13, 1, 16, 3)), alpha(LIGHT, 0.4), smooth=False)
    return c


def popup_window():
    c = Canvas(42, 70)
    c.paint(rrect(1, 2, 41, 70, 6), alpha(BLACK, 0.3))
    c.paint(rrect(3, 3, 39, 66, 4), RIM)
    c.paint(rrect(4, 4, 38, 65, 3), (44, 43, 52, 255))
    c.paint(rrect(4, 4, 38, 24, 3), (196, 194, 206, 255))  # the title band
    return c


def reload_icon():
    def arc(x, y):
        d = math.hypot(x - 8, y - 8.5)
        a = math.degrees(math.atan2(y - 8.5, x - 8)) % 360
        return 3.6 <= d <= 5.4 and not (280 < a < 340)
    return Canvas(16, 16).paint(union(arc, polygon([(9.5, 1.5), (13.5, 4.5), (9.5, 7)])), LIGHT)


def graph_node(border, title, body, kind):
    c = Canvas(16, 64)
    c.paint(rrect(0, 0, 16, 64, 4), border)
    c.paint(rrect(1, 1, 15, 63, 3), body)
    c.paint(rrect(1, 1, 15, 19, 3), title)
    return c


def double_outline(color):
    c = Canvas(16, 64)
    c.paint(ring(rrect(0, 0, 16, 64, 5), rrect(1, 1, 15, 63, 4)), color, smooth=False)
    c.paint(ring(rrect(2, 2, 14, 62, 3), rrect(3, 3, 13, 61, 2)), color, smooth=False)
    return c


def open_left_outline(color):
    return Canvas(16, 16).paint(ring(rrect(-6, 0, 16, 16, 4), rrect(-6, 1, 15, 15, 3)), color)


def tab(face, rim, top):
    c = Canvas(16, 16)
    c.paint(rrect(0, top, 16, 20, 4), rim)
    c.paint(rrect(1, top + 1, 15, 20, 3), face)
    return c


def scroll_button(square, right):
    tri = [(6, 4), (11, 8), (6, 12)] if right else [(10, 4), (5, 8), (10, 12)]
    return Canvas(16, 16).paint(rrect(0, 0, 16, 16, 3), square).paint(polygon(tri), grey(210))


def folder():
    return Canvas(16, 16).paint(union(rrect(1, 3, 7, 6, 1), rrect(1, 5, 15, 14, 1.5)), LIGHT)


def file_icon():
    c = Canvas(16, 16)
    c.paint(polygon([(3, 1), (10, 1), (13, 4), (13, 15), (3, 15)]), LIGHT, smooth=False)
    c.paint(polygon([(10, 1), (10, 4), (13, 4)]), grey(120), smooth=False)
    return c


def plus(arm, width):
    a, b = 8 - arm, 8 + arm
    return Canvas(16, 16).paint(union(rrect(8 - width / 2, a, 8 + width / 2, b), rrect(a, 8 - width / 2, b, 8 + width / 2)), LIGHT)


def zoom_reset():
    one_a = stroke([(2.5, 5), (4, 3.5), (4, 12.5)], 1.4)
    one_b = stroke([(10.5, 5), (12, 3.5), (12, 12.5)], 1.4)
    return Canvas(16, 16).paint(union(one_a, one_b, disc(8, 6, 1), disc(8, 11, 1)), LIGHT)


def snap_grid():
    c = Canvas(16, 16)
    lines = union(*([rrect(x, 0, x + 1, 16) for x in (1, 6, 11)] + [rrect(0, y, 16, y + 1) for y in (1, 6, 11)]))
    c.paint(lines, alpha(LIGHT, 0.6), smooth=False)
    c.paint(stroke([(8.5, 8.5), (8.5, 13), (13.5, 13), (13.5, 8.5)], 2.2), (220, 50, 50, 255))
    return c


def hue_ramp():
    c = Canvas(1, 256)
    for y in range(256):
        h = y / 256.0 * 6.0
        i = int(h)
        f = h - i
        rgb = [(1, f, 0), (1 - f, 1, 0), (0, 1, f), (0, 1 - f, 1), (f, 0, 1), (1, 0, 1 - f)][i % 6]
        c.set(0, y, tuple(int(round(v * 255)) for v in rgb) + (255,))
    return c


def checker(w, h, cell, first, second):
    c = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            c.set(x, y, grey(first if (x // cell + y // cell) % 2 == 0 else second))
    return c


def overbright():
    c = Canvas(16, 16).paint(polygon([(0, 0), (10, 0), (0, 10)]), WHITE)
    return c.paint(stroke([(10, 0), (0, 10)], 1.2), BLACK)


def tooltip_bg():
    return Canvas(16, 16).paint(rrect(0, 0, 16, 16, 3), alpha((40, 40, 40, 255), 0.9)).paint(rrect(1, 1, 15, 15, 2), alpha(grey(235), 0.92))


def grip(w, h):
    c = Canvas(w, h)
    for i in range(2, max(w, h), 4):
        for j in (2, 5):
            x, y = (i, j) if w > h else (j, i)
            c.set(x, y, grey(128))
    return c


def flat(w, h, color):
    return Canvas(w, h, color)


def popup_bg_disabled():
    c = Canvas(16, 16, (255, 0, 255, 255))
    return c.paint(rrect(0, 0, 16, 16, 4), (80, 80, 86, 255)).paint(rrect(1, 1, 15, 15, 3), (35, 35, 40, 255))


# name: (width, height, encoding, picture); sizes and encodings are fixed,
# the pictures are ours.
IMAGES = [
    ("panel_bg", 8, 8, "pal1", lambda: flat(8, 8, (37, 37, 42, 255))),
    ("button_normal", 16, 16, "pal8+t", lambda: framed_face(16, 16, FACE)),
    ("button_pressed", 16, 16, "rgba", button_pressed),
    ("button_hover", 16, 16, "pal8+t", lambda: framed_face(16, 16, FACE_HOVER)),
    ("button_disabled", 16, 16, "greya", lambda: framed_face(16, 16, grey(62), grey(38))),
    ("button_focus", 16, 16, "pal4+t", button_focus),
    ("focus", 12, 12, "pal4+t", focus),
    ("option_button_normal", 32, 16, "pal8+t", lambda: option_frame((76, 73, 92, 255), (56, 54, 68, 255))),
    ("option_button_pressed", 32, 16, "pal8+t", lambda: option_frame((40, 39, 48, 255), (32, 31, 40, 255), (120, 118, 136, 255))),
    ("option_button_hover", 32, 16, "pal8+t", lambda: option_frame((92, 89, 110, 255), (70, 68, 84, 255))),
    ("option_button_disabled", 32, 16, "pal8+t", lambda: option_frame(grey(64), grey(52))),
    ("option_arrow", 12, 12, "greya", lambda: updown_triangles(12, 12, [(6, 1.5), (9.5, 5), (2.5, 5)], [(2.5, 7), (9.5, 7), (6, 10.5)])),
    ("checked", 16, 16, "pal8+t", lambda: check_box(True)),
    ("unchecked", 16, 16, "pal8+t", lambda: check_box(False)),
    ("radio_checked", 16, 16, "pal8+t", lambda: radio(True)),
    ("radio_unchecked", 16, 16, "pal4+t", lambda: radio(False)),
    ("toggle_on", 64, 32, "pal8+t", lambda: toggle(True, (40, 40, 46, 255), WHITE, ACCENT)),
    ("toggle_on_disabled", 64, 32, "pal8+t", lambda: toggle(True, grey(48), grey(150), grey(110))),
    ("toggle_off", 64, 32, "pal8+t", lambda: toggle(False, (40, 40, 46, 255), WHITE, (140, 36, 36, 255))),
    ("toggle_off_disabled", 64, 32, "pal8+t", lambda: toggle(False, grey(48), grey(150), grey(90))),
    ("line_edit", 10, 10, "pal4+t", lambda: entry_field(DARK_FIELD_RIM, DARK_FIELD)),
    ("line_edit_disabled", 10, 10, "greya", lambda: entry_field(grey(24), grey(44))),
    ("line_edit_clear", 16, 16, "greya", lambda: cross(16, LIGHT, 4.5, 1.6)),
    ("progress_bar", 16, 16, "pal4+t", lambda: Canvas(16, 16).paint(rrect(0, 0, 16, 16, 3), grey(72)).paint(rrect(1, 1, 15, 15, 2), (34, 34, 38, 255))),
    ("progress_fill", 16, 16, "greya", lambda: Canvas(16, 16).paint(rrect(4, 4, 12, 12, 2), grey(70))),
    ("tree_bg", 10, 10, "pal4+t", lambda: entry_field(DARK_FIELD_RIM, DARK_FIELD)),
    ("tree_bg_disabled", 10, 10, "greya", lambda: entry_field(grey(24), grey(44))),
    ("tab", 8, 8, "greya", lambda: Canvas(8, 8).paint(stroke([(2, 1.5), (5.5, 4), (2, 6.5)], 1.0), alpha(WHITE, 0.3))),
    ("space", 8, 8, "greya", lambda: Canvas(8, 8).paint(disc(4, 4, 1.2), alpha(WHITE, 0.3))),
    ("arrow_right", 12, 12, "greya", lambda: Canvas(12, 12).paint(polygon([(4, 2.5), (9, 6), (4, 9.5)]), LIGHT)),
    ("arrow_down", 12, 12, "greya", lambda: Canvas(12, 12).paint(polygon([(2.5, 4), (9.5, 4), (6, 9)]), LIGHT)),
    ("scroll_bg", 12, 12, "pal8+t", lambda: Canvas(12, 12).paint(rrect(0, 0, 12, 12, 4), (44, 44, 52, 255)).paint(rrect(1, 1, 11, 11, 3), (24, 24, 30, 255))),
    ("scroll_grabber", 12, 12, "pal8+t", lambda: Canvas(12, 12).paint(disc(6, 6, 4), (110, 110, 118, 255))),
    ("scroll_grabber_hl", 12, 12, "pal8+t", lambda: Canvas(12, 12).paint(disc(6, 6, 4), ACCENT)),
    ("scroll_grabber_pressed", 12, 12, "greya", lambda: Canvas(12, 12).paint(disc(6, 6, 3), alpha(grey(200), 0.55))),
    ("hslider_bg", 16, 16, "pal8+t", lambda: Canvas(16, 16).paint(rrect(0, 3, 16, 13, 5), (30, 30, 36, 255))),
    ("hslider_grabber", 16, 16, "greya", lambda: drop(True, grey(150))),
    ("hslider_grabber_hl", 16, 16, "pal8+t", lambda: drop(True, ACCENT, CYAN)),
    ("hslider_grabber_disabled", 16, 16, "greya", lambda: drop(True, grey(80))),
    ("hslider_tick", 4, 16, "pal4+t", lambda: ticks(4, 16)),
    ("vslider_bg", 16, 16, "pal8+t", lambda: Canvas(16, 16).paint(rrect(3, 0, 13, 16, 5), (30, 30, 36, 255))),
    ("vslider_grabber", 16, 16, "greya", lambda: drop(False, grey(150))),
    ("vslider_grabber_hl", 16, 16, "pal8+t", lambda: drop(False, ACCENT, CYAN)),
    ("vslider_grabber_disabled", 16, 16, "greya", lambda: drop(False, grey(80))),
    ("vslider_tick", 16, 4, "pal4+t", lambda: ticks(16, 4)),
    ("spinbox_updown", 16, 16, "greya", lambda: updown_triangles(16, 16, [(8, 2), (12, 6.5), (4, 6.5)], [(4, 9.5), (12, 9.5), (8, 14)])),
    ("popup_window", 42, 70, "pal8+t", popup_window),
    ("close", 16, 16, "greya", lambda: cross(16, BLACK, 4, 2)),
    ("close_hl", 16, 16, "greya", lambda: cross(16, BLACK, 4, 2)),
    ("icon_parent_folder", 16, 16, "greya", lambda: Canvas(16, 16).paint(union(stroke([(8, 6), (8, 14)], 2), polygon([(8, 1.5), (13, 7), (3, 7)])), LIGHT)),
    ("icon_reload", 16, 16, "greya", reload_icon),
    ("icon_visibility", 16, 16, "pal8+t", lambda: Canvas(16, 16).paint(union(ring(disc(8, 8, 6), disc(8, 8, 4.5)), disc(8, 8, 2)), LIGHT)),
    ("popup_bg", 16, 16, "pal8+t", lambda: Canvas(16, 16).paint(rrect(0, 1, 16, 16, 5), alpha(BLACK, 0.3)).paint(rrect(2, 2, 14, 14, 2), (54, 54, 62, 255)).paint(rrect(3, 3, 13, 13, 1), (40, 40, 46, 255))),
    ("popup_bg_disabled", 16, 16, "pal8", popup_bg_disabled),
    ("selection", 16, 16, "pal4+t", lambda: Canvas(16, 16).paint(rrect(0, 0, 16, 16, 3), alpha(BLACK, 0.25)).paint(rrect(1, 1, 15, 15, 2), alpha(WHITE, 0.16))),
    ("vseparator", 8, 8, "pal2+t", lambda: Canvas(8, 8).paint(rrect(0, 3, 8, 4), alpha((160, 170, 190, 255), 0.3), smooth=False)),
    ("submenu", 8, 8, "greya", lambda: Canvas(8, 8).paint(polygon([(2.5, 1.5), (6, 4), (2.5, 6.5)]), LIGHT)),
    ("graph_node", 16, 64, "rgba", lambda: graph_node(alpha((20, 20, 24, 255), 0.9), (150, 142, 170, 255), alpha((40, 40, 48, 255), 0.8), 0)),
    ("graph_node_selected", 16, 64, "pal8+t", lambda: graph_node((200, 200, 210, 255), (170, 164, 190, 255), alpha((40, 40, 48, 255), 0.8), 1)),
    ("graph_node_default", 16, 16, "pal8+t", lambda: open_left_outline((20, 20, 24, 255))),
    ("graph_node_default_focus", 16, 16, "greya", lambda: open_left_outline(grey(128))),
    ("graph_node_comment", 16, 64, "pal8+t", lambda: graph_node((20, 16, 16, 255), (130, 70, 50, 255), alpha((90, 40, 36, 255), 0.6), 2)),
    ("graph_node_comment_focus", 16, 64, "pal8+t", lambda: graph_node((190, 150, 110, 255), (130, 70, 50, 255), alpha((90, 40, 36, 255), 0.6), 3)),
    ("graph_node_breakpoint", 16, 64, "pal2+t", lambda: double_outline((244, 231, 44, 255))),
    ("graph_node_position", 16, 64, "pal2+t", lambda: double_outline((244, 63, 44, 255))),
    ("graph_port", 10, 10, "greya", lambda: Canvas(10, 10).paint(disc(5, 5, 4.5), WHITE)),
    ("graph_node_close", 12, 12, "greya", lambda: cross(12, BLACK, 3, 1.6)),
    ("window_resizer", 16, 16, "greya", lambda: Canvas(16, 16).paint(union(stroke([(14.5, 8.5), (8.5, 14.5)], 1.2), stroke([(14.5, 11.5), (11.5, 14.5)], 1.2)), grey(170))),
    ("selection_oof", 16, 16, "pal4+t", lambda: Canvas(16, 16).paint(rrect(0, 0, 16, 16, 3), alpha(BLACK, 0.3)).paint(rrect(1, 1, 15, 15, 2), alpha(WHITE, 0.07))),
    ("tree_title", 16, 16, "pal1", lambda: flat(16, 16, (37, 35, 37, 255))),
    ("tree_title_pressed", 16, 16, "pal1", lambda: flat(16, 16, (54, 52, 54, 255))),
    ("updown", 8, 16, "greya", lambda: Canvas(8, 16).paint(union(stroke([(1.5, 6), (4, 3.5), (6.5, 6)], 1.2), stroke([(1.5, 10), (4, 12.5), (6.5, 10)], 1.2)), LIGHT)),
    ("dropdown", 8, 8, "greya", lambda: Canvas(8, 8).paint(polygon([(1, 2.5), (7, 2.5), (4, 6)]), LIGHT)),
    ("tab_current", 16, 16, "pal8+t", lambda: tab(FACE, RIM, 0)),
    ("tab_behind", 16, 16, "pal8+t", lambda: tab((46, 44, 54, 255), RIM, 1)),
    ("tab_disabled", 16, 16, "greya", lambda: tab(grey(58), grey(36), 0)),
    ("tab_container_bg", 16, 16, "pal8+t", lambda: framed_face(16, 16, FACE)),
    ("scroll_button_right", 16, 16, "pal4+t", lambda: scroll_button((30, 30, 36, 255), True)),
    ("scroll_button_right_hl", 16, 16, "pal8+t", lambda: scroll_button((62, 62, 72, 255), True)),
    ("scroll_button_left", 16, 16, "pal4+t", lambda: scroll_button((30, 30, 36, 255), False)),
    ("scroll_button_left_hl", 16, 16, "pal4+t", lambda: scroll_button((62, 62, 72, 255), False)),
    ("tab_menu", 16, 16, "greya", lambda: Canvas(16, 16).paint(polygon([(4, 9), (12, 9), (8, 13)]), LIGHT)),
    ("tab_menu_hl", 16, 16, "greya", lambda: Canvas(16, 16).paint(polygon([(4, 9), (12, 9), (8, 13)]), LIGHT)),
    ("tab_close", 16, 16, "greya", lambda: cross(16, LIGHT, 4.5, 1.6)),
    ("hseparator", 8, 8, "pal2+t", lambda: Canvas(8, 8).paint(rrect(3, 0, 4, 8), alpha((160, 170, 190, 255), 0.3), smooth=False)),
    ("icon_close", 16, 16, "greya", lambda: cross(16, BLACK, 4, 2)),
    ("icon_folder", 16, 16, "greya", folder),
    ("icon_file", 16, 16, "pal2+t", file_icon),
    ("icon_color_pick", 16, 16, "greya", lambda: Canvas(16, 16).paint(union(stroke([(3, 13), (10, 6)], 2), disc(11.5, 4.5, 2.6)), LIGHT)),
    ("icon_add", 16, 16, "greya", lambda: plus(5, 2)),
    ("color_picker_hue", 1, 256, "rgb", hue_ramp),
    ("color_picker_sample", 256, 20, "grey", lambda: checker(256, 20, 5, 255, 176)),
    ("mini_checkerboard", 16, 16, "grey", lambda: checker(16, 16, 8, 224, 255)),
    ("overbright_indicator", 16, 16, "pal4+t", overbright),
    ("tooltip_bg", 16, 16, "pal4+t", tooltip_bg),
    ("vsplit_bg", 8, 8, "pal1", lambda: flat(8, 8, (39, 39, 41, 255))),
    ("hsplit_bg", 8, 8, "pal1", lambda: flat(8, 8, (39, 39, 41, 255))),
    ("vsplitter", 64, 8, "grey+t", lambda: grip(64, 8)),
    ("hsplitter", 8, 64, "grey+t", lambda: grip(8, 64)),
    ("icon_zoom_less", 16, 16, "greya", lambda: Canvas(16, 16).paint(rrect(3, 7.5, 13, 8.5), LIGHT)),
    ("icon_zoom_reset", 16, 16, "greya", zoom_reset),
    ("icon_zoom_more", 16, 16, "greya", lambda: plus(5, 1)),
    ("icon_snap_grid", 16, 16, "pal8+t", snap_grid),
    ("error_icon", 16, 16, "greya", lambda: Canvas(16, 16)),
]

# Images that must have the same content: the first of each group is drawn,
# the others take its bytes.
IDENTICAL = [
    ("vsplit_bg", "hsplit_bg"),
    ("close", "close_hl", "icon_close"),
    ("line_edit_clear", "tab_close"),
    ("tab_menu", "tab_menu_hl"),
    ("button_normal", "tab_container_bg"),
    ("line_edit", "tree_bg"),
    ("line_edit_disabled", "tree_bg_disabled"),
]


def build():
    first_of = {}
    for group in IDENTICAL:
        for name in group[1:]:
            first_of[name] = group[0]
    files, contents = {}, {}
    for name, w, h, kind, draw in IMAGES:
        if name in first_of:
            continue
        canvas = draw()
        assert (canvas.w, canvas.h) == (w, h), name
        pixels = canvas.pixels()
        files[name] = encode(name, w, h, kind, pixels)
        contents[name] = (w, h, tuple(pixels))
    for name, w, h, kind, draw in IMAGES:
        if name in first_of:
            files[name] = files[first_of[name]]
            contents[name] = contents[first_of[name]]
    # No two images outside a group may look the same.
    seen = {}
    for name, _, _, _, _ in IMAGES:
        key = contents[name]
        root = first_of.get(name, name)
        if key in seen and seen[key] != root:
            raise SystemExit("%s looks the same as %s" % (name, seen[key]))
        seen.setdefault(key, root)
    return files


def write(out_cpp, out_h, files):
    names = [n for n, _, _, _, _ in IMAGES]
    with open(out_h, "w") as h:
        h.write("// Generated by tools/theme_art/make_theme_images.py. Do not edit.\n")
        h.write("// The default theme's images, each a whole PNG file (no length is kept:\n")
        h.write("// the decoder stops at the end of the stream).\n\n")
        h.write("#ifndef QV_DEFAULT_THEME_IMAGES_GEN_H\n#define QV_DEFAULT_THEME_IMAGES_GEN_H\n\n#include <cstdint>\n\n")
        for n in names:
            h.write("extern const uint8_t %s_png[];\n" % n)
        h.write("\n// X(name_png) for every image, in the order the theme first uses them.\n")
        h.write("#define QV_DEFAULT_THEME_IMAGES(X) \\\n")
        h.write(" \\\n".join("\tX(%s_png)" % n for n in names))
        h.write("\n\n#endif // QV_DEFAULT_THEME_IMAGES_GEN_H\n")
    with open(out_cpp, "w") as c:
        c.write("// Generated by tools/theme_art/make_theme_images.py. Do not edit.\n\n")
        c.write('#include "default_theme_images.gen.h"\n\n')
        for n in names:
            data = files[n]
            c.write("const uint8_t %s_png[] = {\n" % n)
            for i in range(0, len(data), 20):
                c.write("\t" + ", ".join("0x%02x" % b for b in data[i:i + 20]) + ",\n")
            c.write("};\n\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    write(sys.argv[1], sys.argv[2], build())
