#!/usr/bin/env bash
# The embedded demo under the test's X display and sound server, played
# through the real quoven_x11 (Enter on the title screen starts the game):
#  - its logo fades in (the splash's animation player): drawn in full once
#    the fade is over, which the game reports in its log;
#  - its first frames show the main scene: the logo, allergy icons, life bar
#    and tray sprites at their places with their texels' colours, the belt's
#    slats drawn by its canvas-item shader (bands of exactly 20 pixels) and
#    at least two dishes on the belt;
#  - the shader's slats and the scripted dishes move from frame to frame;
#  - its music reaches the null sink;
#  - arrow keys sent with xdotool move the tray (its scripts read them);
#  - Escape asks, and OK goes back to the title screen, where Escape ends
#    the program with exit code 0, with no error (of a script or the engine) or leak
#    reported in its log.
# Every wait polls the window or the process a bounded number of times.
set -euo pipefail
exe=$1
here=$(dirname "$0")
source "$here/demo_common.sh"

start_demo
# Enter on the title screen's first row starts the game.
wait_for_menu
press Return

# The still parts of the scene, once the logo has faded in.
drawn=
for _ in $(seq 1 60); do
  shot || continue
  if pixels scene "$out/shot.png"; then drawn=1; break; fi
done
[ -n "$drawn" ] || fail "the main scene was never drawn as expected"
phase0=$(pixels belt "$out/shot.png")
dishes0=$(pixels dishes "$out/shot.png")

# The shader's slats scroll and the dishes ride along.
moved=
for _ in $(seq 1 100); do
  shot || continue
  phase=$(pixels belt "$out/shot.png")
  dishes=$(pixels dishes "$out/shot.png")
  if [ "$phase" != none ] && [ "$phase" != "$phase0" ] && [ -n "$dishes" ] && [ "$dishes" != "$dishes0" ]; then
    moved=1; break
  fi
done
[ -n "$moved" ] || fail "the belt's slats or the dishes never moved (slats at $phase0, dishes at $dishes0)"

# The music: the sink's monitor is read until a loud sample comes (the
# null sink never idles, so silence streams too and every read returns);
# a loaded machine may start the music late, so the bound is generous.
/usr/bin/python3 - <<'PY' || fail "the demo's music never reached the null sink"
import array, subprocess, sys, time
rec = subprocess.Popen(["parec", "--device=nullsink.monitor", "--format=s16le", "--rate=44100", "--channels=2", "--raw"],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
end = time.monotonic() + 60
heard = False
held = b""  # an odd byte left from the last read
try:
    while not heard and time.monotonic() < end:
        chunk = rec.stdout.read1(8192)
        if not chunk:
            break
        held += chunk
        whole = len(held) // 2 * 2
        heard = any(abs(v) > 1000 for v in array.array("h", held[:whole]))
        held = held[whole:]
finally:
    rec.kill()
    rec.wait()
sys.exit(0 if heard else 1)
PY

# Arrow keys move the tray: held down until its pixels have gone far enough.
tray_at() { shot && pixels tray "$out/shot.png"; }
read -r x0 y0 < <(tray_at) || fail "the tray was not found"
[ "$x0" != none ] || fail "the tray was not found"
hold() { # KEY AXIS(x|y) SIGN(+|-) FROM: polls until the tray moved 40 pixels
  local key=$1 axis=$2 sign=$3 from=$4 x y now
  xdotool keydown "$key"
  for _ in $(seq 1 30); do
    read -r x y < <(tray_at) || continue
    [ "$x" != none ] || continue
    if [ "$axis" = x ]; then now=$x; else now=$y; fi
    if [ $(( (now - from) * ${sign}1 )) -ge 40 ]; then
      xdotool keyup "$key"
      echo "$x $y"
      return 0
    fi
  done
  xdotool keyup "$key"
  return 1
}
read -r x1 y1 < <(hold Right x + "$x0") || fail "Right never moved the tray (it stayed near x=$x0)"
read -r x2 y2 < <(hold Left x - "$x1") || fail "Left never moved the tray back (it stayed near x=$x1)"
read -r x3 y3 < <(hold Down y + "$y2") || fail "Down never moved the tray (it stayed near y=$y2)"

# Escape asks; Enter on its OK goes back to the title screen, where Escape
# quits with exit code 0.
press Escape
for _ in $(seq 1 30); do shot && [ "$(pixels dialog "$out/shot.png")" = shown ] && break; done
press Return
wait_for_menu
quit_from_menu
check_log
grep -qx "Splash faded in" "$out/log" || fail "the logo's fade never reported its end"
exit 0
