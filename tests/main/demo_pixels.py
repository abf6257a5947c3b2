#!/usr/bin/python3
"""Reads the demo's window shots back and checks them against what the main
scene describes (demo/main.tscn, demo/belt.shader, the sprites drawn by
tools/demo_art). Run as: demo_pixels.py COMMAND SHOT.png [ARGS]

  scene SHOT            exit 0 when the still parts are where the scene puts
                        them: clear colour, logo, the allergy icons, the life
                        bar, the tray, the belt's slats and at least two dishes
  belt SHOT             prints the slats' phase (0-39) along the belt
  dishes SHOT           prints the left edges of the plates seen on the belt
  tray SHOT             prints the tray's centre "x y" (its flat body's pixels)
  text SHOT X BASELINE N
                        prints the text of N cells of the game's font drawn
                        from (X, BASELINE), read glyph by glyph against the
                        font the art tool draws ("?" for a cell no glyph
                        matches; trailing blanks dropped)
  menu SHOT             prints the title screen's highlighted row (0-2) or
                        "none"
  world SHOT            prints how far down the world is pushed: the top
                        rail's first row less its place in the scene, or
                        "none" when no rail is found
  dialog SHOT           prints "shown" while the leave-the-game question is
                        up, "hidden" otherwise
  hud SHOT              exit 0 when the heads-up display's life bar and heart
                        are at their places
  score_ink SHOT        prints "gold" while the score's ink is tinted by its
                        pop, "plain" for its own ink, "none" when neither
  why SHOT              prints each still check with what was read (on failure)

Flat areas of the sprites keep their exact colours (the art is drawn
supersampled and filtered down), so colours are compared within 2/255.
"""

import importlib.util
import os
import sys

from PIL import Image

CLEAR = (76, 76, 76)  # the default clear colour, 0.3 grey
# Sprite texels (from tools/demo_art's palette) and where the scene puts them.
LOGO_BADGE = (128, 44, 32)
TRAY = (200, 205, 215)
PLATE = (245, 242, 235)
ICONS = [  # the allergy row at (40, 160), 36 apart; texel (4, 14) is the badge's fill
    ("gluten", (232, 170, 40)),
    ("milk", (60, 130, 220)),
    ("peanut", (150, 95, 50)),
    ("fish", (40, 160, 160)),
    ("egg", (240, 120, 150)),
]
LIFE = (77, 204, 89)  # Color(0.3, 0.8, 0.35)
LIFE_BACK = (64, 26, 26)  # Color(0.25, 0.1, 0.1)
RAIL = (230, 204, 51)  # Color(0.9, 0.8, 0.2)
# The belt's slats (the shader's defaults): 20 pixels of each colour.
SLAT_DARK = (64, 56, 51)  # vec4(0.25, 0.22, 0.2)
SLAT_LIGHT = (102, 89, 77)  # vec4(0.4, 0.35, 0.3)
SLAT_ROW = 368  # below every dish, above the bottom rail
DISH_ROW = 320
TRAY_ROWS = range(390, 540)
SIZE = (960, 540)
# The title screen's rows (demo/scripts/menu.qv): the highlight bar's left
# edge and the first row's baseline, LINE apart.
MENU_LEFT = 310
MENU_BASELINE = 260
MENU_LINE = 54
MENU_HIGHLIGHT = (128, 44, 32)  # Color(0.502, 0.173, 0.125)
HEART = (220, 50, 60)
TOP_RAIL_ROW = 257  # the first row of the 6-pixel top rail around y = 260


