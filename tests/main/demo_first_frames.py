#!/usr/bin/python3
"""The shipped game under the test's X display and sound server, through
the real quoven_x11, read back from its window.

Its splash at four window sizes (the project's, a larger one of the same
shape, fullscreen on the test's screen, and a 4:3 one): the boot splash, the
splash screen's first frame and the splash screen once its sweep is over
each show the whole logo at one place and size (where the boot splash puts
it), over the project's boot background. The game is held by the console
debugger at the first two frames' scripts, so the shots see exactly those
frames.

Its kitchen (Enter on the title screen starts it):
  - its still parts at their places with their texels' colours (floor
    tiles, rails, the hatch, the tray, the three full hearts), the
    belt's slats drawn by its canvas-item shader (bands of exactly 20
    pixels) and dishes on the belt;
  - the slats and the dishes ride along from frame to frame;
  - its music reaches the null sink, and so does the belt's rumble (its
    95 Hz hum, which no tune plays), from the belt's place left of the
    screen's middle: louder on the left;
  - the arrow keys move the tray (KinematicBody2D) both ways;
  - a right choice (an unsafe dish thrown away) pops the score's ink gold;
    a wrong one (a safe dish thrown away) pushes the world down, which then
    eases back, while the heads-up display above it stays put, and one
    heart goes dark for the life it cost;
  - Escape pauses the kitchen to ask, in the game's own panel (the dishes
    stand still and the belt falls silent under the question), OK goes back to the title screen, where Escape ends the
    program with exit code 0, with no error or leak in its log.
Every wait polls the window or the game's output until it holds or its time
is up.

Run as: demo_first_frames.py QUOVEN_X11
"""

import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_pixels as px  # noqa: E402
import demo_session as demo  # noqa: E402


JOLT_EASE = 0.4  # seconds the game's world takes to ease back from a jolt
# Seconds from a jolt before the world can be drawn back in its place: the
# game holds it pushed for 0.3 s, then eases it back, and the last pixel of
# the way comes only in the ease's last fifth.
JOLT_BACK = 0.6
# Seconds the dishes are watched standing still under the question.
STILL = 1.0
# Seconds for the frame the console debugger holds the game at to be drawn
# whole (the render thread may still be drawing it when the stop is told).
HELD_FRAME = 30.0


def eased_back(game, jolted_after):
    """Fails unless the pushed world comes back by easing: a shot caught part of
    the way, or a return to its place no sooner than the hold and the ease
    take after the jolt (when it is the test's own, after jolted_after), or
    than the ease could hide in after the last shot of the pushed world
    (when shots come faster than the game's frames). A snap back shows
    sooner than both. On a loaded machine either may be too strict alone:
    one frame may span the whole ease, and a dish reaching the hatch may
    have jolted the world before the test's key."""
    pushed_at = time.monotonic()
    for shot in game.shots():
        taken = time.monotonic()
        offset = px.world_offset(shot)
        if offset in range(1, 12):
            return
        if offset == 12:
            pushed_at = taken
        elif offset == 0:
            if taken - jolted_after >= JOLT_BACK or taken - pushed_at >= JOLT_EASE:
                return
            raise demo.Failure("the world snapped back from its jolt, without easing")
    raise demo.Failure("the world was never seen back from its jolt in %.0f s" % demo.SCREEN_SECONDS)


def hold(game, key, axis, sign, start):
    """Holds the key down until the tray has gone 40 pixels along the axis."""
    def far_enough(shot):
        at = px.tray_centre(shot)
        return at is not None and (at[axis] - start[axis]) * sign >= 40

    demo.xdotool("keydown", key)
    try:
        moved = game.shot_until(far_enough, "the tray 40 pixels on from %s under %s" % (start, key))
    finally:
        demo.xdotool("keyup", key)
    return px.tray_centre(moved)


HUM_HZ = 95


def hum(recorder, start, seconds=2.0):
    """The belt's hum on the left and on the right, over some seconds of
    recording from start."""
    recorder.wait_until(start + seconds)
    both = recorder.samples(start, start + seconds)
    return demo.tone_amplitude(both[0::2], HUM_HZ, 8192), demo.tone_amplitude(both[1::2], HUM_HZ, 8192)


def kitchen(game, recorder):
    game.wait_line("Menu: Play")
    quiet = max(hum(recorder, time.monotonic()))
    game.key("Return")
    game.wait_line("Diner: no .*")
    entered = time.monotonic()
    shot = game.shot_until(px.scene_ok, "the kitchen drawn as expected", detail=lambda s: "\n" + px.why(s) if s else "")
    phase, dishes = px.belt_phase(shot), px.plates(shot)
    game.shot_until(lambda s: px.belt_phase(s) not in (None, phase) and px.plates(s) not in ([], dishes),
                    "the slats and the dishes moving on (slats at %s, dishes at %s)" % (phase, dishes))

    recorder.wait_until(entered + 1.0)
    music = recorder.samples(entered, time.monotonic())
    if not music or max(abs(v) for v in music) < 1000:
        raise demo.Failure("the kitchen's music never reached the null sink")
    left, right = hum(recorder, entered + 0.5)
    if min(left, right) < 3 * quiet or left < 1.1 * right:
        raise demo.Failure("the belt's rumble was not heard from its place (left %.0f, right %.0f, %.0f on the title screen)" % (left, right, quiet))

    start = px.tray_centre(game.shot())
    if start is None:
        raise demo.Failure("the tray was not found")
    right = hold(game, "Right", 0, 1, start)
    hold(game, "Left", 0, -1, right)


