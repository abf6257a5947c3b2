#!/usr/bin/python3
"""The shipped game's pack with one asset broken or missing, packed anew
with the pack tool and run by the bare executable for one frame: each gives
a clear error that names the file, and the program ends by itself, with no
crash and no sanitizer report.

Run as: demo_broken_packs.py QV_PACK QUOVEN_X11_BARE STAGED_PACK_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile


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
     "Parse Error: The file is no tokenised script, or a damaged one.", "res://scripts/settings.qvc"),
    ("a damaged Ogg Vorbis tune", lambda root: damage_ogg(os.path.join(root, "audio/title.oggstr")),
     'The Ogg Vorbis stream "res://audio/title.oggstr" has no data to play', "res://audio/title.oggstr"),
    ("a missing font", lambda root: os.remove(os.path.join(root, "fonts/DejaVuSans.ttf")),
     'Cannot open the font file "res://fonts/DejaVuSans.ttf".', "res://fonts/DejaVuSans.ttf"),
    ("a missing sound effect", lambda root: os.remove(os.path.join(root, "audio/click.sample")),
     "Can't preload resource at path: res://audio/click.sample", "res://audio/click.sample"),
]


def main(argv):
    pack_tool, exe, staged = argv[1], argv[2], argv[3]
    work = tempfile.mkdtemp(prefix="demo-broken-")
    failures = []
    try:
        for name, damage, report, path in CASES:
            root = os.path.join(work, "pack")
            shutil.rmtree(root, ignore_errors=True)
            shutil.copytree(staged, root)
            damage(root)
            pack = os.path.join(work, "game.pck")
            subprocess.run([pack_tool, pack, root], check=True, stdout=subprocess.DEVNULL)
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
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
