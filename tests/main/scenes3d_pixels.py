#!/usr/bin/python3
"""The small 3D test scenes of tests/main/scenes3d/ run by the real
quoven_x11 (bare) under the test's X display, once on the GLES3 driver and
once on `--video-driver GLES2`, each scene read back from the window:

  room       boxes for floor, walls and a crate under an OmniLight and a
             SpotLight;
  room_white the same room all white, under white lights (see PARITY);
  shadow     a box on a floor under a DirectionalLight casting shadows;
  omni_shadow a room lit by one OmniLight casting shadows in its default
             (cube) mode: a crate's and a pillar's shadows on the floor
             and the walls;
  fog        a row of boxes receding into an Environment's depth fog;
  particles  a CPUParticles emitter held still a frame after its
             pre-process (no randomness, fixed frame rate), so the frame
             is the same every run.

The project's particles_gpu scene (a GPU Particles node, held still a
frame after its first simulation step) runs on GLES3 only: the GLES2 driver simulates no GPU particles
by design, so that scene has a GLES3 golden and no parity check.

Each shot is compared with its driver's small golden image
(scenes3d_goldens/<scene>_<driver>.png) within the scene's tolerance, and
the two drivers' shots of a scene with each other within the parity
tolerance of PARITY below. QV_DEMO_GOLDENS=write writes the goldens anew
from this run instead of comparing them. Neither run may print an error
(a "GL ERROR:" among them) or a leak, and each ends with exit code 0 after
its last scene.

Every wait is on a line the program printed or on shots, bounded by the time it takes.

Run as: scenes3d_pixels.py QUOVEN_X11_BARE (the executable without the demo's
pack appended, so that --path runs the project folder)
"""

import os
import shutil
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_session as demo  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.join(HERE, "scenes3d")
GOLDENS = os.path.join(HERE, "scenes3d_goldens")
WRITE = os.environ.get("QV_DEMO_GOLDENS") == "write"
SIZE = (320, 180)  # the project's window
SCALE = 2  # goldens are the shot box-filtered to half its size
SCENES = ("room", "room_white", "shadow", "omni_shadow", "fog", "particles")
DRIVERS = {"gles3": [], "gles2": ["--video-driver", "GLES2"]}
# The scenes each driver runs: the shared ones, and GPU particles on GLES3.
DRIVER_SCENES = {"gles3": SCENES + ("particles_gpu",), "gles2": SCENES}

# Against its own golden a scene may differ by llvmpipe's rounding only:
# (channel tolerance, share of pixels allowed past it).
GOLDEN = {"room": (12, 0.002), "room_white": (12, 0.002), "shadow": (12, 0.002), "omni_shadow": (12, 0.002), "fog": (12, 0.002),
          "particles": (12, 0.002),
          "particles_gpu": (12, 0.002)}

# Between the drivers: (channel tolerance, share of pixels allowed past
# it). What differs, as seen on llvmpipe:
#   - lit colours: GLES3 lights on linear colours (light colours, material
#     colours and the ambient colour turned linear) and encodes the
#     sum as sRGB at the end; GLES2 lights on the colours as given and
#     writes the sum as it is. The light's share (attenuation, N.L, the
#     light models, the per-light added passes) is the same on both, but a
#     coloured light on a coloured surface adds less on GLES3, and the
#     encoding of a sum is less than the sum of its parts while it lifts
#     a dim light alone. Lit surfaces come out brighter on GLES2, by up to
#     about 92 levels on the room's right wall, where the OmniLight adds
#     most to the ambient light, and up to about 28 on the fog scene's
#     sunlit ground; dim ones a little brighter on GLES3 (up to about 16
#     levels). room_white shows it: white is the same linear or
#     encoded, so under white lights on white walls GLES3's shot, decoded
#     and its linear ambient share swapped for GLES2's (WHITE_AMBIENT), is
#     GLES2's within 6 levels (15 as shot);
#   - shadows: the box's shadow falls in the same place and as dark on
#     both, within 16 levels; in omni_shadow the crate's and the pillar's
#     shadows too, while the lamp's warm light on the pale floor and walls
#     carries the lit-colour difference, up to about 66 levels around its
#     bright spot;
#   - fog: both blend to the fog colour at the horizon, the nearer ground
#     carries the lit-colour difference;
#   - GLES2 has no glow, SSAO, screen-space reflections, depth of field or
#     auto exposure and no GPU particles; none of the shared scenes turns
#     them on, so they do not show here (the GPU particles scene is checked
#     on GLES3 only, see above);
#   - CPU particles are drawn alike, to a level.
PARITY = {
    "room": (96, 0.002),
    "room_white": (8, 0.002),
    "shadow": (24, 0.002),
    "omni_shadow": (72, 0.002),
    "fog": (32, 0.002),
    "particles": (4, 0.002),
}

