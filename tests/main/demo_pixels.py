"""Reads the demo's window shots back against what its scenes describe
(demo/game.tscn, demo/menu.tscn, demo/splash.tscn, demo/shaders/belt.shader,
the sprites and the boot splash drawn by tools/demo_art). Flat areas of the sprites keep their exact colours (the
art is drawn supersampled and filtered down), so colours are compared
within 2/255. The steam drifts over the wall only, so the floor, the belt,
the tray and the heads-up display keep exact colours.
"""

from PIL import ImageChops

# Sprite texels (tools/demo_art's palette) and the scenes' own colours.
TRAY = (200, 205, 215)
PLATE = (245, 242, 235)
FLOOR_LIGHT = (150, 112, 84)
FLOOR_DARK = (128, 94, 70)
HATCH_FRAME = (120, 78, 46)
HEART = (220, 50, 60)
HEART_LOST = (58, 34, 32)  # the dark inside of a heart a mistake cost
HEARTS = [(32, 64), (64, 64), (96, 64)]  # a flat spot of each heart of the life display
RAIL = (230, 204, 51)  # Color(0.9, 0.8, 0.2)
BOLT = (140, 108, 36)  # the first bolt of each rail (game.qv's BOLT_SHADES)
BOLT_NEXT = (176, 140, 52)  # the second
# The belt's slats (the shader's defaults): 20 pixels of each colour, over
# the belt's width (the hatch's frame starts at x = 820).
SLAT_DARK = (64, 56, 51)  # vec4(0.25, 0.22, 0.2)
SLAT_LIGHT = (102, 89, 77)  # vec4(0.4, 0.35, 0.3)
SLAT_ROW = 360  # below every dish, above the bottom rail
BELT_END = 820
DISH_ROW = 310
TRAY_ROWS = range(420, 482)
TOP_RAIL_ROW = 247  # the first row of the 6-pixel top rail around y = 250
# The title screen's choices: the focused one's box, at each row's left.
HIGHLIGHT = (128, 44, 32)  # Color(0.502, 0.173, 0.125)
MENU_ROWS = [(300, 194), (300, 248), (300, 302), (300, 356)]
DIALOG_PANEL = (41, 30, 25)  # the game's panels (theme.tres), Color(0.16, 0.118, 0.098)
DIALOG_BORDER = (232, 170, 60)  # their border, Color(0.91, 0.667, 0.235)
SCORE_BOX = (24, 12, 320, 44)
# The splash: the logo's badge (its flat inside, five of the logo's 288 x 96
# pixels in from its edge) on the project's boot background
# (boot_splash/bg_color, also the scenes' clear colour).
LOGO_BADGE = (128, 44, 32)
LOGO_SIZE = (288, 96)
LOGO_INSET = 5
SPLASH_BACKGROUND = (30, 24, 22)
PLAIN_INK = (250, 236, 200)  # the theme's label colour
SIZE = (960, 540)


def colour_box(im, colour, tol=3):
    """The bounding box (x0, y0, x1, y1; x1 and y1 past the end) of the
    pixels of the colour, or None."""
    bands = [band.point(lambda v, c=c: 255 if abs(v - c) <= tol else 0) for band, c in zip(im.split(), colour)]
    return ImageChops.multiply(ImageChops.multiply(bands[0], bands[1]), bands[2]).getbbox()


def splash_scale(window):
    """How much larger than its own pixels the logo shows in a window of
    that size: the boot splash (the whole window's picture, SIZE) is scaled
    to the window's height, or to its width in a window taller than wide."""
    return window[1] / SIZE[1] if window[0] > window[1] else window[0] / SIZE[0]


def splash_badge_box(window):
    """Where the logo's badge lies in a window of that size: the logo in its
    middle, at splash_scale."""
    k = splash_scale(window)
    half_w, half_h = (LOGO_SIZE[0] / 2 - LOGO_INSET) * k, (LOGO_SIZE[1] / 2 - LOGO_INSET) * k
    return (window[0] / 2 - half_w, window[1] / 2 - half_h, window[0] / 2 + half_w, window[1] / 2 + half_h)


def splash_faults(im, window):
    """What is wrong with a shot of the splash (boot splash or splash
    screen) in a window of that size: [] when the whole logo lies where the
    boot splash puts it, its rounded corner over the boot background."""
    if im.size != tuple(window):
        return ["the window is %s, not %s" % (im.size, tuple(window))]
    faults = []
    want = splash_badge_box(window)
    got = colour_box(im, LOGO_BADGE)
    if got is None or any(abs(a - b) > 2 for a, b in zip(got, want)):
        faults.append("the logo's badge lies at %s, not at %s" % (got, tuple(round(v) for v in want)))
    k = splash_scale(window)
    corner = (int(window[0] / 2 - LOGO_SIZE[0] / 2 * k + k), int(window[1] / 2 - LOGO_SIZE[1] / 2 * k + k))
    if not near(im.getpixel(corner), SPLASH_BACKGROUND):
        faults.append("beside the logo's corner at %s: %s, not the boot background %s" % (corner, im.getpixel(corner), SPLASH_BACKGROUND))
    return faults


