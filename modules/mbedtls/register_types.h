#ifndef QV_MBEDTLS_REGISTER_TYPES_H
#define QV_MBEDTLS_REGISTER_TYPES_H

// The Mbed TLS module: fills the creation hooks of the crypto service, keys,
// certificates, TLS streams and DTLS peers and servers; unregistration
// empties them and deletes the default CA chain.

void register_mbedtls_types();
void unregister_mbedtls_types();

#endif // QV_MBEDTLS_REGISTER_TYPES_H
