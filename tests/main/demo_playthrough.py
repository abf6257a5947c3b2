#!/usr/bin/python3
"""The shipped game played through by the real quoven_x11 under the test's
X display and sound server, with real keys (xdotool):

  splash -> title screen -> options (Spanish chosen: every text of the
  options and title screens changes, and the settings file keeps the
  language and nothing else) -> the kitchen (a safe dish served and an
  unsafe one thrown away score, unsafe dishes served cost the lives, each
  a heart that goes dark) ->
  game over with the score -> title screen -> Quit (exit code 0);
  then a second start, without the switch that has the game print its
  progress, speaks Spanish from its first screen and prints nothing of
  its progress; resized, the window shows the whole game scaled to fit it
  (bars where its shape differs), and closing it ends the game with exit
  code 0.

Each screen is compared with a small golden image (tests/main/
demo_goldens/), within a tolerance that absorbs llvmpipe's small
differences; parts that move by themselves (the belt, the steam's drift)
are masked out or within the tolerance. QV_DEMO_GOLDENS=write writes the
goldens anew from this run instead of comparing.

The sound reaching the null sink is recorded: the title music is not
silent, the serving chime (3136 Hz, above everything the music plays)
is heard after a dish is served and not before, and no sample of the
whole play reaches full scale.

The game's random choices come from --seed, so the dishes are the same
every run; every wait is on what the game prints or on shots, bounded by
the time it takes.

Run as: demo_playthrough.py QUOVEN_X11 [ARGUMENT...]; the arguments go to
every start of the game (such as "--video-driver GLES2", which plays the
same game on the OpenGL 2.1 driver against the same goldens).
"""

import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_session as demo  # noqa: E402
import demo_pixels as px  # noqa: E402

GOLDENS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "demo_goldens")
WRITE = os.environ.get("QV_DEMO_GOLDENS") == "write"
SEED = "--seed=3"
BELT = (0, 240, 832, 380)  # the belt and the dishes riding it
LEVEL = (24, 86, 320, 112)  # the level reached depends on the time played
CHIME_HZ = 3136
# The texts of the screens that speak the language (window rectangles).
OPTIONS_TEXTS = {"title": (0, 60, 960, 128), "language": (250, 200, 710, 248), "back": (250, 254, 710, 302),
                 "note": (0, 340, 960, 366), "hint": (0, 466, 960, 492)}
MENU_TEXTS = {"title": (0, 28, 960, 96), "tagline": (0, 104, 960, 130), "play": (290, 170, 670, 218),
              "options": (290, 224, 670, 272), "help": (290, 278, 670, 326), "quit": (290, 332, 670, 380),
              "hint": (0, 466, 960, 492)}
HIGHLIGHT = (128, 44, 32)  # the focused choice's box (theme.tres)
MENU_ROWS = {"Play": (300, 194), "Options": (300, 248), "Help": (300, 302), "Quit": (300, 356)}
OPTIONS_ROWS = {"Language": (260, 224), "Back": (260, 278)}
SCORE = (24, 12, 320, 44)
FULL_SCALE = 32767
# Window sizes, and points near the two ends of the focused Play box (290 to
# 670 across, 170 to 218 down in the game's own 960 x 540) where the resized
# window must show it: scaled by 1.25, and unscaled between bars.
RESIZES = [((1200, 675), [(375, 242), (825, 242)]), ((1200, 540), [(420, 194), (780, 194)])]
# The first words of the lines the game prints with demo.EVENTS.
PROGRESS = re.compile(r"(Language|Splash shown|Menu|Options|Diner|Tray|Serve|Served|Rejected|Score|Life|Level|Game over)\b")


