# Libraries from Debian's -dev packages, found by name. Each is added here
# when its first user lands.

# Mbed TLS 2.28 ships no pkg-config file.
find_library(MBEDCRYPTO_LIBRARY mbedcrypto)
find_path(MBEDTLS_INCLUDE_DIR mbedtls/md5.h)
if(NOT MBEDCRYPTO_LIBRARY OR NOT MBEDTLS_INCLUDE_DIR)
  message(FATAL_ERROR "Mbed TLS not found: run scripts/install-deps.sh")
endif()
set(QV_CORE_LIBS ${MBEDCRYPTO_LIBRARY})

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

# Sound: libpulse (with its simple API, which the tests record through) and
# libasound for the output drivers.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse libpulse-simple)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
