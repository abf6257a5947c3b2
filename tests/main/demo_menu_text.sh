#!/usr/bin/env bash
# The embedded demo's title screen, languages and heads-up display, played
# through the real quoven_x11 and read back from the window, its texts read
# glyph by glyph against the font the art tool draws:
#  - the title screen shows its three choices in English; Down and Up move
#    the highlight (wrapping round), the language row's list switches to
#    Spanish at once and saves it in the user data folder;
#  - the game then shows its score in Spanish, and the score's text changes
#    once a dish is served;
#  - a served dish pushes the world down (which then eases back) and pops
#    the score's ink; the life bar, the heart and
#    the score stay where they are (they are drawn on a layer above it);
#  - the next start speaks Spanish from the first frame; a settings file
#    that cannot be read leaves the game in English.
set -euo pipefail
exe=$1
here=$(dirname "$0")
source "$here/demo_common.sh"
settings="$XDG_DATA_HOME/quoven/app_userdata/Quoven Demo/settings.cfg"

# Reads the menu's row (0-2) as text.
row_text() { pixels text "$out/shot.png" 330 $((260 + $1 * 54)) 18; }
expect_menu() { # ROW0 ROW1 ROW2
  local ok=
  for _ in $(seq 1 60); do
    shot || continue
    if [ "$(row_text 0)" = "$1" ] && [ "$(row_text 1)" = "$2" ] && [ "$(row_text 2)" = "$3" ]; then ok=1; break; fi
  done
  [ -n "$ok" ] || fail "the title screen reads \"$(row_text 0)\", \"$(row_text 1)\", \"$(row_text 2)\" instead of \"$1\", \"$2\", \"$3\""
}
score_text() { pixels text "$out/shot.png" 732 130 11; }

start_demo
wait_for_menu
expect_menu "Play" "Language: English" "Quit"
for step in "Down 1" "Down 2" "Down 0" "Up 2" "Up 1"; do
  set -- $step
  press "$1"
  got=$(wait_for "$2" menu) || fail "after $1 the highlight is on row $got, not $2"
done

# Enter on the language row opens its list; the second row of the list is
# Spanish: chosen, it speaks at once and is saved.
press Return
press Down
press Down
press Return
expect_menu "Jugar" "Idioma: Español" "Salir"
[ -f "$settings" ] || fail "the language was not saved to $settings"
grep -q 'language="es"' "$settings" || fail "the settings file does not hold Spanish: $(cat "$settings")"

# The game in Spanish: its score, then the score after a dish is served.
press Up
wait_for 0 menu >/dev/null || fail "Up never went back to the first row"
press Return
first=
for _ in $(seq 1 60); do
  shot || continue
  first=$(score_text)
  case "$first" in "Puntos: "[0-9]*) break ;; esac
done
case "$first" in "Puntos: "[0-9]*) ;; *) fail "the score reads \"$first\", not \"Puntos: N\"" ;; esac
changed=
for _ in $(seq 1 100); do
  shot || continue
  now=$(score_text)
  case "$now" in "Puntos: "[0-9]*) ;; *) fail "the score reads \"$now\", not \"Puntos: N\"" ;; esac
  if [ "${now#Puntos: }" -gt "${first#Puntos: }" ]; then changed=1; break; fi
done
[ -n "$changed" ] || fail "the score stayed at \"$first\""

# A served dish pushes the world down; the display above it stays put.
# Then its tween eases the world back (an offset part way is seen), and
# the score pops: its ink is seen tinted gold.
pushed= eased= popped=
for _ in $(seq 1 300); do
  shot || continue
  offset=$(pixels world "$out/shot.png")
  if [ -z "$pushed" ] && [ "$offset" = 12 ]; then
    pushed=1
    pixels hud "$out/shot.png" || fail "the life bar or the heart moved with the world"
    case "$(score_text)" in "Puntos: "[0-9]*) ;; *) fail "the score moved with the world" ;; esac
  fi
  case "$offset" in [1-9] | 1[01]) eased=1 ;; esac
  [ "$(pixels score_ink "$out/shot.png")" = gold ] && popped=1
  if [ -n "$pushed" ] && [ -n "$eased" ] && [ -n "$popped" ]; then break; fi
done
[ -n "$pushed" ] || fail "the world was never seen pushed down by a served dish"
[ -n "$eased" ] || fail "the world was never seen easing back from its jolt"
[ -n "$popped" ] || fail "the score's pop was never seen"

# Escape asks first (the game goes on behind the question); Enter on its
# focused OK goes back to the title screen, then out.
press Escape
for _ in $(seq 1 30); do shot && [ "$(pixels dialog "$out/shot.png")" = shown ] && break; done
[ "$(pixels dialog "$out/shot.png")" = shown ] || fail "Escape in the game did not ask before leaving"
press Return
wait_for_menu
quit_from_menu
check_log

# The next start remembers Spanish.
start_demo
wait_for_menu
expect_menu "Jugar" "Idioma: Español" "Salir"
quit_from_menu
check_log

# A settings file that cannot be read: English, and the game still runs.
printf '[options\nlanguage=="es\n\x01\xff' >"$settings"
start_demo
wait_for_menu
expect_menu "Play" "Language: English" "Quit"
quit_from_menu
exit 0
