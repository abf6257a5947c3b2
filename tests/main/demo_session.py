"""Shared by the demo's Python tests: the real quoven_x11 run under the
test's X display and sound server, its output read line by line as it
comes (on a pseudo-terminal, so that it is line buffered), keys sent with
xdotool, window shots compared with small golden images, and the sound
reaching the null sink recorded. Every wait is bounded by the time it has
taken, never by a count of tries, and says what it waited for when it runs
out; none sleeps for a fixed time to let the game get somewhere.
"""

import array
import ctypes
import ctypes.util
import io
import math
import os
import pty
import re
import resource
import select
import signal
import subprocess
import tempfile
import threading
import time

from PIL import Image

SIZE = (960, 540)  # the demo's window
EVENTS = "--print-events"  # the game's switch for its progress lines
USER_DIR = "Safe Plates"  # the game's folder under app_userdata


# How long a wait for something the game's window shows may take before it
# has failed. The game's screens come after seconds of its own time (the
# splash holds 3.1 s, each frame's step capped), which a low frame rate (a
# sanitized build on llvmpipe, a busy machine) stretches many times over,
# while every shot takes its time too: a count of shots can run out before
# the splash does.
SCREEN_SECONDS = 120.0


class Failure(Exception):
    pass


class Game:
    """One run of the executable. The log holds every line it printed."""

    def __init__(self, exe, args=(), data_home=None, title="^Safe Plates$", events=True, file_size_limit=None,
                 console=False):
        """events: the game prints what happens (EVENTS), which the waits
        read; a shipped game started without it prints none of that.
        file_size_limit: no file the game writes grows past this many bytes
        (a write beyond fails, as on a full disk).
        console: its standard input is the terminal too, for the console
        debugger's commands (send)."""
        self.log = []
        self._pending = b""
        park_pointer()
        env = dict(os.environ)
        if data_home:
            env["XDG_DATA_HOME"] = data_home
        master, slave = pty.openpty()
        self._master = master
        args = [*([EVENTS] if events else []), *args]
        self.process = subprocess.Popen([exe, *args], stdin=slave if console else subprocess.DEVNULL, stdout=slave,
                                        stderr=slave, env=env,
                                        preexec_fn=(lambda: limit_file_size(file_size_limit)) if file_size_limit is not None else None)
        os.close(slave)
        self.window = None
        self._title = title
        self._seen = 0  # lines of the log already handed out by next_line

    # -- output --------------------------------------------------------

    def _read(self, seconds):
        ready, _, _ = select.select([self._master], [], [], max(0.0, seconds))
        if not ready:
            return False
        try:
            chunk = os.read(self._master, 65536)
        except OSError:
            chunk = b""
        if not chunk:
            return None
        self._pending += chunk.replace(b"\r\n", b"\n")
        while b"\n" in self._pending:
            line, self._pending = self._pending.split(b"\n", 1)
            self.log.append(line.decode("utf-8", "replace"))
        return True

    def next_line(self, seconds=30.0):
        """The next line not handed out yet, or None when none comes."""
        end = time.monotonic() + seconds
        while self._seen >= len(self.log):
            if self._read(end - time.monotonic()) is not True and time.monotonic() >= end:
                return None
            if self.process.poll() is not None and self._read(0) is None and self._seen >= len(self.log):
                return None
        self._seen += 1
        return self.log[self._seen - 1]

    def caught_up(self):
        """Whether every line the game printed so far was handed out: on a
        loaded machine the test reads them late, and a key meant for what a
        line told of then reaches whatever is there by now."""
        self.drain()
        return self._seen >= len(self.log)

    def wait_line(self, pattern, seconds=30.0):
        """Reads on until a line matches the regular expression; its match."""
        regex = re.compile(pattern)
        end = time.monotonic() + seconds
        while True:
            line = self.next_line(end - time.monotonic())
            if line is None:
                raise Failure("the game never printed a line matching %r" % pattern)
            found = regex.fullmatch(line)
            if found:
                return found

    def wait_prompt(self, prompt="debug> ", seconds=30.0):
        """Reads on until the game waits at a prompt (a line not ended yet)."""
        end = time.monotonic() + seconds
        while not self._pending.endswith(prompt.encode()):
            got = self._read(end - time.monotonic())
            if got is None or (got is False and time.monotonic() >= end):
                raise Failure("the game never asked %r" % prompt)
        self._pending = b""

    def send(self, text):
        """Types text at the game's terminal (console=True)."""
        os.write(self._master, text.encode())

    def drain(self):
        while self._read(0.05):
            pass

    # -- window and input ----------------------------------------------

    def find_window(self, seconds=60.0):
        """Waits for the game's window to show, then activates it; the
        game's output is read meanwhile. Bounded by seconds (a start-up on
        two loaded cores is slow), not by one xdotool call's limit, and a
        game that ends first is said to have ended."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.process.poll() is not None:
                raise Failure("the game ended (exit code %d) before its window appeared" % self.process.returncode)
            found = xdotool("search", "--onlyvisible", "--name", self._title)
            if found.returncode == 0 and found.stdout.split():
                self.window = found.stdout.split()[0]
                xdotool("windowactivate", "--sync", self.window, seconds=max(20.0, end - time.monotonic()))
                return self.window
            self._read(0.2)
        raise Failure("the game's window never appeared")

    def key(self, name):
        xdotool("key", "--clearmodifiers", name)

    def resize(self, width, height):
        xdotool("windowsize", "--sync", self.window, str(width), str(height))

    def shot(self):
        """The window's pixels, or None when the grab failed (a window that
        just went away)."""
        grab = subprocess.run(["import", "-window", self.window, "png:-"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=20)
        if grab.returncode != 0 or not grab.stdout:
            return None
        return Image.open(io.BytesIO(grab.stdout)).convert("RGB")

    def shots(self, seconds=SCREEN_SECONDS):
        """The window's shots one after another until seconds have passed
        (a grab that failed, of a window that just went away, is tried
        again after a moment spent reading the game's output). What the
        game printed meanwhile is read as it comes, so that a long wait
        never leaves it blocked on a full terminal."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            shot = self.shot()
            self._read(0)
            if shot is not None:
                yield shot
            else:
                self._read(min(0.1, max(0.0, end - time.monotonic())))

    def shot_until(self, test, what, seconds=SCREEN_SECONDS, detail=None):
        """The first shot for which test(shot) is true. Failure when none
        came within seconds: what the test waited for (what: "the title
        screen", as in "... was never seen"), how long, and detail(), when
        given, of the last shot (None when no grab succeeded)."""
        last = None
        for shot in self.shots(seconds):
            if test(shot):
                return shot
            last = shot
        raise Failure("%s was never seen in %.0f s%s" % (what, seconds, detail(last) if detail else ""))

    def close_window(self):
        """Asks the window to close, as a window manager's close button does."""
        send_delete_window(int(self.window))

    def wait_exit(self, seconds=30.0):
        end = time.monotonic() + seconds
        while self.process.poll() is None and time.monotonic() < end:
            self._read(0.1)
        if self.process.poll() is None:
            raise Failure("the game did not end")
        self.drain()
        return self.process.returncode

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self._master)


