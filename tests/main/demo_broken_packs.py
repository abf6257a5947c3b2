#!/usr/bin/python3
"""The shipped game's pack with one asset broken or missing, packed anew
with the pack tool and run by the bare executable for one frame: each gives
a clear error that names the file (for a missing font or a damaged tune,
the report of the code that cannot use it, which names its place), and the
program ends by itself, with no crash and no sanitizer report.

A pack with a file of one screen damaged is played up to that screen (Enter
skips the splash, Enter on the title screen plays): the game then shows that
it cannot go on, over the whole window, and the next key ends it with exit
code 1; the game's reason (shown on the screen and printed on stderr) names
the damaged file, not the screen, script or autoload that names it, whether
the file fails as the screen loads (a preloaded image) or only when first
drawn (a font, a shader).

Run as: demo_broken_packs.py QV_PACK QUOVEN_X11_BARE STAGED_PACK_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_session as demo  # noqa: E402
import demo_pixels as px  # noqa: E402


def damage_ogg(path):
    """Keeps the resource's header and the Ogg stream's first page; scrambles
    the rest of the stream."""
    data = bytearray(open(path, "rb").read())
    start = data.find(b"OggS")
    assert start > 0, path
    for i in range(start + 200, len(data) - 64):
        data[i] ^= 0x5A
    open(path, "wb").write(bytes(data))


def not_tokenised(path):
    open(path, "wb").write(b"QVSC\x0d\x00\x00\x00 not a tokenised script")


# (what is broken, the damage, the report that must name it)
CASES = [
    ("a bad tokenised script", lambda root: not_tokenised(os.path.join(root, "scripts/settings.qvc")),
     'Condition "len > total_len" is true. Returned: ERR_INVALID_DATA', "res://scripts/settings.qvc"),
    # The stream's and the font face's own reports of a file they cannot
    # use name no file; their places do.
    ("a damaged Ogg Vorbis tune", lambda root: damage_ogg(os.path.join(root, "audio/title.oggstr")),
     'instance_playback: Condition "data == __null" is true. Returned: ovs', "modules/stb_vorbis/audio_stream_ogg_vorbis.cpp"),
    ("a missing font", lambda root: os.remove(os.path.join(root, "fonts/DejaVuSans.ttf")),
     "_load: Method failed. Returning: ERR_CANT_OPEN", "scene/resources/dynamic_font_face.cpp"),
    ("a missing sound effect", lambda root: os.remove(os.path.join(root, "audio/click.sample")),
     "Can't preload resource at path: res://audio/click.sample", "res://audio/click.sample"),
]


def truncated(path):
    data = open(path, "rb").read()
    open(path, "wb").write(data[:len(data) // 3])


def cut_in_a_tag(path):
    """A text resource cut short inside a node's tag, past its first third."""
    data = open(path, "rb").read()
    cut = data.index(b"[node ", len(data) // 3) + 8
    open(path, "wb").write(data[:cut])


def garbage(path):
    open(path, "wb").write(bytes((i * 73 + 41) % 256 for i in range(600)))


def removed(*paths):
    return lambda root: [os.remove(os.path.join(root, path)) for path in paths]


def damaged(how, path):
    return lambda root: how(os.path.join(root, path))


SPLASH, TITLE, KITCHEN = 0, 1, 2  # the screen that cannot go on: how far the game is played
# (what is broken, the damage, the screen that shows it, the file the output must name)
SCENE_CASES = [
    ("the title screen's script", damaged(not_tokenised, "scripts/menu.qvc"), TITLE, "res://scripts/menu.qv"),
    ("the title screen", damaged(cut_in_a_tag, "menu.tscn"), TITLE, "res://menu.tscn"),
    ("a texture of the title screen", damaged(truncated, "art/dish_soup.stex"), TITLE, "res://art/dish_soup.stex"),
    # A font's file is opened only when its text is drawn, a shader compiled
    # only when what it covers is drawn.
    ("every font", removed("fonts/DejaVuSans.ttf", "fonts/LiberationSans-Bold.ttf", "fonts/FreeSerifBold.ttf"), SPLASH,
     "res://fonts/LiberationSans-Bold.ttf"),
    ("the title font", removed("fonts/FreeSerifBold.ttf"), TITLE, "res://fonts/FreeSerifBold.ttf"),
    ("the splash's shader", damaged(garbage, "shaders/splash.shader"), SPLASH, "res://shaders/splash.shader"),
    ("the belt's shader", damaged(garbage, "shaders/belt.shader"), KITCHEN, "res://shaders/belt.shader"),
    # An autoload that does not load is no node at all; Settings is the one
    # that ends the game otherwise.
    ("the Settings autoload", damaged(truncated, "scripts/settings.qvc"), SPLASH, "res://scripts/settings.qv"),
    ("a tune the Sound autoload preloads", damaged(garbage, "audio/title.oggstr"), SPLASH, "res://audio/title.oggstr"),
    # Cut inside the path of a tune it preloads: that path is no file to name.
    ("the Sound autoload", damaged(truncated, "scripts/sound.qvc"), SPLASH, "res://scripts/sound.qv"),
    # What the kitchen's script preloads, and what that preloads in turn.
    ("an image the kitchen preloads", removed("art/heart.stex"), KITCHEN, "res://art/heart.stex"),
    ("the dish the kitchen preloads", damaged(garbage, "dish.tscn"), KITCHEN, "res://dish.tscn"),
    ("an image the dish preloads", damaged(truncated, "art/dish_fish.stex"), KITCHEN, "res://art/dish_fish.stex"),
]
FAILED = (89, 15, 13)  # the background of the screen that says the game cannot go on
REASON_BOX = (40, 200, 920, 340)  # where its reason shows, in the middle


def packed(pack_tool, staged, work, damage):
    root = os.path.join(work, "pack")
    shutil.rmtree(root, ignore_errors=True)
    shutil.copytree(staged, root)
    damage(root)
    pack = os.path.join(work, "game.pck")
    subprocess.run([pack_tool, pack, root], check=True, stdout=subprocess.DEVNULL)
    return pack


def failure_shown(shot):
    """The screen that says the game cannot go on, its reason drawn (in a
    font that draws: some of the middle is not the background)."""
    if not (px.near(shot.getpixel((20, 20)), FAILED) and px.near(shot.getpixel((940, 520)), FAILED)):
        return False
    reason = shot.crop(REASON_BOX)
    return sum(1 for pixel in reason.getdata() if not px.near(pixel, FAILED, 40)) > 100


def scene_failure(exe, pack, work, screen, path):
    """What is wrong with the game's end when a screen cannot go on, or None."""
    game = demo.Game(exe, ["--main-pack", pack, "--audio-driver", "Dummy"], data_home=os.path.join(work, "data"))
    try:
        game.find_window()
        if screen >= TITLE:
            game.key("Return")
        if screen >= KITCHEN:
            game.wait_line("Menu: Play", seconds=demo.SCREEN_SECONDS)
            game.key("Return")
        game.shot_until(failure_shown, "the screen that says the game cannot go on, with its reason")
        game.key("Return")
        code = game.wait_exit()
        out = "\n".join(game.log)
        if code != 1:
            return "the key ended the game with exit code %d, not 1\n%s" % (code, out)
        reason = "The game cannot go on: %s could not be loaded" % path
        if reason not in out:
            return "the game's reason is not \"%s\"\n%s" % (reason, out)
        if "AddressSanitizer" in out or "runtime error" in out:
            return "a sanitizer reported a fault\n" + out
        return None
    except demo.Failure as failure:
        game.drain()
        return "%s\n%s" % (failure, "\n".join(game.log))
    finally:
        game.stop()


def main(argv):
    pack_tool, exe, staged = argv[1], argv[2], argv[3]
    work = tempfile.mkdtemp(prefix="demo-broken-")
    failures = []
    try:
        for name, damage, report, path in CASES:
            pack = packed(pack_tool, staged, work, damage)
            env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"))
            run = subprocess.run([exe, "--main-pack", pack, "--audio-driver", "Dummy", "--quit"], cwd=work, env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
            out = run.stdout.decode("utf-8", "replace")
            if run.returncode < 0 or run.returncode > 128:
                failures.append("%s: the program ended by signal or abort (%d)" % (name, run.returncode))
            if "AddressSanitizer" in out or "runtime error" in out:
                failures.append("%s: a sanitizer reported a fault" % name)
            if report not in out or path not in out:
                failures.append("%s: no report \"%s\" naming %s" % (name, report, path))
            if failures and failures[-1].startswith(name):
                failures.append(out)
        for name, damage, screen, path in SCENE_CASES:
            failure = scene_failure(exe, packed(pack_tool, staged, work, damage), work, screen, path)
            if failure:
                failures.append("%s: %s" % (name, failure))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
