#!/usr/bin/python3
"""Draws the demo's sprites from nothing but code, the same bytes every run;
and makes a stream texture of any image.

Usage: make_demo_art.py OUT_DIR [PNG_DIR]
       make_demo_art.py --stex IMAGE OUT.stex

OUT_DIR/art/ receives one stream texture (".stex") per sprite, the form the
engine loads textures in from a pack: the "QVST" header followed by one
lossless image ("PNG " and the PNG stream); and splash.png, the boot splash
(the logo on the window's background). With PNG_DIR the same images are
also written there as plain PNG files, for programs that read PNG (the
start-up benchmark's LOVE project draws the same sprites).

With --stex, the image file IMAGE (a PNG, or any other format Pillow reads)
becomes the stream texture OUT.stex, as the sprites are written: 8-bit RGBA,
filtered, no mipmaps. A scene names it as a "StreamTexture" resource.

Every shape is drawn at four times its size and box-filtered down, so edges
are smooth while flat areas keep their exact colour: the demo's pixel test
reads those flat colours back from the window (see PALETTE).
"""

import io
import os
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
    "heart_lost": (58, 34, 32),  # a heart a mistake cost: dark inside
    "heart_lost_rim": (128, 84, 80),  # and its outline
    "floor_light": (150, 112, 84),
    "floor_dark": (128, 94, 70),
    "ring": (250, 210, 90),
    "skin": (232, 190, 150),
    "bubble": (250, 247, 240),
    "no_sign": (210, 40, 40),
    "hatch_frame": (120, 78, 46),
    "hatch_inside": (40, 30, 26),
}

# The boot splash: the whole window at the project's size (display/window/
# size), on its boot_splash/bg_color, Color(0.118, 0.094, 0.086), with the
# logo where the splash scene's Logo lies (splash.tscn). The project shows
# it scaled to the window (boot_splash/fullsize) as the scenes are, so the
# logo stays in place when the splash scene takes over.
SPLASH_SIZE = (960, 540)
SPLASH_BACKGROUND = (30, 24, 22)
SPLASH_LOGO_AT = (336, 222)