def limit_file_size(size):
    """In the child before it runs the game: writes past size bytes fail
    with an error instead of ending the process (SIGXFSZ ignored)."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))


def xdotool(*args, seconds=20):
    return subprocess.run(["xdotool", *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=seconds, text=True)


def park_pointer():
    """Puts the pointer in the screen's corner, off the game's window, so no
    button opens hovered. It steps beside the corner first: a move onto the
    spot the pointer already holds sends no motion at all. (No --sync:
    it waits for a motion that may never come; xdotool's closing round
    trip has the server done with the move before the game starts.)"""
    xdotool("mousemove", "1", "1", "mousemove", "0", "0")


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def send_delete_window(window):
    """WM_DELETE_WINDOW sent to the window, through Xlib."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise Failure("cannot open the X display")
    event = _Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


# -- golden images ---------------------------------------------------------

GOLDEN_SCALE = 4  # goldens are the window box-filtered to a quarter of its size
GOLDEN_TOLERANCE = 24  # a pixel differs when a channel is further off than this
GOLDEN_SHARE = 0.001  # a shot matches when at most this share of pixels differs


def small(image):
    return image.resize((SIZE[0] // GOLDEN_SCALE, SIZE[1] // GOLDEN_SCALE), Image.BOX)


def write_golden(image, path, masks=()):
    """The shot made small, with the masked rectangles (window coordinates:
    parts that move by themselves) transparent: they are not compared."""
    golden = small(image).convert("RGBA")
    pixels = golden.load()
    for x0, y0, x1, y1 in masks:
        for y in range(y0 // GOLDEN_SCALE, (y1 + GOLDEN_SCALE - 1) // GOLDEN_SCALE):
            for x in range(x0 // GOLDEN_SCALE, (x1 + GOLDEN_SCALE - 1) // GOLDEN_SCALE):
                pixels[x, y] = (0, 0, 0, 0)
    golden.save(path, optimize=True)


def golden_difference(image, path):
    """The share of compared pixels that differ from the golden, or 1.0
    when the shot is not the window's size."""
    if image.size != SIZE:
        return 1.0
    shot = small(image).load()
    golden = Image.open(path).convert("RGBA")
    want = golden.load()
    compared = differing = 0
    for y in range(golden.size[1]):
        for x in range(golden.size[0]):
            r, g, b, a = want[x, y]
            if a == 0:
                continue
            compared += 1
            p = shot[x, y]
            if max(abs(p[0] - r), abs(p[1] - g), abs(p[2] - b)) > GOLDEN_TOLERANCE:
                differing += 1
    return differing / compared if compared else 1.0


def region_change(before, after, box, tolerance=60):
    """Pixels of the window rectangle box that differ between two shots."""
    a = before.crop(box).load()
    b = after.crop(box).load()
    w, h = box[2] - box[0], box[3] - box[1]
    return sum(1 for y in range(h) for x in range(w)
               if max(abs(a[x, y][i] - b[x, y][i]) for i in range(3)) > tolerance)


# -- sound -------------------------------------------------------------------

RATE = 44100


class Recorder:
    """What reaches the null sink, as (arrival time, samples) blocks: mono,
    or left and right interleaved with channels=2."""

    def __init__(self, channels=1):
        self.blocks = []
        self._process = subprocess.Popen(
            ["parec", "--device=nullsink.monitor", "--format=s16le", "--rate=%d" % RATE, "--channels=%d" % channels,
             "--raw", "--latency-msec=20"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        held = b""
        while True:
            chunk = self._process.stdout.read1(8192)
            if not chunk:
                return
            held += chunk
            whole = len(held) // 2 * 2
            self.blocks.append((time.monotonic(), array.array("h", held[:whole])))
            held = held[whole:]

    def wait_until(self, moment, seconds=30.0):
        """Waits until what was recorded reaches the moment (time.monotonic),
        for at most seconds."""
        end = time.monotonic() + seconds
        while not (self.blocks and self.blocks[-1][0] >= moment):
            if time.monotonic() >= end:
                raise Failure("the recording of the null sink did not reach the moment asked for in %.0f s" % seconds)
            self._thread.join(0.05)

    def samples(self, start, end):
        out = array.array("h")
        for at, block in list(self.blocks):
            if start <= at <= end:
                out.extend(block)
        return out

    def peak(self):
        """The largest magnitude of any sample recorded so far."""
        blocks = [block for _, block in list(self.blocks) if block]
        return max((max(max(block), -min(block)) for block in blocks), default=0)

    def stop(self):
        self._process.kill()
        self._process.wait()


def tone_amplitude(samples, frequency, window=2048):
    """The largest amplitude of a pure tone at frequency over the windows of
    the samples (Goertzel's filter)."""
    best = 0.0
    k = 2 * math.cos(2 * math.pi * frequency / RATE)
    for start in range(0, len(samples) - window + 1, window // 2):
        s1 = s2 = 0.0
        for x in samples[start:start + window]:
            s1, s2 = x + k * s1 - s2, s1
        best = max(best, math.sqrt(max(s1 * s1 + s2 * s2 - k * s1 * s2, 0.0)) * 2 / window)
    return best


def temp_dir():
    return tempfile.mkdtemp(prefix="demo-")


ERROR_REPORTS = ("ERROR", "SCRIPT ERROR", "leaked at exit", "Leaked instance", "still in use at exit", "Orphan StringName")


def errors_in(log):
    """The lines that report an engine or script error or a leak."""
    return [line for line in log if any(report in line for report in ERROR_REPORTS)]
