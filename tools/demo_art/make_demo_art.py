#!/usr/bin/python3
"""Draws the demo's sprites from nothing but code, the same bytes every run.

Usage: make_demo_art.py OUT_DIR [PNG_DIR]

OUT_DIR/art/ receives one stream texture (".stex") per sprite, the form the
engine loads textures in from a pack: the "QVST" header followed by one
lossless image ("PNG " and the PNG stream); and the logo once more as
splash.png, the boot splash; and the text font: its glyph sheet (font.stex)
and the table of its glyphs (font.cfg), and the same glyphs as an outline font (font.ttf). With PNG_DIR the same images are also written there as
plain PNG files, for programs that read PNG (the start-up benchmark's LOVE
project draws the same sprites).

Every shape is drawn at four times its size and box-filtered down, so edges
are smooth while flat areas keep their exact colour: the demo's pixel test
reads those flat colours back from the window (see PALETTE).
"""

import io
import os
import re
import struct
import sys

from PIL import Image, ImageDraw

SCALE = 4  # supersampling factor; flat areas stay exact under a box filter

# The colours the demo's test reads back; change both together.
PALETTE = {
    "logo_badge": (128, 44, 32),
    "logo_letters": (250, 236, 200),
    "logo_border": (232, 170, 60),
    "plate": (245, 242, 235),
    "plate_rim": (196, 190, 180),
    "tray": (200, 205, 215),
    "tray_rim": (110, 116, 130),
    "gluten": (232, 170, 40),
    "milk": (60, 130, 220),
    "peanut": (150, 95, 50),
    "fish": (40, 160, 160),
    "egg": (240, 120, 150),
    "heart": (220, 50, 60),
    "life": (77, 204, 89),  # the life bar's fill, Color(0.3, 0.8, 0.35)
    "life_back": (64, 26, 26),  # under it, Color(0.25, 0.1, 0.1)
}

SPLASH_BACKGROUND = (76, 76, 76)  # the project's boot_splash/bg_color, 0.3 grey

