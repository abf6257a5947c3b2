# Libraries from Debian's -dev packages, found by name. Each is added here
# when its first user lands.

# Mbed TLS 2.28 ships no pkg-config file.
find_library(MBEDCRYPTO_LIBRARY mbedcrypto)
find_path(MBEDTLS_INCLUDE_DIR mbedtls/md5.h)
if(NOT MBEDCRYPTO_LIBRARY OR NOT MBEDTLS_INCLUDE_DIR)
  message(FATAL_ERROR "Mbed TLS not found: run scripts/install-deps.sh")
endif()
set(QV_CORE_LIBS ${MBEDCRYPTO_LIBRARY})

# minizip (libminizip-dev): ZIP archives read as packs.
find_library(MINIZIP_LIBRARY minizip)
find_path(MINIZIP_INCLUDE_DIR minizip/unzip.h)
if(NOT MINIZIP_LIBRARY OR NOT MINIZIP_INCLUDE_DIR)
  message(FATAL_ERROR "minizip not found: run scripts/install-deps.sh")
endif()
