#!/usr/bin/python3
"""The shipped game's title screen, languages and help, through the real
quoven_x11 and read back from its window:
  - Down and Up move the highlight over the four choices, wrapping round;
  - Help and credits opens its panel over the choices, its rich text
    drawn, in Spanish too once that is chosen; Escape closes it and gives
    the focus back to its row;
  - on the options screen Enter switches the language (English, Spanish,
    round again), which the settings file keeps at once; back on the title
    screen every text reads differently in Spanish;
  - the next start speaks Spanish from the first frame, and a settings file
    that cannot be read leaves the game in English;
  - a save that cannot be completed (every file limited to fewer bytes than
    the settings take, as on a full disk) says so and leaves the old
    settings file as it was, not cut short.
Escape on the title screen ends each run with exit code 0.

Run as: demo_menu_text.py QUOVEN_X11
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_pixels as px  # noqa: E402
import demo_session as demo  # noqa: E402

ROWS = ["Play", "Options", "Help", "Quit"]
TEXTS = {"title": (0, 28, 960, 96), "tagline": (0, 104, 960, 130), "play": (290, 170, 670, 218),
         "options": (290, 224, 670, 272), "help": (290, 278, 670, 326), "quit": (290, 332, 670, 380),
         "hint": (0, 466, 960, 492)}
PANEL_BORDER = (232, 170, 60)  # the theme's panel border, Color(0.91, 0.667, 0.235)
HELP_TEXT = (100, 90, 860, 400)  # the help's rich text
INK = (250, 236, 200)  # the theme's text colour


def see_row(game, row):
    return game.shot_until(lambda s: px.menu_row(s) == row, "the highlight on row %d" % row)


def move(game, key, row):
    game.key(key)
    game.wait_line("Menu: " + ROWS[row])
    see_row(game, row)


def open_help(game):
    """Enter on the help row: its panel over the choices with the text
    drawn; then Escape back to the row. The panel's shot."""
    game.key("Return")
    game.wait_line("Menu: help")

    def shown(s):
        if not px.near(s.getpixel((71, 270)), PANEL_BORDER) or px.menu_row(s) is not None:
            return False
        box = s.crop(HELP_TEXT)
        return sum(1 for p in box.getdata() if px.near(p, INK, 4)) > 2000
    panel = game.shot_until(shown, "the panel of Help and credits with its text over the choices")
    game.key("Escape")
    game.wait_line("Menu: Help")
    see_row(game, 2)
    return panel


def differing(a, b, texts):
    return [name for name, box in texts.items() if demo.region_change(a, b, box) >= 30]


def quit_from_menu(game, check_log=True):
    game.key("Escape")
    code = game.wait_exit()
    if code != 0:
        raise demo.Failure("Escape ended the game with exit code %d" % code)
    if check_log and demo.errors_in(game.log):
        raise demo.Failure("the game's log reports:\n" + "\n".join(demo.errors_in(game.log)))


class Runs:
    def __init__(self, exe, work):
        self.exe = exe
        self.data = os.path.join(work, "data")
        self.settings = os.path.join(self.data, "quoven", "app_userdata", demo.USER_DIR, "settings.cfg")
        self.games = []

    def start(self, file_size_limit=None):
        game = demo.Game(self.exe, [], data_home=self.data, file_size_limit=file_size_limit)
        self.games.append(game)
        game.find_window()
        game.wait_line("Menu: Play")
        return game

    def saved(self):
        return open(self.settings).read().split()


def title_screen(runs):
    game = runs.start()
    english = see_row(game, 0)
    for key, row in [("Down", 1), ("Down", 2), ("Down", 3), ("Down", 0), ("Up", 3), ("Up", 2)]:
        move(game, key, row)

    help_en = open_help(game)

    move(game, "Up", 1)
    game.key("Return")
    game.wait_line("Options: Language")
    for language in ["es", "en", "es"]:
        game.key("Return")
        game.wait_line("Language: " + language)
        if runs.saved() != ["[options]", 'language="%s"' % language]:
            raise demo.Failure("the settings file does not hold only %s: %s" % (language, runs.saved()))
    game.key("Escape")
    game.wait_line("Menu: Play")
    spanish = see_row(game, 0)
    same = [name for name in TEXTS if name not in differing(english, spanish, TEXTS)]
    if same:
        raise demo.Failure("these texts of the title screen read the same in Spanish: %s" % ", ".join(same))
    move(game, "Down", 1)
    move(game, "Down", 2)
    help_es = open_help(game)
    if demo.region_change(help_en, help_es, HELP_TEXT) < 1000:
        raise demo.Failure("the help reads the same in Spanish")
    quit_from_menu(game)
    return english, spanish


def later_starts(runs, english, spanish):
    game = runs.start()
    changed = differing(spanish, see_row(game, 0), TEXTS)
    if changed:
        raise demo.Failure("the next start does not speak Spanish: %s differ" % ", ".join(changed))
    quit_from_menu(game)

    with open(runs.settings, "wb") as f:
        f.write(b'[options\nlanguage=="es\n\x01\xff')
    game = runs.start()
    changed = differing(english, see_row(game, 0), TEXTS)
    if changed:
        raise demo.Failure("an unreadable settings file did not leave the game in English: %s differ" % ", ".join(changed))
    quit_from_menu(game, check_log=False)


def failed_save(runs):
    old = b'[options]\n\nlanguage="es"\n'
    with open(runs.settings, "wb") as f:
        f.write(old)
    game = runs.start(file_size_limit=len(old) // 2)
    move(game, "Down", 1)
    game.key("Return")
    game.wait_line("Options: Language")
    game.key("Return")
    game.wait_line("The settings could not be saved to user://settings.cfg.")
    game.wait_line("Language: en")
    with open(runs.settings, "rb") as f:
        kept = f.read()
    if kept != old:
        raise demo.Failure("a save that could not be completed left the settings file as %r" % kept)
    game.key("Escape")
    game.wait_line("Menu: Play")
    quit_from_menu(game, check_log=False)


def main(argv):
    work = demo.temp_dir()
    runs = Runs(argv[1], work)
    try:
        english, spanish = title_screen(runs)
        later_starts(runs, english, spanish)
        failed_save(runs)
    except demo.Failure as failure:
        print(failure)
        for game in runs.games:
            game.drain()
            print("--- the game's output:\n" + "\n".join(game.log))
        return 1
    finally:
        for game in runs.games:
            game.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