def choices(game):
    """An unsafe dish thrown away pops the score; then a safe one thrown
    away jolts the world."""
    popped = jolted = False
    while not (popped and jolted):
        line = game.next_line(60)
        if line is None:
            raise demo.Failure("no dish came over the tray")
        found = re.fullmatch(r"Tray: .* (safe|unsafe)", line)
        if not found or not game.caught_up():
            continue  # not a dish, or one that has moved on since
        safe = found.group(1) == "safe"
        if not popped and not safe:
            game.key("Down")
            game.wait_line("Score: 10")
            game.shot_until(lambda s: px.score_ink(s) == "gold", "the score's pop")
            popped = True
        elif popped and safe:
            pressed = time.monotonic()
            game.key("Down")
            # On a loaded machine a dish may reach the hatch before the
            # first key, so the life this choice costs is not always the first.
            lives = int(game.wait_line(r"Life: ([0-2])").group(1))
            # Pushed all the way or on its way back: a slow machine's shots
            # may miss the short hold.
            pushed = game.shot_until(lambda s: px.world_offset(s) in range(1, 13), "the world pushed down by a wrong choice")
            if px.hearts(pushed) is None or px.score_ink(pushed) == "none":
                raise demo.Failure("the hearts or the score moved with the world")
            # The heart went dark in the frame that pushed the world (a dish
            # reaching the hatch meanwhile may have cost another).
            if px.hearts(pushed) not in range(lives + 1):
                raise demo.Failure("the hearts show %s full with %d lives left" % (px.hearts(pushed), lives))
            if px.world_offset(pushed) == 12:
                eased_back(game, pressed)
            jolted = True


def leave(game, recorder):
    left, right = hum(recorder, time.monotonic() - 2.0)
    game.key("Escape")
    asked = game.shot_until(px.dialog_shown, "the question Escape in the kitchen asks before leaving")
    # The first shots may show the frame before the pause took hold; after
    # that, every shot of a while (and the one after it) shows the dishes
    # where they stand.
    stood = game.shot_until(lambda s: px.plates(s) == px.plates(asked), "the dishes standing still under the question")
    watched = [*game.shots(STILL), game.shot()]
    if any(s is not None and px.plates(s) != px.plates(stood) for s in watched):
        raise demo.Failure("the dishes went on riding while the question was up")
    paused = max(hum(recorder, time.monotonic()))
    if paused > max(left, right) / 2:
        raise demo.Failure("the belt's rumble went on under the question (%.0f, %.0f before)" % (paused, max(left, right)))
    game.key("Return")
    game.wait_line("Menu: Play")
    game.shot_until(lambda s: px.menu_row(s) == 0, "the title screen with its first row highlighted")
    game.key("Escape")
    code = game.wait_exit()
    if code != 0:
        raise demo.Failure("the demo ended with exit code %d after Escape" % code)
    errors = demo.errors_in(game.log)
    if errors:
        raise demo.Failure("the demo's log reports:\n" + "\n".join(errors))


SPLASH_SIZES = [  # (the arguments, the window they give, or None for the test screen's size)
    ([], demo.SIZE),
    (["--resolution", "1200x675"], (1200, 675)),
    (["--fullscreen"], None),
    (["--resolution", "800x600"], (800, 600)),
]
SPLASH_STEP = "res://scripts/splash.qv:36"  # the elif of the splash screen's _process: a stop each frame until it leaves


def screen_size():
    found = demo.xdotool("getdisplaygeometry")
    width, height = found.stdout.split()
    return int(width), int(height)


def splash(exe, work, args, window):
    """What is wrong with the splash in the window those arguments give."""
    game = demo.Game(exe, ["-d", "-b", SPLASH_STEP, *args], data_home=os.path.join(work, "data"), console=True)

    def look(name):
        # The render thread may still be drawing what was asked: shots until
        # one is right or the frame has had its time, then the last one's faults.
        shot = None
        for shot in game.shots(HELD_FRAME):
            if not px.splash_faults(shot, window):
                return []
        faults = px.splash_faults(shot, window) if shot else ["no shot in %.0f s" % HELD_FRAME]
        return ["%s: %s" % (name, fault) for fault in faults]

    try:
        game.wait_prompt()  # the first frame's script: nothing but the boot splash was drawn
        game.find_window()
        faults = look("the boot splash")
        # The third frame's script: the frame loop has waited for the first
        # frame's drawing (and the second may be drawn).
        for _ in range(2):
            game.send("c\n")
            game.wait_prompt()
        faults += look("the splash screen's first frames")
        game.send("delete\n")
        game.wait_prompt()
        game.send("c\n")
        game.wait_line("Splash shown")
        return faults + look("the splash screen after its sweep")
    except demo.Failure as failure:
        game.drain()
        return ["%s\n%s" % (failure, "\n".join(game.log))]
    finally:
        game.stop()


def main(argv):
    work = demo.temp_dir()
    faults = []
    for args, window in SPLASH_SIZES:
        faults += ["%s: %s" % (" ".join(args) or "the project's size", fault)
                   for fault in splash(argv[1], work, args, window or screen_size())]
    if faults:
        print("\n".join(faults))
        shutil.rmtree(work, ignore_errors=True)
        return 1
    recorder = demo.Recorder(channels=2)
    game = demo.Game(argv[1], ["--seed=3"], data_home=os.path.join(work, "data"))
    try:
        game.find_window()
        kitchen(game, recorder)
        choices(game)
        leave(game, recorder)
    except demo.Failure as failure:
        game.drain()
        print(failure)
        print("--- the game's output:\n" + "\n".join(game.log))
        return 1
    finally:
        recorder.stop()
        game.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
