#!/usr/bin/env python3
"""A game of the test's own, run by the real quoven_x11 under the test's X
display with its window manager: a window resize reaches the script as the
tree's "screen_resized" with the new size, keys and pointer moves sent by
xdotool reach its "_input", and Escape (the "ui_cancel" action the script
answers with quit) ends the program with exit code 0.

The game runs on a pseudo-terminal so that its standard output is line
buffered and each line can be awaited as it comes; every wait is bounded by
the time it takes and says what it waited for when it runs out."""

import os
import pty
import select
import subprocess
import sys
import time

exe = sys.argv[1]
project = os.path.join(os.path.dirname(os.path.abspath(__file__)), "input_probe")
log = []
master, slave = pty.openpty()
game = subprocess.Popen([exe, "--path", project, "--audio-driver", "Dummy"],
                        stdin=subprocess.DEVNULL, stdout=slave, stderr=slave)
os.close(slave)
pending = b""


def fail(message):
    print(message)
    print("".join(log))
    if game.poll() is None:
        game.kill()
        game.wait()
    sys.exit(1)


def read_output(seconds):
    """Waits up to seconds for the game's output and adds its whole lines to
    the log; False when nothing came, None at its end."""
    global pending
    ready, _, _ = select.select([master], [], [], max(0.0, seconds))
    if not ready:
        return False
    try:
        chunk = os.read(master, 4096)
    except OSError:
        return None
    if not chunk:
        return None
    pending += chunk.replace(b"\r\n", b"\n")
    while b"\n" in pending:
        line, pending = pending.split(b"\n", 1)
        log.append(line.decode("utf-8", "replace") + "\n")
    return True


def await_line(text, seconds=30.0):
    """Reads the game's output until a line equals text."""
    end = time.monotonic() + seconds
    while text + "\n" not in log:
        if time.monotonic() >= end or read_output(end - time.monotonic()) is None:
            fail("never printed in %.0f s: %s" % (seconds, text))


def xdotool(*args):
    return subprocess.run(["xdotool", *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=10, text=True)


await_line("ready")
# Looked for until it shows (xdotool's own --sync would wait past any
# limit), the game's output read between two looks.
WINDOW_SECONDS = 60.0
window = ""
end = time.monotonic() + WINDOW_SECONDS
while not window:
    found = xdotool("search", "--onlyvisible", "--name", "^Input Probe$")
    if found.returncode == 0 and found.stdout.strip():
        window = found.stdout.split()[0]
    elif time.monotonic() >= end or game.poll() is not None:
        fail("the game's window never appeared in %.0f s" % WINDOW_SECONDS)
    else:
        read_output(0.2)

xdotool("windowsize", "--sync", window, "400", "300")
await_line("resized (400, 300)")
xdotool("windowactivate", "--sync", window)
xdotool("key", "q")
await_line("heard InputEventKey")
xdotool("mousemove", "--window", window, "40", "30", "mousemove", "--window", window, "60", "50")
await_line("heard InputEventMouseMotion")

xdotool("key", "Escape")
try:
    status = game.wait(timeout=10)
except subprocess.TimeoutExpired:
    fail("Escape did not end the game")
try:
    while True:
        chunk = os.read(master, 4096)
        if not chunk:
            break
        log.append(chunk.decode("utf-8", "replace"))
except OSError:
    pass
if status != 0:
    fail("the game ended with exit code %d" % status)
if any("ERROR" in line or "leaked" in line for line in log):
    fail("the game reported an error")
