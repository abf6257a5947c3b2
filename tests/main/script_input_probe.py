#!/usr/bin/env python3
"""A game of the test's own, run by the real quoven_x11 under the test's X
display with its window manager: a window resize reaches the script as the
tree's "screen_resized" with the new size, keys and pointer moves sent by
xdotool reach its "_input", and Escape (the "ui_cancel" action the script
answers with quit) ends the program with exit code 0.

The game runs on a pseudo-terminal so that its standard output is line
buffered and each line can be awaited as it comes; every wait is bounded."""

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


def await_line(text, seconds=10.0):
    """Reads the game's output until a line equals text."""
    global pending
    if text + "\n" in log:
        return
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        ready, _, _ = select.select([master], [], [], max(0.0, end - time.monotonic()))
        if not ready:
            break
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        pending += chunk.replace(b"\r\n", b"\n")
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            log.append(line.decode("utf-8", "replace") + "\n")
            if log[-1] == text + "\n":
                return
    fail("never printed: " + text)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=10, text=True)


await_line("ready", 30.0)
window = ""
for _ in range(10):
    found = xdotool("search", "--sync", "--onlyvisible", "--name", "^Input Probe$")
    if found.returncode == 0 and found.stdout.strip():
        window = found.stdout.split()[0]
        break
if not window:
    fail("the game's window never appeared")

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