class Run:
    def __init__(self, exe, work, extra_args=()):
        self.exe = exe
        self.extra_args = list(extra_args)  # given to every start
        self.work = work
        self.data = os.path.join(work, "data")
        self.games = []  # every start, the last one current
        self.written = None  # the golden written last in this start (name, path), when writing

    def start(self, *args, events=True):
        self.game = demo.Game(self.exe, [*self.extra_args, *args], data_home=self.data, events=events)
        self.games.append(self.game)
        self.written = None
        self.game.find_window()
        return self.game

    def expect(self, name, masks=()):
        """Shots until one matches the golden of the step; that shot."""
        path = os.path.join(GOLDENS, name + ".png")
        if WRITE:
            # A new screen is not the one before it: the line a step waits
            # for can come while the last screen is still shown.
            before = self.written[1] if self.written and self.written[0] != name else None
            shot = self.settled(masks, before)
            demo.write_golden(shot, path, masks)
            self.written = (name, path)
            return shot
        if not os.path.exists(path):
            raise demo.Failure("no golden %s (QV_DEMO_GOLDENS=write makes it)" % path)
        difference = 1.0
        shot = None
        for shot in self.game.shots():
            difference = demo.golden_difference(shot, path)
            if difference <= demo.GOLDEN_SHARE:
                return shot
        if shot is not None:
            kept = os.path.join(os.environ.get("TMPDIR", "/tmp"), "demo-%s-shot.png" % name)
            shot.save(kept)
            name += " (the last shot is in %s)" % kept
        raise demo.Failure("the screen never matched the golden %s in %.0f s: %.2f%% of it differs"
                           % (name, demo.SCREEN_SECONDS, difference * 100))

    def settled(self, masks, last_screen=None):
        """Two shots in a row that match each other, and not the golden
        last_screen, for a new golden."""
        before = None
        for shot in self.game.shots():
            if last_screen and demo.golden_difference(shot, last_screen) <= demo.GOLDEN_SHARE:
                continue
            if before is not None:
                kept = os.path.join(self.work, "before.png")
                demo.write_golden(before, kept, masks)
                if demo.golden_difference(shot, kept) == 0.0:
                    return shot
            before = shot
        raise demo.Failure("the screen never settled for a new golden in %.0f s" % demo.SCREEN_SECONDS)


def changed_texts(before, after, texts):
    """The names of the rectangles whose pixels did not change."""
    return [name for name, box in texts.items() if demo.region_change(before, after, box) < 30]


def focus(game, key, screen, row, rows):
    """Presses the key and waits until the screen reports the row focused
    and shows it highlighted. (Waiting for the frame also keeps two key
    presses apart: a release and a press in the same millisecond read as
    the key's auto-repeat.)"""
    game.key(key)
    game.wait_line("%s: %s" % (screen, row))
    game.shot_until(lambda s: all(abs(a - b) <= 2 for a, b in zip(s.getpixel(rows[row]), HIGHLIGHT)),
                    "the %s row %s highlighted" % (screen, row))


def shows_change(game, before, box, what):
    """Shots until the rectangle differs from the one before (the frame
    that shows a change comes after the line that reports it)."""
    game.shot_until(lambda s: demo.region_change(before, s, box) >= 30, what)


