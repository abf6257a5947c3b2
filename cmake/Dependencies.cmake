# Libraries from Debian's -dev packages, found by name. Each is added here
# when its first user lands.

# Mbed TLS 2.28 ships no pkg-config file.
find_library(MBEDCRYPTO_LIBRARY mbedcrypto)
find_path(MBEDTLS_INCLUDE_DIR mbedtls/md5.h)
if(NOT MBEDCRYPTO_LIBRARY OR NOT MBEDTLS_INCLUDE_DIR)
  message(FATAL_ERROR "Mbed TLS not found: run scripts/install-deps.sh")
endif()
set(QV_CORE_LIBS ${MBEDCRYPTO_LIBRARY})

# zlib (Deflate and gzip) and Zstandard: the compression modes of the io layer.
find_package(ZLIB REQUIRED)
find_library(ZSTD_LIBRARY zstd)
find_path(ZSTD_INCLUDE_DIR zstd.h)
if(NOT ZSTD_LIBRARY OR NOT ZSTD_INCLUDE_DIR)
  message(FATAL_ERROR "Zstandard not found: run scripts/install-deps.sh")
endif()