def art_tool():
    """The demo's art tool as a module: the font the game draws with."""
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "..", "tools", "demo_art", "make_demo_art.py")
    spec = importlib.util.spec_from_file_location("make_demo_art", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def read_text(im, x, baseline, cells):
    """Each cell's font pixels sampled at their centres (light ink on a
    darker ground) and matched against every glyph of the font."""
    tool = art_tool()
    unit = tool.FONT_PIXEL
    width, height = tool.FONT_CELL
    top = baseline - tool.FONT_ASCENT_ROWS * unit
    glyphs = {}
    for char in tool.FONT_CHARS:
        glyphs.setdefault(tuple(tool.glyph_rows(char)), char)
    text = ""
    for i in range(cells):
        x0 = x + i * width * unit
        rows = []
        for row in range(height):
            bits = ""
            for col in range(width):
                p = im.getpixel((x0 + col * unit + unit // 2, top + row * unit + unit // 2))
                bits += "#" if sum(p) / 3 > 150 else " "
            rows.append(bits)
        text += glyphs.get(tuple(rows), "?")
    return text.rstrip(" ")


def menu_row(im):
    for row in range(3):
        if near(im.getpixel((MENU_LEFT + 4, MENU_BASELINE + row * MENU_LINE - 30)), MENU_HIGHLIGHT):
            return row
    return None


def world_offset(im):
    for y in range(200, 400):
        if near(im.getpixel((480, y)), RAIL):
            return y - TOP_RAIL_ROW
    return None


def hud_ok(im):
    return near(im.getpixel((800, 160)), LIFE) and near(im.getpixel((900, 160)), LIFE_BACK) and near(im.getpixel((744, 160)), HEART)


SCORE_BOX = (732, 106, 930, 136)  # the score's 11 cells of 18 x 30 pixels, baseline at 130


def score_ink(im):
    """Gold-tinted ink (the pop: blue well below its own 200) or the plain
    ink, over the score's cells."""
    plain = False
    for y in range(SCORE_BOX[1], SCORE_BOX[3]):
        for x in range(SCORE_BOX[0], SCORE_BOX[2]):
            r, g, b = im.getpixel((x, y))
            if r > 230 and 150 < g < 215 and b < 120:
                return "gold"
            if near((r, g, b), (250, 236, 200), 4):
                plain = True
    return "plain" if plain else "none"


DIALOG_PANEL = (44, 43, 52)  # the default theme's dialog panel


def dialog_shown(im):
    """The confirmation dialog is centred on the screen: its panel shows
    between its question and its buttons."""
    return any(near(im.getpixel((SIZE[0] // 2, SIZE[1] // 2 + dy)), DIALOG_PANEL) for dy in range(-8, 9, 4))


def near(p, want, tol=2):
    return all(abs(a - b) <= tol for a, b in zip(p, want))


def load(path):
    return Image.open(path).convert("RGB")


def slat_runs(im):
    """The belt row as runs of (colour index, length); None where a pixel is
    neither slat colour."""
    runs = []
    for x in range(im.size[0]):
        p = im.getpixel((x, SLAT_ROW))
        kind = 0 if near(p, SLAT_DARK) else 1 if near(p, SLAT_LIGHT) else None
        if kind is None:
            return None
        if runs and runs[-1][0] == kind:
            runs[-1][1] += 1
        else:
            runs.append([kind, 1])
    return runs


def belt_phase(im):
    """Where a dark-to-light edge falls, modulo the 40-pixel period; None
    unless every inner run is 20 pixels long and both colours show."""
    runs = slat_runs(im)
    if not runs or len(runs) < 4 or any(length != 20 for _, length in runs[1:-1]):
        return None
    x = 0
    for i, (kind, length) in enumerate(runs):
        x += length
        if kind == 0 and i + 1 < len(runs):
            return x % 40
    return None


def plates(im):
    """Left edges of the runs of plate colour at least 3 pixels long on the
    dishes' row."""
    edges, start = [], None
    for x in range(im.size[0] + 1):
        inside = x < im.size[0] and near(im.getpixel((x, DISH_ROW)), PLATE)
        if inside and start is None:
            start = x
        elif not inside and start is not None:
            if x - start >= 3:
                edges.append(start)
            start = None
    return edges


def tray_centre(im):
    xs = ys = n = 0
    px = im.load()
    for y in TRAY_ROWS:
        for x in range(im.size[0]):
            if near(px[x, y], TRAY):
                xs += x
                ys += y
                n += 1
    return (xs / n, ys / n, n) if n else None


def still_checks(im):
    checks = [
        ("clear", (480, 220), CLEAR),
        ("logo", (480, 72), LOGO_BADGE),
        ("life", (800, 160), LIFE),
        ("life back", (900, 160), LIFE_BACK),
        ("top rail", (480, 260), RAIL),
        ("bottom rail", (480, 380), RAIL),
        ("tray", (480, 470), TRAY),
        ("below", (480, 530), CLEAR),
    ]
    for i, (name, colour) in enumerate(ICONS):
        checks.append(("icon " + name, (40 + 36 * i - 14 + 4, 160), colour))
    return [(name, xy, want, im.getpixel(xy)) for name, xy, want in checks]


def scene_ok(im):
    if im.size != SIZE:
        return False
    if not all(near(got, want) for _, _, want, got in still_checks(im)):
        return False
    return belt_phase(im) is not None and len(plates(im)) >= 2


def main(argv):
    command, path = argv[1], argv[2]
    im = load(path)
    if command == "scene":
        return 0 if scene_ok(im) else 1
    if command == "belt":
        phase = belt_phase(im)
        print("none" if phase is None else phase)
        return 0
    if command == "dishes":
        print(" ".join(str(x) for x in plates(im)))
        return 0
    if command == "tray":
        centre = tray_centre(im)
        print("none" if centre is None else "%d %d" % (round(centre[0]), round(centre[1])))
        return 0
    if command == "text":
        print(read_text(im, int(argv[3]), int(argv[4]), int(argv[5])))
        return 0
    if command == "menu":
        row = menu_row(im)
        print("none" if row is None else row)
        return 0
    if command == "world":
        offset = world_offset(im)
        print("none" if offset is None else offset)
        return 0
    if command == "dialog":
        print("shown" if dialog_shown(im) else "hidden")
        return 0
    if command == "hud":
        return 0 if hud_ok(im) else 1
    if command == "score_ink":
        print(score_ink(im))
        return 0
    if command == "why":
        print("size", im.size)
        for name, xy, want, got in still_checks(im):
            print("%-12s at %-10s want %-16s read %s" % (name, xy, want, got))
        print("belt runs", slat_runs(im))
        print("plates", plates(im))
        print("tray", tray_centre(im))
        return 0
    sys.stderr.write("unknown command %s\n" % command)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
