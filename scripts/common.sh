# Shared by the project's scripts: paths, ccache settings, Xvfb.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-${HOME:-/tmp}/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

# Parallel jobs for builds and tests: CMAKE_BUILD_PARALLEL_LEVEL (which
# cmake --build reads itself) or else every core.
qv_jobs() {
  echo "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}

# Configures (when needed) and builds one configuration in build/<name>.
# qv_build <name> <cmake args...> -- <targets...>
qv_build() {
  local name="$1"; shift
  local args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift
  targets=("$@")
  local dir="$ROOT/build/$name"
  mkdir -p "$ROOT/build"
  cmake -S "$ROOT" -B "$dir" -G Ninja "${args[@]}" > "$dir.configure.log" 2>&1 || { mkdir -p "$dir"; cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" ${targets:+--target "${targets[@]}"}
}

# Starts a private X server with the given screens on a display number the
# server itself found free (-displayfd: it binds the number, then writes it
# once it accepts connections), so it never shares a display with another
# server; sets QV_X_DISPLAY and records the server's pid for cleanup.
QV_X_PIDS=()
qv_start_x_server() {
  local out
  out="$(mktemp)"
  Xvfb -displayfd 3 "$@" +xinerama -dpi 96 -nolisten tcp 3>"$out" >/dev/null 2>&1 &
  local pid=$!
  QV_X_PIDS+=($pid)
  # Polled for up to thirty seconds by the clock: a loaded two-core machine
  # starts it slowly.
  local n end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do
    n="$(head -n 1 "$out" 2>/dev/null)"
    if [ -n "$n" ]; then
      rm -f "$out"
      QV_X_DISPLAY=":$n"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$out"
  echo "Xvfb did not start (waited up to 30 s for its display number)" >&2; return 1
}

qv_stop_x_servers() {
  local pid
  for pid in "${QV_X_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
}

# Starts a private Xvfb with openbox as its window manager and exports
# DISPLAY, and a second Xvfb with two screens for the screen tests
# (QV_X11_MULTI_DISPLAY); all stopped when the script exits.
qv_start_xvfb() {
  if ! command -v Xvfb >/dev/null; then
    echo "Xvfb missing" >&2; return 1
  fi
  trap qv_stop_x_servers EXIT
  qv_start_x_server -screen 0 1280x720x24 || return 1
  export DISPLAY="$QV_X_DISPLAY"
  if command -v openbox >/dev/null; then
    openbox --sm-disable >/dev/null 2>&1 &
    QV_X_PIDS+=($!)
    # The tests that move focus need it managing windows: waited for up to
    # thirty seconds by the clock, as a loaded machine starts it slowly.
    local end=$((SECONDS + 30))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
      if [ "$SECONDS" -ge "$end" ]; then
        echo "warning: openbox did not manage the screen within 30 s; the focus tests may fail" >&2
        break
      fi
      sleep 0.1
    done
  fi
  qv_start_x_server -screen 0 800x600x24 -screen 1 640x480x24 || return 1
  export QV_X11_MULTI_DISPLAY="$QV_X_DISPLAY"
}

# Starts a private PulseAudio daemon (no system config, anonymous native
# socket in a folder of the build) with a null sink "nullsink" made the
# default before any engine starts, and exports PULSE_SERVER so the engine
# and the tests reach it and nothing else; the tests record what reaches
# the sink from "nullsink.monitor". The sink never rewinds: at the end of an
# underrun (a loaded machine starving a player) a rewinding sink renders
# again over frames its monitor has already passed on, so a recording would
# lose frames; without rewinds an underrun only inserts silence. Stopped by
# its pid when the script ends. Audio goes over the socket, not shared
# memory: the daemon's shared-block import aborted the daemon once under
# load ("memblock_replace_import" assertion), failing every later audio test.
QV_PULSE_PID=""
qv_start_pulse() {
  local dir="$1"
  if ! command -v pulseaudio >/dev/null; then
    echo "pulseaudio missing" >&2; return 1
  fi
  rm -rf "$dir"; mkdir -p -m 700 "$dir/run" "$dir/cfg"
  (
    unset DISPLAY
    export XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/cfg" HOME="$dir"
    pulseaudio -n --daemonize=yes --exit-idle-time=-1 --disallow-exit --use-pid-file=yes --disable-shm=yes \
      --log-target=file:"$dir/pulse.log" \
      --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/run/native" \
      --load="module-null-sink sink_name=nullsink norewinds=1 sink_properties=device.description=NullSink" \
      >/dev/null 2>&1
  ) || { cat "$dir/pulse.log" >&2 2>/dev/null; echo "pulseaudio did not start" >&2; return 1; }
  QV_PULSE_PID="$(cat "$dir/run/pulse/pid" 2>/dev/null || true)"
  export PULSE_SERVER="unix:$dir/run/native"
  PULSE_RUNTIME_PATH="$dir/run/pulse" pactl set-default-sink nullsink >/dev/null 2>&1 || true
}

qv_stop_pulse() {
  if [ -n "$QV_PULSE_PID" ]; then kill "$QV_PULSE_PID" 2>/dev/null || true; fi
  QV_PULSE_PID=""
}

# Set-up shared by the whole-process frame benchmarks beside LÖVE: builds
# the benchmark executable, starts a private Xvfb, and copies the project in
# bench/support/<support> twice into build/bench/<work>, one stopping after
# `few` frames and one after `many`. Sets exe, work, few, many, rounds and
# pin (the cores, BENCH_CORES, default 2,3) for the caller.
# qv_frame_bench_setup <work> <support> <default rounds>
qv_frame_bench_setup() {
  mkdir -p "$ROOT/build"
  qv_build bench -DCMAKE_BUILD_TYPE=Release -DQV_BENCH=ON -- quoven_x11
  qv_start_xvfb
  exe="$ROOT/build/bench/quoven_x11_bare"
  work="$ROOT/build/bench/$1"
  few=30
  many=330
  rounds="${ROUNDS:-$3}"
  export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null vblank_mode=0 LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
  export XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
  pin="taskset -c ${BENCH_CORES:-2,3}"
  rm -rf "$work"
  local n
  for n in $few $many; do
    mkdir -p "$work/quoven-$n"
    cp "$ROOT/bench/support/$2/"* "$work/quoven-$n/"
    sed -i "s/^const FRAMES = .*/const FRAMES = $n/" "$work/quoven-$n/main.qv"
  done
}
