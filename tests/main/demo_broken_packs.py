#!/usr/bin/python3
"""The shipped game's pack with one asset broken or missing, packed anew
with the pack tool and run by the bare executable for one frame: each gives
a clear error that names the file (for a missing font or a damaged tune,
the report of the code that cannot use it, which names its place), and the
program ends by itself, with no crash and no sanitizer report.

A pack whose title screen cannot be loaded is played past its splash (Enter
skips it): the game then shows that it cannot go on, over the whole window,
and the next key ends it with a non-zero exit code; the game's reason (shown
on the screen and printed on stderr) names the damaged file, not the screen
that names it.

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


# The title screen's scene, its script and one of its textures: (what is
# broken, the damage, the file the output must name).
SCENE_CASES = [
    ("the title screen's script", lambda root: not_tokenised(os.path.join(root, "scripts/menu.qvc")), "res://scripts/menu.qv"),
    ("the title screen", lambda root: cut_in_a_tag(os.path.join(root, "menu.tscn")), "res://menu.tscn"),
    ("a texture of the title screen", lambda root: truncated(os.path.join(root, "art/dish_soup.stex")), "res://art/dish_soup.stex"),
]
FAILED = (89, 15, 13)  # the background of the screen that says the game cannot go on


def packed(pack_tool, staged, work, damage):
    root = os.path.join(work, "pack")
    shutil.rmtree(root, ignore_errors=True)
    shutil.copytree(staged, root)
    damage(root)
    pack = os.path.join(work, "game.pck")
    subprocess.run([pack_tool, pack, root], check=True, stdout=subprocess.DEVNULL)
    return pack


def scene_failure(exe, pack, work, path):
    """What is wrong with the game's end when a screen cannot be loaded, or None."""
    game = demo.Game(exe, ["--main-pack", pack, "--audio-driver", "Dummy"], data_home=os.path.join(work, "data"), events=False)
    try:
        game.find_window()
        game.key("Return")
        game.shot_until(lambda s: px.near(s.getpixel((20, 20)), FAILED) and px.near(s.getpixel((940, 520)), FAILED),
                        "the screen that says the game cannot go on")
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
        for name, damage, path in SCENE_CASES:
            failure = scene_failure(exe, packed(pack_tool, staged, work, damage), work, path)
            if failure:
                failures.append("%s: %s" % (name, failure))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