# Without an environment the ambient light is the default clear colour,
# grey 0.3: on room_white's white walls GLES2 adds 0.3 and GLES3 its
# linear form.
WHITE_AMBIENT = 0.3


def linear(channel):
    c = channel / 255.0
    return c / 12.92 if c < 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def as_gles2_sum(image):
    """A GLES3 shot of room_white as GLES2 sums the same light: decoded,
    with GLES2's ambient share in place of GLES3's."""
    lift = WHITE_AMBIENT - linear(WHITE_AMBIENT * 255)
    return image.point(lambda c: int(round(min(max(linear(c) + lift, 0.0), 1.0) * 255)))


def small(image):
    return image.resize((SIZE[0] // SCALE, SIZE[1] // SCALE), Image.BOX)


def difference(a, b, tolerance):
    """The share of pixels of two small images further apart than the
    tolerance in some channel."""
    far = sum(1 for p, q in zip(a.getdata(), b.getdata()) if max(abs(p[i] - q[i]) for i in range(3)) > tolerance)
    return far / (a.size[0] * a.size[1])


def settled_shot(game):
    """Two shots in a row alike: the scene as it stays."""
    before = None
    for shot in game.shots():
        if before is not None and list(shot.getdata()) == list(before.getdata()):
            return shot
        before = shot
    raise demo.Failure("the scene never settled between two shots in %.0f s" % demo.SCREEN_SECONDS)


def run(exe, driver, work):
    """Each scene's shot on the driver, made small."""
    game = demo.Game(exe, ["--path", PROJECT, "--fixed-fps", "60", "--audio-driver", "Dummy", *DRIVERS[driver],
                      "--scenes=" + ",".join(DRIVER_SCENES[driver])],
                     data_home=os.path.join(work, "data"), title="^Quoven 3D Scenes$")
    shots = {}
    try:
        game.find_window()
        for scene in DRIVER_SCENES[driver]:
            game.wait_line("shown " + scene)
            shot = settled_shot(game)
            if shot.size != SIZE:
                raise demo.Failure("%s on %s: the window is %dx%d, not %dx%d" % (scene, driver, *shot.size, *SIZE))
            shots[scene] = small(shot)
            game.key("Return")
        game.wait_line("done")
        code = game.wait_exit()
        if code != 0:
            raise demo.Failure("%s: the program ended with exit code %d" % (driver, code))
        errors = demo.errors_in(game.log)
        if errors:
            raise demo.Failure("%s: the program reported:\n%s" % (driver, "\n".join(errors)))
    except demo.Failure as failure:
        game.drain()
        raise demo.Failure("%s\n--- the program's output on %s:\n%s" % (failure, driver, "\n".join(game.log)))
    finally:
        game.stop()
    return shots


def check_golden(scene, driver, shot):
    path = os.path.join(GOLDENS, "%s_%s.png" % (scene, driver))
    if WRITE:
        shot.save(path, optimize=True)
        return None
    if not os.path.exists(path):
        return "no golden %s (QV_DEMO_GOLDENS=write makes it)" % path
    tolerance, share = GOLDEN[scene]
    off = difference(shot, Image.open(path).convert("RGB"), tolerance)
    if off <= share:
        return None
    kept = os.path.join(os.environ.get("TMPDIR", "/tmp"), "scenes3d-%s-%s-shot.png" % (scene, driver))
    shot.save(kept)
    return "%s on %s: %.2f%% of the shot differs from its golden (kept as %s)" % (scene, driver, off * 100, kept)


def main(argv):
    work = demo.temp_dir()
    try:
        os.makedirs(GOLDENS, exist_ok=True)
        shots = {driver: run(argv[1], driver, work) for driver in DRIVERS}
    except demo.Failure as failure:
        print(failure)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    faults = [fault for driver in DRIVERS for scene in DRIVER_SCENES[driver]
              for fault in [check_golden(scene, driver, shots[driver][scene])] if fault]
    for scene in SCENES:
        tolerance, share = PARITY[scene]
        gles3 = as_gles2_sum(shots["gles3"][scene]) if scene == "room_white" else shots["gles3"][scene]
        off = difference(gles3, shots["gles2"][scene], tolerance)
        print("%s: %.2f%% of the pixels differ between the drivers" % (scene, off * 100))
        if off > share:
            faults.append("%s: %.2f%% of the pixels differ between GLES3 and GLES2 (at most %.2f%% allowed)"
                          % (scene, off * 100, share * 100))
    print("particles_gpu: GLES3 only (GLES2 has no GPU particles)")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