def first_game(run, recorder):
    game = run.start(SEED)
    game.wait_line("Splash shown")
    run.expect("splash")
    game.wait_line("Menu: Play")
    menu_en = run.expect("menu_en")
    heard = time.monotonic()
    focus(game, "Down", "Menu", "Options", MENU_ROWS)
    recorder.wait_until(heard + 1.0)
    music = recorder.samples(heard, heard + 1.0)
    if not music or max(abs(v) for v in music) < 1000:
        raise demo.Failure("the title music did not reach the null sink")

    game.key("Return")
    game.wait_line("Options: Language")
    options_en = run.expect("options_en")
    game.key("Return")
    game.wait_line("Language: es")
    options_es = run.expect("options_es")
    same = changed_texts(options_en, options_es, OPTIONS_TEXTS)
    if same:
        raise demo.Failure("these texts of the options screen did not change: %s" % ", ".join(same))
    settings = open(os.path.join(run.data, "quoven", "app_userdata", demo.USER_DIR, "settings.cfg")).read()
    if settings.split() != ["[options]", 'language="es"']:
        raise demo.Failure("the settings file holds more or less than the language: %r" % settings)

    focus(game, "Down", "Options", "Back", OPTIONS_ROWS)
    game.key("Return")
    game.wait_line("Menu: Play")
    menu_es = run.expect("menu_es")
    same = changed_texts(menu_en, menu_es, MENU_TEXTS)
    if same:
        raise demo.Failure("these texts of the title screen did not change: %s" % ", ".join(same))

    game.key("Return")
    game.wait_line("Diner: no (.*)")
    start = run.expect("game_start", masks=[BELT])
    # The rails' bolts, one 2D multimesh, under the belt's mask of the golden.
    bolts = [start.getpixel(xy) for xy in ((20, 250), (60, 370))]
    if not (px.near(bolts[0], px.BOLT) and px.near(bolts[1], px.BOLT_NEXT)):
        raise demo.Failure("the rails' bolts are not drawn: read %s" % (bolts,))
    if px.hearts(start) != 3:
        raise demo.Failure("the game did not start with three full hearts (%s)" % px.hearts(start))

    # Each dish over the tray: the first safe one is served and the first
    # unsafe one thrown away, for points; after those, every choice is the
    # wrong one (an unsafe dish served, a safe one thrown away), each
    # costing a life.
    served = rejected = False
    while True:
        line = game.next_line(90)
        if line is None:
            raise demo.Failure("the game stopped printing before its end")
        found = re.fullmatch(r"Tray: .* (safe|unsafe)", line)
        if found:
            safe = found.group(1) == "safe"
            if safe and not served:
                served = True
                before = game.shot()
                pressed = time.monotonic()
                game.key("Up")
                game.wait_line(r"Served: .* right")
                game.wait_line(r"Score: \d+")
                shows_change(game, before, SCORE, "a change of the score on the screen after a serve")
                recorder.wait_until(pressed + 3.0)
                chime = demo.tone_amplitude(recorder.samples(pressed, pressed + 3.0), CHIME_HZ)
                quiet = demo.tone_amplitude(recorder.samples(pressed - 2.0, pressed - 0.3), CHIME_HZ)
                if chime < 2000 or quiet > 500:
                    raise demo.Failure("the serving chime was not heard after the serve alone (after %.0f, before %.0f)" % (chime, quiet))
            elif not safe and not rejected:
                rejected = True
                game.key("Down")
                game.wait_line(r"Rejected: .* right")
            elif served and rejected:
                game.key("Down" if safe else "Up")
            continue
        if line == "Life: 2":
            game.shot_until(lambda s: px.hearts(s) in (1, 2), "a heart gone dark after a life was lost",
                            detail=lambda s: " (the last shot shows %s full)" % (px.hearts(s) if s else "no shot"))
        if line.startswith("Game over: "):
            score = int(line.split(": ")[1])
            break
    if not (served and rejected and score == 20):
        raise demo.Failure("the game ended with %d points, not the 20 of a serve and a rejection" % score)
    over = run.expect("game_over", masks=[BELT, LEVEL])
    if px.hearts(over) != 0:
        raise demo.Failure("with no life left the hearts show %s full, not none" % px.hearts(over))

    game.key("Return")
    game.wait_line("Menu: Play")
    run.expect("menu_es")
    for row in ("Options", "Help", "Quit"):
        focus(game, "Down", "Menu", row, MENU_ROWS)
    game.key("Return")
    code = game.wait_exit()
    if code != 0:
        raise demo.Failure("Quit ended the game with exit code %d" % code)


def fills_resized_window(game):
    for size, points in RESIZES:
        game.resize(*size)
        game.shot_until(lambda s: s.size == size and all(px.near(s.getpixel(p), HIGHLIGHT) for p in points),
                        "the game filling the window resized to %dx%d" % size)
    game.resize(*demo.SIZE)


def second_start(run):
    game = run.start(events=False)
    run.expect("menu_es")
    fills_resized_window(game)
    run.expect("menu_es")
    game.close_window()
    code = game.wait_exit()
    if code != 0:
        raise demo.Failure("closing the window ended the game with exit code %d" % code)
    printed = [line for line in game.log if PROGRESS.match(line)]
    if printed:
        raise demo.Failure("started without %s, the game printed its progress: %s" % (demo.EVENTS, printed))


def main(argv):
    run = Run(argv[1], demo.temp_dir(), argv[2:])
    recorder = demo.Recorder()
    try:
        os.makedirs(GOLDENS, exist_ok=True)
        first_game(run, recorder)
        second_start(run)
        for game in run.games:
            errors = demo.errors_in(game.log)
            if errors:
                raise demo.Failure("the game reported: " + "\n".join(errors))
        peak = recorder.peak()
        print("peak sample level: %d of %d" % (peak, FULL_SCALE))
        if peak >= FULL_SCALE:
            raise demo.Failure("the sound reached full scale (%d)" % peak)
    except demo.Failure as failure:
        print(failure)
        for game in run.games:
            game.drain()
            print("--- the game's output:\n" + "\n".join(game.log))
        return 1
    finally:
        recorder.stop()
        for game in run.games:
            game.stop()
        shutil.rmtree(run.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
