# Libraries from Debian's -dev packages, found by name. Each is added here
# when its first user lands.

# Mbed TLS 2.28 ships no pkg-config file.
find_library(MBEDCRYPTO_LIBRARY mbedcrypto)
find_path(MBEDTLS_INCLUDE_DIR mbedtls/md5.h)
if(NOT MBEDCRYPTO_LIBRARY OR NOT MBEDTLS_INCLUDE_DIR)
  message(FATAL_ERROR "Mbed TLS not found: run scripts/install-deps.sh")
endif()
set(QV_CORE_LIBS ${MBEDCRYPTO_LIBRARY})
# Its TLS and X.509 layers, for the TLS module.
find_library(MBEDTLS_LIBRARY mbedtls)
find_library(MBEDX509_LIBRARY mbedx509)
if(NOT MBEDTLS_LIBRARY OR NOT MBEDX509_LIBRARY)
  message(FATAL_ERROR "Mbed TLS's TLS library not found: run scripts/install-deps.sh")
endif()
# The bundled CA store is made at build time from Debian's ca-certificates.
set(QV_CA_CERTS_DIR /usr/share/ca-certificates/mozilla)
if(NOT IS_DIRECTORY ${QV_CA_CERTS_DIR})
  message(FATAL_ERROR "ca-certificates not found: run scripts/install-deps.sh")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# wslay: WebSocket frames, for the WebSocket module.
find_library(WSLAY_LIBRARY wslay)
find_path(WSLAY_INCLUDE_DIR wslay/wslay.h)
if(NOT WSLAY_LIBRARY OR NOT WSLAY_INCLUDE_DIR)
  message(FATAL_ERROR "wslay not found: run scripts/install-deps.sh")
endif()

# MiniUPnPc: the UPnP module's gateway search and port mapping.
find_library(MINIUPNPC_LIBRARY miniupnpc)
find_path(MINIUPNPC_INCLUDE_DIR miniupnpc/miniupnpc.h)
if(NOT MINIUPNPC_LIBRARY OR NOT MINIUPNPC_INCLUDE_DIR)
  message(FATAL_ERROR "miniupnpc not found: run scripts/install-deps.sh")
endif()

# The X11 platform: Xlib with its extensions and GLX (Mesa's libGL). libXrandr
# is linked for its queries; the monitor list is looked up in it at run time.
find_package(X11 REQUIRED COMPONENTS Xi Xinerama Xcursor Xrandr Xext Xrender)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
set(QV_X11_LIBS X11::X11 X11::Xi X11::Xinerama X11::Xcursor X11::Xrandr X11::Xext X11::Xrender OpenGL::GLX OpenGL::OpenGL ${CMAKE_DL_LIBS})

# Clipper (polyclipping) for the polygon booleans and offsets; its header
# throws clipperException, so the adapter catches around every call.
find_library(POLYCLIPPING_LIBRARY polyclipping)
find_path(POLYCLIPPING_INCLUDE_DIR polyclipping/clipper.hpp)
if(NOT POLYCLIPPING_LIBRARY OR NOT POLYCLIPPING_INCLUDE_DIR)
  message(FATAL_ERROR "Clipper (polyclipping) not found: run scripts/install-deps.sh")
endif()

# zlib (Deflate and gzip) and Zstandard: the compression modes of the io layer.
find_package(ZLIB REQUIRED)
find_library(ZSTD_LIBRARY zstd)
find_path(ZSTD_INCLUDE_DIR zstd.h)
if(NOT ZSTD_LIBRARY OR NOT ZSTD_INCLUDE_DIR)
  message(FATAL_ERROR "Zstandard not found: run scripts/install-deps.sh")
endif()

# minizip (libminizip-dev): ZIP archives read as packs.
find_library(MINIZIP_LIBRARY minizip)
find_path(MINIZIP_INCLUDE_DIR minizip/unzip.h)
if(NOT MINIZIP_LIBRARY OR NOT MINIZIP_INCLUDE_DIR)
  message(FATAL_ERROR "minizip not found: run scripts/install-deps.sh")
endif()

find_package(PkgConfig REQUIRED)

# libpng (its simplified png_image API): the PNG loader and saver the core carries.
find_package(PNG REQUIRED)

# The image modules' codecs: libjpeg-turbo and libwebp.
find_package(JPEG REQUIRED)
find_library(WEBP_LIBRARY webp)
find_path(WEBP_INCLUDE_DIR webp/decode.h)
if(NOT WEBP_LIBRARY OR NOT WEBP_INCLUDE_DIR)
  message(FATAL_ERROR "libwebp not found: run scripts/install-deps.sh")
endif()

# libsquish (S3TC/RGTC blocks); its pkg-config file is broken, so by name.
find_library(SQUISH_LIBRARY squish)
find_path(SQUISH_INCLUDE_DIR squish.h)
if(NOT SQUISH_LIBRARY OR NOT SQUISH_INCLUDE_DIR)
  message(FATAL_ERROR "libsquish not found: run scripts/install-deps.sh")
endif()

# librsvg and cairo for SVG: headers only; the libraries are opened on the
# first SVG load, so a game without SVG does not load them at start-up.
pkg_check_modules(RSVG REQUIRED librsvg-2.0 cairo)

# Sound: libpulse (with its simple API, which the tests record through) and
# libasound for the output drivers.
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse libpulse-simple)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)

# FreeType: the dynamic fonts' rasteriser, and the tool that draws the
# built-in bitmap fonts at build time from DejaVu Sans. Not under the prefix
# FREETYPE: FindX11's own FreeType look-up sets FREETYPE_INCLUDE_DIRS, which
# every configure after the first would take in place of pkg-config's
# cached answer, changing the compile lines and rebuilding their users.
pkg_check_modules(QV_FREETYPE REQUIRED IMPORTED_TARGET freetype2)

# Bullet, under the second 3D physics server: the single-precision build
# (its pkg-config file); the float64 build would mix real sizes silently.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
set(QV_DEJAVU_SANS /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
if(NOT EXISTS ${QV_DEJAVU_SANS})
  message(FATAL_ERROR "DejaVu Sans (fonts-dejavu-core) not found: run scripts/install-deps.sh")
endif()

# Video: Ogg, Theora's decoder, Vorbis, Opus and libvpx; libwebm (its
# parser; it ships no pkg-config file).
pkg_check_modules(VIDEO_CODECS REQUIRED IMPORTED_TARGET ogg theoradec vorbis opus vpx)
find_library(WEBM_LIBRARY webm)
find_path(WEBM_INCLUDE_DIR webm/webm_parser.h)
if(NOT WEBM_LIBRARY OR NOT WEBM_INCLUDE_DIR)
  message(FATAL_ERROR "libwebm not found: run scripts/install-deps.sh")
endif()

# PCRE2 with 32-bit code units: the regular expressions, over the engine's
# 32-bit strings unconverted.
pkg_check_modules(PCRE2_32 REQUIRED IMPORTED_TARGET libpcre2-32)
