#ifndef QV_CERTS_BUNDLE_H
#define QV_CERTS_BUNDLE_H

// The bundled CA store: the public list of trusted root CAs in PEM form,
// one zlib stream made at build time from the system's ca-certificates.
// Inflates to exactly _certs_uncompressed_size bytes.

extern const int _certs_compressed_size;
extern const int _certs_uncompressed_size;
extern const unsigned char _certs_compressed[];

#endif // QV_CERTS_BUNDLE_H