# A 5 x 7 block font for the logo, one string a row ("#" set).
GLYPHS = {
    "Q": [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
}


# The game's text font: our own pixel glyphs, 5 pixels wide, in cells of
# FONT_CELL font pixels, each font pixel FONT_PIXEL x FONT_PIXEL texels (so
# the glyphs stay sharp at the size the game draws them). A glyph lists its
# rows from the cell's row 1 (the capitals' top); row 0 holds the accents of
# lower-case letters, rows 1-7 stand above the baseline, 8-9 hang below it.
FONT_PIXEL = 3
FONT_CELL = (6, 10)  # columns (glyph + one column of space) x rows
FONT_ASCENT_ROWS = 8  # rows 0-7 are above the baseline
FONT_COLUMNS = 16  # cells a row of the sheet
_ = "     "
FONT = {
    " ": [],
    "0": [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    "3": ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    "4": ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "6": ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    "7": ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    "8": [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "G": [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "I": [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "J": ["  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "Q": [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "],
    "X": ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    "Z": ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    "a": [_, _, " ### ", "    #", " ####", "#   #", " ####"],
    "b": ["#    ", "#    ", "# ## ", "##  #", "#   #", "#   #", "#### "],
    "c": [_, _, " ### ", "#    ", "#    ", "#   #", " ### "],
    "d": ["    #", "    #", " ## #", "#  ##", "#   #", "#   #", " ####"],
    "e": [_, _, " ### ", "#   #", "#####", "#    ", " ### "],
    "f": ["  ## ", " #  #", " #   ", "###  ", " #   ", " #   ", " #   "],
    "g": [_, _, " ####", "#   #", "#   #", " ####", "    #", "#   #", " ### "],
    "h": ["#    ", "#    ", "# ## ", "##  #", "#   #", "#   #", "#   #"],
    "i": ["  #  ", _, " ##  ", "  #  ", "  #  ", "  #  ", " ### "],
    "j": ["   # ", _, "  ## ", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "],
    "k": ["#    ", "#    ", "#  # ", "# #  ", "##   ", "# #  ", "#  # "],
    "l": [" ##  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "m": [_, _, "## # ", "# # #", "# # #", "#   #", "#   #"],
    "n": [_, _, "# ## ", "##  #", "#   #", "#   #", "#   #"],
    "o": [_, _, " ### ", "#   #", "#   #", "#   #", " ### "],
    "p": [_, _, "#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "q": [_, _, " ####", "#   #", "#   #", " ####", "    #", "    #", "    #"],
    "r": [_, _, "# ## ", "##  #", "#    ", "#    ", "#    "],
    "s": [_, _, " ####", "#    ", " ### ", "    #", "#### "],
    "t": [" #   ", " #   ", "###  ", " #   ", " #   ", " #  #", "  ## "],
    "u": [_, _, "#   #", "#   #", "#   #", "#  ##", " ## #"],
    "v": [_, _, "#   #", "#   #", "#   #", " # # ", "  #  "],
    "w": [_, _, "#   #", "#   #", "# # #", "# # #", " # # "],
    "x": [_, _, "#   #", " # # ", "  #  ", " # # ", "#   #"],
    "y": [_, _, "#   #", "#   #", "#   #", " ####", "    #", "#   #", " ### "],
    "z": [_, _, "#####", "   # ", "  #  ", " #   ", "#####"],
    ":": [_, _, " ##  ", " ##  ", _, " ##  ", " ##  "],
    ".": [_, _, _, _, _, " ##  ", " ##  "],
    ",": [_, _, _, _, _, " ##  ", " ##  ", "  #  ", " #   "],
    "!": ["  #  ", "  #  ", "  #  ", "  #  ", "  #  ", _, "  #  "],
    "?": [" ### ", "#   #", "    #", "   # ", "  #  ", _, "  #  "],
    "-": [_, _, _, "#####", _, _, _],
    "'": ["  #  ", "  #  ", " #   ", _, _, _, _],
    "/": ["    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "],
    "(": ["   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "],
    ")": [" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "],
    "+": [_, "  #  ", "  #  ", "#####", "  #  ", "  #  ", _],
    "%": ["##   ", "##  #", "   # ", "  #  ", " #   ", "#  ##", "   ##"],
    "¡": [_, _, "  #  ", _, "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "¿": [_, _, "  #  ", _, "  #  ", " #   ", "#    ", "#   #", " ### "],
}
# Spanish letters: the vowel's lower-case body under an accent in row 0,
# the n under a tilde in rows 0-1.
ACUTE = ["   # ", "  #  "]
for _plain, _accented in zip("aeiou", "áéíóú"):
    FONT[_accented] = (ACUTE, FONT[_plain][2:] if _plain != "i" else [" ##  ", "  #  ", "  #  ", "  #  ", " ### "])
FONT["ñ"] = ([" ## #", "#  # "], FONT["n"][2:])
FONT_CHARS = "".join(FONT)


def glyph_rows(char):
    """The glyph's ten rows of the cell, top first, each FONT_CELL[0] wide
    with "#" for an inked font pixel."""
    rows = [" " * FONT_CELL[0]] * FONT_CELL[1]
    shape = FONT[char]
    if isinstance(shape, tuple):  # (rows 0-1, rows from 3): an accented letter
        placed = list(enumerate(shape[0])) + list(enumerate(shape[1], 3))
    else:
        placed = list(enumerate(shape, 1))
    for row, bits in placed:
        assert len(bits) == 5 and row < FONT_CELL[1], (char, row, bits)
        rows[row] = bits + " "
    return rows


def font_sheet():
    """The glyph sheet: cell i of FONT_CHARS at column i % FONT_COLUMNS, row
    i // FONT_COLUMNS; white ink on transparent texels."""
    cell_w, cell_h = FONT_CELL[0] * FONT_PIXEL, FONT_CELL[1] * FONT_PIXEL
    lines = (len(FONT_CHARS) + FONT_COLUMNS - 1) // FONT_COLUMNS
    image = Image.new("RGBA", (FONT_COLUMNS * cell_w, lines * cell_h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for i, char in enumerate(FONT_CHARS):
        x0, y0 = (i % FONT_COLUMNS) * cell_w, (i // FONT_COLUMNS) * cell_h
        for row, bits in enumerate(glyph_rows(char)):
            for col, bit in enumerate(bits):
                if bit == "#":
                    x, y = x0 + col * FONT_PIXEL, y0 + row * FONT_PIXEL
                    draw.rectangle([x, y, x + FONT_PIXEL - 1, y + FONT_PIXEL - 1], fill=(255, 255, 255, 255))
    return image


def font_table():
    """The glyph table the game builds its font from (a config file): the
    characters in sheet order and the cells' measures in texels."""
    return (
        "; The demo's pixel font, written by tools/demo_art/make_demo_art.py.\n"
        "[font]\n\n"
        'texture="res://art/font.stex"\n'
        'chars="%s"\n'
        "columns=%d\n"
        "cell_width=%d\n"
        "cell_height=%d\n"
        "ascent=%d\n"
    ) % (FONT_CHARS, FONT_COLUMNS, FONT_CELL[0] * FONT_PIXEL, FONT_CELL[1] * FONT_PIXEL, FONT_ASCENT_ROWS * FONT_PIXEL)


class Canvas:
    """An RGBA drawing at SCALE times the sprite's size, in sprite units."""

    def __init__(self, width, height):
        self.size = (width, height)
        self.image = Image.new("RGBA", (width * SCALE, height * SCALE), (0, 0, 0, 0))
        self.draw = ImageDraw.Draw(self.image)

    @staticmethod
    def _box(x0, y0, x1, y1):
        return [round(x0 * SCALE), round(y0 * SCALE), round(x1 * SCALE) - 1, round(y1 * SCALE) - 1]

    def circle(self, cx, cy, r, colour):
        self.ellipse(cx - r, cy - r, cx + r, cy + r, colour)

    def ellipse(self, x0, y0, x1, y1, colour):
        self.draw.ellipse(self._box(x0, y0, x1, y1), fill=colour + (255,))

    def rect(self, x0, y0, x1, y1, colour, radius=0):
        box = self._box(x0, y0, x1, y1)
        if radius:
            self.draw.rounded_rectangle(box, radius=radius * SCALE, fill=colour + (255,))
        else:
            self.draw.rectangle(box, fill=colour + (255,))

    def polygon(self, points, colour):
        self.draw.polygon([(x * SCALE, y * SCALE) for x, y in points], fill=colour + (255,))

    def line(self, points, colour, width):
        self.draw.line([(x * SCALE, y * SCALE) for x, y in points], fill=colour + (255,), width=round(width * SCALE))

    def finish(self):
        return self.image.resize(self.size, Image.BOX)


def logo():
    c = Canvas(288, 96)
    c.rect(0, 0, 288, 96, PALETTE["logo_border"], radius=18)
    c.rect(5, 5, 283, 91, PALETTE["logo_badge"], radius=14)
    cell = 6
    for i, letter in enumerate("QUOVEN"):
        x0 = 24 + i * 42
        for row, bits in enumerate(GLYPHS[letter]):
            for col, bit in enumerate(bits):
                if bit == "#":
                    x, y = x0 + col * cell, 27 + row * cell
                    c.rect(x, y, x + cell, y + cell, PALETTE["logo_letters"])
    return c.finish()


def plate(food):
    c = Canvas(64, 64)
    c.circle(32, 32, 30, PALETTE["plate_rim"])
    c.circle(32, 32, 26, PALETTE["plate"])
    food(c)
    return c.finish()


def soup(c):
    c.circle(32, 32, 17, (150, 60, 40))
    c.circle(32, 32, 14, (215, 70, 45))
    c.circle(27, 28, 3, (250, 230, 200))
    c.circle(37, 35, 2, (90, 160, 60))


def salad(c):
    for x, y, r in [(26, 28, 9), (38, 27, 8), (32, 38, 9), (24, 38, 6), (40, 38, 6)]:
        c.circle(x, y, r, (95, 170, 70))
    for x, y in [(29, 31), (37, 35), (33, 25)]:
        c.circle(x, y, 3, (220, 50, 50))


def bread(c):
    c.ellipse(16, 22, 48, 42, (170, 110, 50))
    c.ellipse(18, 24, 46, 39, (215, 165, 90))
    for x in (24, 32, 40):
        c.line([(x - 3, 27), (x + 3, 36)], (170, 110, 50), 1.5)


def fish_dish(c):
    c.ellipse(15, 25, 43, 39, (150, 170, 190))
    c.polygon([(41, 32), (51, 24), (51, 40)], (120, 140, 165))
    c.circle(21, 30, 2, (40, 40, 50))
    c.circle(38, 43, 3, (250, 220, 60))


def badge(glyph, colour):
    c = Canvas(28, 28)
    c.circle(14, 14, 14, (255, 255, 255))
    c.circle(14, 14, 12, colour)
    glyph(c)
    return c.finish()


def wheat(c):
    c.line([(14, 23), (14, 6)], (110, 70, 20), 1.5)
    for y in (8, 12, 16):
        c.ellipse(9, y, 13.5, y + 4, (110, 70, 20))
        c.ellipse(14.5, y, 19, y + 4, (110, 70, 20))


def drop(c):
    c.polygon([(14, 5), (19, 14), (9, 14)], (255, 255, 255))
    c.circle(14, 16, 5, (255, 255, 255))


def peanut(c):
    c.circle(11, 11, 5, (235, 200, 150))
    c.circle(17, 17, 5, (235, 200, 150))
    c.circle(14, 14, 3.5, (235, 200, 150))


def fish_glyph(c):
    c.ellipse(6, 10, 19, 18, (255, 255, 255))
    c.polygon([(17, 14), (23, 9), (23, 19)], (255, 255, 255))


def egg(c):
    c.ellipse(8, 6, 20, 22, (255, 255, 255))
    c.circle(14, 15, 3.5, (250, 200, 40))


def tray():
    c = Canvas(112, 40)
    c.rect(0, 8, 112, 32, PALETTE["tray_rim"], radius=8)
    c.rect(14, 4, 98, 36, PALETTE["tray_rim"], radius=6)
    c.rect(18, 8, 94, 32, PALETTE["tray"], radius=4)
    c.rect(4, 16, 12, 24, (60, 62, 70), radius=2)
    c.rect(100, 16, 108, 24, (60, 62, 70), radius=2)
    return c.finish()


def heart():
    c = Canvas(24, 24)
    c.circle(8, 9, 6, PALETTE["heart"])
    c.circle(16, 9, 6, PALETTE["heart"])
    c.polygon([(2.6, 12), (21.4, 12), (12, 22)], PALETTE["heart"])
    c.circle(7, 7, 1.5, (255, 200, 200))
    return c.finish()


# The life bar, a TextureProgress: the dark bar under a fill two pixels in
# from its edges, which the node cuts at the life's ratio.
LIFE_BAR = (156, 20)


def life_under():
    c = Canvas(*LIFE_BAR)
    c.rect(0, 0, LIFE_BAR[0], LIFE_BAR[1], PALETTE["life_back"])
    return c.finish()


def life_fill():
    c = Canvas(*LIFE_BAR)
    c.rect(2, 2, LIFE_BAR[0] - 2, LIFE_BAR[1] - 2, PALETTE["life"])
    return c.finish()


SPRITES = {
    "logo": logo,
    "dish_soup": lambda: plate(soup),
    "dish_salad": lambda: plate(salad),
    "dish_bread": lambda: plate(bread),
    "dish_fish": lambda: plate(fish_dish),
    "allergen_gluten": lambda: badge(wheat, PALETTE["gluten"]),
    "allergen_milk": lambda: badge(drop, PALETTE["milk"]),
    "allergen_peanut": lambda: badge(peanut, PALETTE["peanut"]),
    "allergen_fish": lambda: badge(fish_glyph, PALETTE["fish"]),
    "allergen_egg": lambda: badge(egg, PALETTE["egg"]),
    "tray": tray,
    "heart": heart,
    "life_under": life_under,
    "life_fill": life_fill,
    "font": font_sheet,
}

FLAG_FILTER = 4  # texture flag: linear filtering
FORMAT_RGBA8 = 5  # the image format index of 8-bit RGBA
FORMAT_BIT_LOSSLESS = 1 << 20  # the data is PNG


def png_bytes(image):
    out = io.BytesIO()
    image.save(out, "PNG", optimize=False, compress_level=9)
    return out.getvalue()


def stream_texture(image):
    data = b"PNG " + png_bytes(image)
    width, height = image.size
    header = b"QVST" + struct.pack("<HHHHII", width, 0, height, 0, FLAG_FILTER, FORMAT_BIT_LOSSLESS | FORMAT_RGBA8)
    return header + struct.pack("<II", 1, len(data)) + data


def write(path, data):
    # A temporary renamed over the target: a failed run leaves no half file.
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


# The same glyphs as an outline font (font.ttf), which the game loads as a
# DynamicFont: each inked font pixel is a square of FONT_UNITS font units, so
# at FONT_PIXEL * FONT_CELL[1] pixels to the em a font pixel covers exactly
# FONT_PIXEL x FONT_PIXEL screen pixels and, unhinted, renders as sharp as the
# sheet. Runs of inked pixels in a row make one rectangle each.
FONT_UNITS = 100
FONT_DATE = 3880800000  # 2026-12-18 in the font format's seconds since 1904


def glyph_contours(char):
    """The glyph's rectangles as closed contours in font units, y up, the
    baseline at 0, wound clockwise as TrueType outlines are."""
    contours = []
    for row, bits in enumerate(glyph_rows(char)):
        top = (FONT_ASCENT_ROWS - row) * FONT_UNITS
        for run in re.finditer(r"#+", bits):
            x0, x1 = run.start() * FONT_UNITS, run.end() * FONT_UNITS
            contours.append([(x0, top - FONT_UNITS), (x0, top), (x1, top), (x1, top - FONT_UNITS)])
    return contours


def font_ttf():
    """The pixel font as TrueType bytes, built with fontTools."""
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen

    em = FONT_CELL[1] * FONT_UNITS
    advance = FONT_CELL[0] * FONT_UNITS
    ascent = FONT_ASCENT_ROWS * FONT_UNITS
    names = [".notdef"] + ["g%04x" % ord(c) for c in FONT_CHARS]
    builder = FontBuilder(em, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({ord(c): "g%04x" % ord(c) for c in FONT_CHARS})
    glyphs = {}
    for name, char in zip(names, [None] + list(FONT_CHARS)):
        pen = TTGlyphPen(None)
        for contour in glyph_contours(char) if char else []:
            pen.moveTo(contour[0])
            for point in contour[1:]:
                pen.lineTo(point)
            pen.closePath()
        glyphs[name] = pen.glyph()
    builder.setupGlyf(glyphs)
    lsb = {n: min((x for c in glyph_contours(ch) for x, _ in c), default=0) if ch else 0
           for n, ch in zip(names, [None] + list(FONT_CHARS))}
    builder.setupHorizontalMetrics({n: (advance, lsb[n]) for n in names})
    builder.setupHorizontalHeader(ascent=ascent, descent=ascent - em)
    builder.setupNameTable({"familyName": "Quoven Demo Pixel", "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=ascent, sTypoDescender=ascent - em, usWinAscent=ascent, usWinDescent=em - ascent)
    builder.setupPost()
    # Fixed dates, so the file is the same bytes every run.
    builder.updateHead(created=FONT_DATE, modified=FONT_DATE)
    builder.font.recalcTimestamp = False
    out = io.BytesIO()
    builder.save(out)
    return out.getvalue()


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write("usage: make_demo_art.py OUT_DIR [PNG_DIR]\n")
        return 2
    art = os.path.join(argv[1], "art")
    os.makedirs(art, exist_ok=True)
    png_dir = argv[2] if len(argv) == 3 else None
    if png_dir:
        os.makedirs(png_dir, exist_ok=True)
    for name, make in SPRITES.items():
        image = make()
        write(os.path.join(art, name + ".stex"), stream_texture(image))
        if png_dir:
            write(os.path.join(png_dir, name + ".png"), png_bytes(image))
    # The boot splash is read as a plain image file before any resource, and
    # replaces what is under it: it is opaque, on the project's splash colour.
    splash = Image.new("RGBA", (288, 96), SPLASH_BACKGROUND + (255,))
    splash.alpha_composite(logo())
    write(os.path.join(art, "splash.png"), png_bytes(splash))
    write(os.path.join(art, "font.cfg"), font_table().encode("utf-8"))
    write(os.path.join(art, "font.ttf"), font_ttf())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