# A 5 x 7 block font for the logo, one string a row ("#" set).
GLYPHS = {
    "Q": [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
}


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


def omelette(c):
    c.ellipse(14, 20, 50, 44, (205, 150, 40))
    c.ellipse(16, 22, 48, 41, (245, 200, 70))
    for x, y in [(24, 28), (34, 33), (40, 27)]:
        c.circle(x, y, 2, (70, 140, 60))


def pasta(c):
    for r in (16, 12, 8):
        c.circle(32, 32, r, (225, 190, 110))
        c.circle(32, 32, r - 2, (240, 215, 150))
    c.circle(32, 32, 6, (200, 50, 40))
    c.circle(30, 30, 2, (235, 90, 70))


def fruit(c):
    for x, y in [(24, 27), (32, 24), (40, 28)]:
        c.circle(x, y, 6, (120, 60, 140))
    c.circle(25, 39, 8, (240, 150, 40))
    c.circle(25, 39, 5, (250, 190, 90))
    c.circle(40, 40, 7, (200, 40, 50))
    c.line([(40, 33), (42, 29)], (80, 120, 40), 1.5)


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


# A ring around the dish above the tray, the one the keys act on.
def ring():
    c = Canvas(76, 76)
    c.circle(38, 38, 37, PALETTE["ring"])
    c.circle(38, 38, 33, (0, 0, 0))
    image = c.finish()
    # The inside is cut out: black became transparent.
    pixels = image.load()
    for y in range(image.size[1]):
        for x in range(image.size[0]):
            r, g, b, a = pixels[x, y]
            if a and r + g + b < 200:
                pixels[x, y] = (r, g, b, 0) if r + g + b < 30 else (r, g, b, a)
    return image


# The diner leaning out of the hatch: a round face, cheeks and a smile.
def diner():
    c = Canvas(96, 96)
    c.circle(48, 52, 40, (90, 60, 40))
    c.circle(48, 54, 34, PALETTE["skin"])
    c.rect(18, 14, 78, 30, (245, 245, 245), radius=6)
    c.rect(26, 2, 70, 22, (245, 245, 245), radius=10)
    c.circle(36, 50, 4, (50, 40, 40))
    c.circle(60, 50, 4, (50, 40, 40))
    c.circle(28, 64, 5, (240, 150, 140))
    c.circle(68, 64, 5, (240, 150, 140))
    c.ellipse(38, 64, 58, 76, (160, 60, 60))
    c.ellipse(38, 62, 58, 70, PALETTE["skin"])
    return c.finish()


# The diner's speech bubble, its tail pointing right at the diner.
BUBBLE = (240, 96)


def bubble():
    c = Canvas(*BUBBLE)
    c.rect(0, 0, 226, 96, (120, 110, 100), radius=16)
    c.rect(3, 3, 223, 93, PALETTE["bubble"], radius=14)
    c.polygon([(220, 36), (240, 48), (220, 60)], (120, 110, 100))
    c.polygon([(221, 40), (235, 48), (221, 56)], PALETTE["bubble"])
    return c.finish()


# The "not this" sign drawn over an allergen icon: a red ring and bar.
def no_sign():
    c = Canvas(40, 40)
    c.circle(20, 20, 19, PALETTE["no_sign"])
    c.circle(20, 20, 15, (0, 0, 0))
    image = c.finish()
    pixels = image.load()
    for y in range(image.size[1]):
        for x in range(image.size[0]):
            r, g, b, a = pixels[x, y]
            if a and r < 20 and g < 20 and b < 20:
                pixels[x, y] = (0, 0, 0, 0)
    bar = Canvas(40, 40)
    bar.polygon([(8, 10.5), (10.5, 8), (32, 29.5), (29.5, 32)], PALETTE["no_sign"])
    image.alpha_composite(bar.finish())
    return image


# The serving hatch at the belt's end: a wooden frame round a dark opening.
HATCH = (120, 200)


def hatch():
    c = Canvas(*HATCH)
    c.rect(0, 0, HATCH[0], HATCH[1], PALETTE["hatch_frame"], radius=8)
    c.rect(12, 12, HATCH[0] - 12, HATCH[1] - 12, PALETTE["hatch_inside"], radius=4)
    c.rect(0, 96, HATCH[0], 108, (150, 100, 60))
    return c.finish()


# The kitchen floor: two tiles side by side (light, dark) in the top row and
# the same two swapped below, so that the image tiles as a checker board and
# its top row holds each tile once.
TILE = 64


def floor():
    c = Canvas(TILE * 2, TILE * 2)
    for row in range(2):
        for col in range(2):
            colour = PALETTE["floor_light"] if (row + col) % 2 == 0 else PALETTE["floor_dark"]
            x, y = col * TILE, row * TILE
            c.rect(x, y, x + TILE, y + TILE, (105, 78, 58))
            c.rect(x + 2, y + 2, x + TILE - 2, y + TILE - 2, colour)
    return c.finish()


def tray():
    c = Canvas(112, 40)
    c.rect(0, 8, 112, 32, PALETTE["tray_rim"], radius=8)
    c.rect(14, 4, 98, 36, PALETTE["tray_rim"], radius=6)
    c.rect(18, 8, 94, 32, PALETTE["tray"], radius=4)
    c.rect(4, 16, 12, 24, (60, 62, 70), radius=2)
    c.rect(100, 16, 108, 24, (60, 62, 70), radius=2)
    return c.finish()


# A heart of the life display: two lobes and a point, grown by `grow`
# pixels all round (the lost heart's outline is the same shape, larger).
def heart_shape(c, colour, grow=0.0):
    c.circle(8, 9, 6 + grow, colour)
    c.circle(16, 9, 6 + grow, colour)
    c.polygon([(2.6 - grow, 12), (21.4 + grow, 12), (12, 22 + grow * 1.4)], colour)


# The life display: one heart a life, full while the life is left.
def heart():
    c = Canvas(24, 24)
    heart_shape(c, PALETTE["heart"])
    c.circle(7, 7, 1.5, (255, 200, 200))
    return c.finish()


# A heart a mistake cost: the same place, dark inside a dim outline.
def heart_lost():
    c = Canvas(24, 24)
    heart_shape(c, PALETTE["heart_lost_rim"])
    heart_shape(c, PALETTE["heart_lost"], grow=-1.5)
    return c.finish()


SPRITES = {
    "logo": logo,
    "dish_soup": lambda: plate(soup),
    "dish_salad": lambda: plate(salad),
    "dish_bread": lambda: plate(bread),
    "dish_fish": lambda: plate(fish_dish),
    "dish_omelette": lambda: plate(omelette),
    "dish_pasta": lambda: plate(pasta),
    "dish_fruit": lambda: plate(fruit),
    "allergen_gluten": lambda: badge(wheat, PALETTE["gluten"]),
    "allergen_milk": lambda: badge(drop, PALETTE["milk"]),
    "allergen_peanut": lambda: badge(peanut, PALETTE["peanut"]),
    "allergen_fish": lambda: badge(fish_glyph, PALETTE["fish"]),
    "allergen_egg": lambda: badge(egg, PALETTE["egg"]),
    "tray": tray,
    "heart": heart,
    "heart_lost": heart_lost,
    "ring": ring,
    "diner": diner,
    "bubble": bubble,
    "no_sign": no_sign,
    "hatch": hatch,
    "floor": floor,
}

FLAG_FILTER = 4  # texture flag: linear filtering
FORMAT_RGBA8 = 5  # the image format index of 8-bit RGBA
FORMAT_BIT_LOSSLESS = 1 << 20  # the data is PNG


def png_bytes(image):
    out = io.BytesIO()
    image.save(out, "PNG", optimize=False, compress_level=9)
    return out.getvalue()


def indexed(image):
    """The opaque image with a palette of its own colours, exactly: the boot
    splash, a whole window of a few colours, is decoded at every start, and
    a byte a pixel is a quarter of the work of four."""
    rgb = image.convert("RGB")
    colours = sorted(set(rgb.getdata()))
    if len(colours) > 256:
        raise ValueError("%d colours do not fit a palette" % len(colours))
    index = {colour: i for i, colour in enumerate(colours)}
    out = Image.new("P", rgb.size)
    out.putpalette([v for colour in colours for v in colour])
    out.putdata([index[colour] for colour in rgb.getdata()])
    return out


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


MAX_SIDE = 16384  # the largest side of a texture the engine loads


def convert(source, target):
    """A stream texture of the image file source, written to target."""
    try:
        with Image.open(source) as image:
            image = image.convert("RGBA")
    except OSError as error:
        sys.stderr.write("make_demo_art.py: cannot read %s as an image (%s)\n" % (source, error))
        return 1
    if max(image.size) > MAX_SIDE:
        sys.stderr.write("make_demo_art.py: %s is %d x %d pixels; a texture has at most %d a side\n"
                         % ((source,) + image.size + (MAX_SIDE,)))
        return 1
    try:
        write(target, stream_texture(image))
    except OSError as error:
        sys.stderr.write("make_demo_art.py: cannot write %s (%s)\n" % (target, error))
        return 1
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "--stex":
        return convert(argv[2], argv[3])
    if len(argv) not in (2, 3) or argv[1].startswith("-"):
        sys.stderr.write("usage: make_demo_art.py OUT_DIR [PNG_DIR]\n"
                         "       make_demo_art.py --stex IMAGE OUT.stex\n")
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
    splash = Image.new("RGBA", SPLASH_SIZE, SPLASH_BACKGROUND + (255,))
    splash.alpha_composite(logo(), SPLASH_LOGO_AT)
    write(os.path.join(art, "splash.png"), png_bytes(indexed(splash)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
