#ifndef QV_CRYPTO_H
#define QV_CRYPTO_H

// STAND-IN until the crypto classes are built: certificates, keys and the
// crypto service, whose factories a TLS back end installs (until then
// instancing by name yields null), and the loader and saver of their files,
// which read and write nothing yet.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"

class X509Certificate : public Resource {
	QVCLASS(X509Certificate, Resource);

public:
	// Installed by a TLS back end; null until then.
	static inline X509Certificate *(*_create)() = nullptr;
	static X509Certificate *create() { return _create ? _create() : nullptr; }
};

class CryptoKey : public Resource {
	QVCLASS(CryptoKey, Resource);

public:
	// Installed by a TLS back end; null until then.
	static inline CryptoKey *(*_create)() = nullptr;
	static CryptoKey *create() { return _create ? _create() : nullptr; }
};

class Crypto : public Reference {
	QVCLASS(Crypto, Reference);

public:
	// Installed by a TLS back end; null until then.
	static inline Crypto *(*_create)() = nullptr;
	static Crypto *create() { return _create ? _create() : nullptr; }
};

class ResourceFormatLoaderCrypto : public ResourceFormatLoader {
	QVCLASS(ResourceFormatLoaderCrypto, ResourceFormatLoader);
};

class ResourceFormatSaverCrypto : public ResourceFormatSaver {
	QVCLASS(ResourceFormatSaverCrypto, ResourceFormatSaver);
};

#endif // QV_CRYPTO_H
