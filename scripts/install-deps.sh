#!/usr/bin/env bash
# Installs, from Debian's packages and by name only, everything the build, the
# tests, the benchmarks and the run need. Does nothing when all are present.
# With --timing it also installs what the whole-process timings use (the
# start-up and X11 benchmark scripts): LOVE as the baseline program,
# hyperfine, GNU time and valgrind; Box2D, the 2D physics benchmark reference;
# SFML, the tile map benchmark's reference; Detour, the navigation one's;
# the Lua 5.4 and LuaJIT interpreters beside which scripts are timed whole;
# nginx (light) as the download benchmark's server and libwebsockets as the
# WebSocket benchmark's second baseline; Dear ImGui, the controls' baseline;
# Pango, the text benchmark's baseline; GtkSourceView 4, the multi-line
# editor's.
set -euo pipefail

PACKAGES=(
  # toolchain and build
  g++ cmake ninja-build ccache mold pkg-config
  # tests, fuzzing, benchmarks (locales: a comma-decimal locale for the tests)
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev locales
  liblua5.4-dev libglm-dev libboost-graph-dev libmuparser-dev libbullet-dev
  liborocos-kdl-dev
  # the script parser's benchmark baseline (CPython's compiler, embedded)
  python3.11-dev
  # the scene tree's baseline: a scene graph's update traversal
  libopenscenegraph-dev
  # benchmark baselines for the encodings
  nlohmann-json3-dev rapidjson-dev libxml2-dev
  # the text scene parser's benchmark baseline (a TOML parser)
  libtomlplusplus-dev
  # the shading language's built-in table checked against a GLSL compiler;
  # glslang and a lock-free queue as benchmark baselines
  glslang-tools glslang-dev libconcurrentqueue-dev
  # the GL calls of a frame, counted from a trace (scripts/bench_gl_calls.sh)
  apitrace
  # window, GL and audio under test (Xvfb + Mesa's software GL)
  xvfb xauth x11-utils libgl1-mesa-dri mesa-utils libgl-dev libx11-dev
  libxi-dev libxinerama-dev libxcursor-dev libxrandr-dev libxext-dev libxrender-dev
  # real peers of the X11 tests: window manager, typed input, clipboard, cursors
  openbox xdotool xclip adwaita-icon-theme
  # libraries, as their first users land
  libmbedtls-dev zlib1g-dev libzstd-dev
  libpolyclipping-dev
  libminizip-dev zip
  # sound: the output drivers' libraries, the Ogg Vorbis decoder, and the
  # private sound server, capture tools and sound generators of the tests
  libpulse-dev libasound2-dev libstb-dev pulseaudio pulseaudio-utils alsa-utils
  sox vorbis-tools
  # the benchmarks' Ogg Vorbis baseline (libvorbisfile) and positional
  # sound baseline (OpenAL Soft)
  libvorbis-dev libopenal-dev
  # image codecs (PNG, JPEG, WebP, S3TC, SVG); fixtures made by the tests;
  # benchmark baselines (TurboJPEG, stb_image, Pillow); the demo's sprites
  # (drawn with Pillow by tools/demo_art; its font written with fontTools)
  libpng-dev libjpeg62-turbo-dev libwebp-dev libsquish-dev librsvg2-dev
  imagemagick webp python3-pil python3-fonttools librsvg2-bin libturbojpeg0-dev libstb-dev
  # msgfmt, which checks the translation catalogues the tests write
  gettext
  # the 2D command-recording and graph-curve benchmarks' baseline (cairo's recording surface, its path flattening)
  libcairo2-dev
  # the tree and file dialog benchmarks' baselines (GTK 3's tree view, GLib's
  # file-name collation)
  libgtk-3-dev libglib2.0-dev
  # the surface tool benchmark's baselines: meshoptimizer's vertex remap and
  # assimp's post-processing steps
  libmeshoptimizer-dev libassimp-dev
  # networking: python3's http.server as the tests' HTTP peer, curl as the
  # download benchmark's baseline
  python3 curl
  # TLS and WebSocket: Mbed TLS's TLS layer (libmbedtls-dev above), the
  # bundled CA store, wslay for WebSocket frames; openssl and
  # python3-websockets as the tests' peers and benchmark baselines
  ca-certificates libwslay-dev openssl python3-websockets
  # UPnP: MiniUPnPc for the gateway search and port mapping; ip for the
  # tests' private network namespace
  libminiupnpc-dev iproute2
  # stock ENet, only as the foreign peer of the ENet tests and benchmark
  libenet-dev
  # dynamic fonts: FreeType; DejaVu Sans, which the built-in bitmap fonts are
  # drawn from at build time and the font tests measure; the demo's other two
  # fonts (Liberation Sans Bold, FreeSerif Bold), copied into its pack
  libfreetype-dev fonts-dejavu-core fonts-liberation2 fonts-freefont-ttf
  # the 3D narrow phase's reference in its tests and benchmark (GJK and MPR)
  libccd-dev
  # video: Ogg, Theora, Opus, VP8/VP9 and libwebm's parser; ffmpeg and
  # mkvtoolnix make the tests' video files; libyuv is the colour
  # conversion benchmark's baseline
  libogg-dev libtheora-dev libopus-dev libvpx-dev libwebm-dev ffmpeg mkvtoolnix libyuv-dev
  # regular expressions (PCRE2, 32-bit code units); libnoise as the noise
  # benchmark's baseline
  libpcre2-dev libnoise-dev
  # the CSG benchmark's reference: CGAL's corefinement booleans
  libcgal-dev
  # the light baker benchmark's upper bound: Embree's occlusion rays
  libembree-dev
)
if [ "${1:-}" = "--timing" ]; then
  PACKAGES+=(love hyperfine time valgrind libsdl2-dev libsfml-dev libbox2d-dev libchipmunk-dev
    lua5.4 luajit nginx-light libwebsockets-dev libimgui-dev
    # the animation benchmark's references: Tweeny's easing, lib2geom's arc length
    libtweeny-dev lib2geom-dev
    # the font benchmark's reference: Pango laying out and rendering the same text
    libpango1.0-dev
    # the 2D navigation benchmark's reference: Detour's path queries
    librecast-dev
    # the multi-line editor's reference
    libgtksourceview-4-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# A locale whose decimal point is a comma: number text must not follow it.
LOCALE=de_DE.UTF-8
has_locale() {
  locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'
}

if [ "${#missing[@]}" -eq 0 ] && has_locale; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ! has_locale; then
  echo "install-deps: generating $LOCALE"
  $SUDO sed -i "s/^# *\($LOCALE UTF-8\)/\1/" /etc/locale.gen
  grep -q "^$LOCALE UTF-8" /etc/locale.gen || echo "$LOCALE UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
