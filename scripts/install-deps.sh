#!/usr/bin/env bash
# Installs, from Debian's packages and by name only, everything the build, the
# tests, the benchmarks and the run need. Does nothing when all are present.
set -euo pipefail

PACKAGES=(
  # toolchain and build
  g++ cmake ninja-build ccache pkg-config
  # tests, fuzzing, benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  liblua5.4-dev libglm-dev libboost-graph-dev libmuparser-dev libbullet-dev
  # benchmark baselines for the encodings
  nlohmann-json3-dev rapidjson-dev libxml2-dev
  # window, GL and audio under test (Xvfb + Mesa's software GL)
  xvfb xauth x11-utils libgl1-mesa-dri mesa-utils libgl-dev libx11-dev
  libxi-dev libxinerama-dev libxcursor-dev libxrandr-dev libxext-dev libxrender-dev
  # real peers of the X11 tests: window manager, typed input, clipboard, cursors
  openbox xdotool xclip adwaita-icon-theme
  # libraries, as their first users land
  libmbedtls-dev zlib1g-dev libzstd-dev
  libpolyclipping-dev
  libminizip-dev zip
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
