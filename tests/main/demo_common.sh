# Shared by the demo's tests (sourced): starting the real executable under
# the test's X display with its own user data folder, finding its window,
# taking shots, pressing keys and ending it with Escape. Every wait polls a
# bounded number of times.
# Expects: $exe, and $here the folder of demo_pixels.py.

pixels() { /usr/bin/python3 "$here/demo_pixels.py" "$@"; }
out=$(mktemp -d)
export XDG_DATA_HOME="$out/data"
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$out"
}
trap cleanup EXIT
fail() {
  echo "$1"
  if [ -f "$out/shot.png" ]; then pixels why "$out/shot.png" || true; fi
  cat "$out/log"
  exit 1
}
shot() { timeout 10 import -window "$win" "$out/shot.png" 2>/dev/null; }

# Starts the game and waits for its window (a search can fail when another
# window goes away while it runs, xdotool then ends on BadWindow, so it is
# repeated).
start_demo() {
  "$exe" >"$out/log" 2>&1 &
  pid=$!
  win=
  for _ in $(seq 1 10); do
    if win=$(timeout 10 xdotool search --sync --onlyvisible --name '^Quoven Demo$' 2>/dev/null | head -n 1) && [ -n "$win" ]; then
      break
    fi
    win=
  done
  [ -n "$win" ] || fail "the demo's window never appeared"
  timeout 10 xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
}

# Polls shots until the command ("pixels ARGS" printing a line) prints the
# wanted line; prints the last line read.
wait_for() { # WANT ARGS...
  local want=$1 got=
  shift
  for _ in $(seq 1 60); do
    shot || continue
    got=$(pixels "$1" "$out/shot.png" "${@:2}")
    if [ "$got" = "$want" ]; then echo "$got"; return 0; fi
  done
  echo "$got"
  return 1
}

press() { xdotool key --clearmodifiers "$1"; }

# The title screen, seen by its highlighted first row.
wait_for_menu() {
  wait_for 0 menu >/dev/null || fail "the title screen never showed with its first row highlighted"
}

# Escape on the title screen quits with exit code 0.
quit_from_menu() {
  press Escape
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then fail "Escape did not end the demo"; fi
  local code=0
  wait "$pid" || code=$?
  pid=
  [ "$code" -eq 0 ] || fail "the demo ended with exit code $code after Escape"
}

# Its scripts ran without an error and nothing was left behind at exit.
check_log() {
  for report in "ERROR" "leaked at exit" "Leaked instance" "still in use at exit" "Orphan StringName"; do
    if grep -q "$report" "$out/log"; then fail "the demo's log reports \"$report\""; fi
  done
}