def near(p, want, tol=2):
    return all(abs(a - b) <= tol for a, b in zip(p, want))


def menu_row(im):
    """The title screen's highlighted row (0-3), or None."""
    for row, xy in enumerate(MENU_ROWS):
        if near(im.getpixel(xy), HIGHLIGHT):
            return row
    return None


def world_offset(im):
    """How far down the world is pushed: the top rail's first row less its
    place in the scene, or None when no rail is found."""
    for y in range(200, 400):
        if near(im.getpixel((480, y)), RAIL):
            return y - TOP_RAIL_ROW
    return None


def hearts(im):
    """The full hearts of the life display: the first ones full, the rest
    lost, each at its place; None when the row is not like that."""
    full = [near(im.getpixel(xy), HEART) for xy in HEARTS]
    lost = [near(im.getpixel(xy), HEART_LOST) for xy in HEARTS]
    count = full.index(False) if False in full else len(HEARTS)
    return count if all(full[:count]) and all(lost[count:]) else None


def score_ink(im):
    """"gold" while the score's ink is tinted by its pop (blue well below
    its own 200), "plain" for its own ink, "none" when neither shows."""
    plain = False
    for y in range(SCORE_BOX[1], SCORE_BOX[3]):
        for x in range(SCORE_BOX[0], SCORE_BOX[2]):
            r, g, b = im.getpixel((x, y))
            if r > 230 and 150 < g < 215 and b < 120:
                return "gold"
            if near((r, g, b), PLAIN_INK, 4):
                plain = True
    return "plain" if plain else "none"


def dialog_shown(im):
    """The question before leaving is up, centred on the screen in the
    game's own panel: on the middle row its left border, the panel inside
    it; up from there, the panel up to its top border, and above that the
    kitchen (no title bar)."""
    cx, cy = SIZE[0] // 2, SIZE[1] // 2
    left = next((x for x in range(cx) if near(im.getpixel((x, cy)), DIALOG_BORDER, 8)), None)
    if left is None or not near(im.getpixel((left + 16, cy)), DIALOG_PANEL):
        return False
    column = left + 16  # left of the question's text
    top = next((y for y in range(cy, 0, -1) if not near(im.getpixel((column, y)), DIALOG_PANEL)), None)
    if top is None or cy - top < 40 or not any(near(im.getpixel((column, y)), DIALOG_BORDER, 8) for y in range(top - 3, top + 1)):
        return False
    return not any(near(im.getpixel((column, y)), c, 8) for y in range(top - 24, top - 5) for c in (DIALOG_PANEL, DIALOG_BORDER))


def slat_runs(im):
    """The belt's row as runs of [colour index, length]; None where a pixel
    is neither slat colour."""
    runs = []
    for x in range(BELT_END):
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
    for x in range(BELT_END + 1):
        inside = x < BELT_END and near(im.getpixel((x, DISH_ROW)), PLATE)
        if inside and start is None:
            start = x
        elif not inside and start is not None:
            if x - start >= 3:
                edges.append(start)
            start = None
    return edges


def tray_centre(im):
    """The tray's centre (x, y) from its flat body's pixels, or None."""
    xs = ys = n = 0
    px = im.load()
    for y in TRAY_ROWS:
        for x in range(im.size[0]):
            if near(px[x, y], TRAY):
                xs += x
                ys += y
                n += 1
    return (round(xs / n), round(ys / n)) if n else None


def still_checks(im):
    """(name, place, wanted colour, read colour) of the kitchen's still parts."""
    checks = [
        ("floor light", (32, 232), FLOOR_LIGHT),
        ("floor dark", (96, 232), FLOOR_DARK),
        ("top rail", (480, 250), RAIL),
        ("bottom rail", (480, 370), RAIL),
        ("top rail bolt", (20, 250), BOLT),
        ("bottom rail bolt", (60, 370), BOLT_NEXT),
        ("hatch", (826, 250), HATCH_FRAME),
        ("tray", (480, 450), TRAY),
        ("first heart", HEARTS[0], HEART),
        ("second heart", HEARTS[1], HEART),
        ("third heart", HEARTS[2], HEART),
    ]
    return [(name, xy, want, im.getpixel(xy)) for name, xy, want in checks]


def scene_ok(im):
    """The still parts in place, the slats drawn and a dish on the belt."""
    if im.size != SIZE:
        return False
    if not all(near(got, want) for _, _, want, got in still_checks(im)):
        return False
    return belt_phase(im) is not None and len(plates(im)) >= 1


def why(im):
    """Each still check with what was read, for a failure's report."""
    lines = ["size %s" % (im.size,)]
    for name, xy, want, got in still_checks(im):
        lines.append("%-12s at %-10s want %-16s read %s" % (name, xy, want, got))
    lines.append("belt runs %s" % slat_runs(im))
    lines.append("plates %s" % plates(im))
    lines.append("tray %s" % (tray_centre(im),))
    return "\n".join(lines)
