#ifndef QV_CRYPTO_H
#define QV_CRYPTO_H

// The back-end-neutral face of public-key cryptography: the service Crypto
// (random bytes, RSA keys, self-signed certificates) and the resources
// CryptoKey (one private key) and X509Certificate (a chain). All three are
// abstract; a TLS back end fills their creation hooks at module
// registration, and until it does every creation yields null. The loader
// and saver make ".crt" and ".key" files ordinary resources.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"

class CryptoKey : public Resource {
	QVCLASS(CryptoKey, Resource);

protected:
	static void _bind_methods();

public:
	// Installed by a TLS back end; null until then.
	static inline CryptoKey *(*_create)() = nullptr;
	static CryptoKey *create() { return _create ? _create() : nullptr; }

	virtual Error load(String p_path) = 0;
	virtual Error save(String p_path) = 0;
};

class X509Certificate : public Resource {
	QVCLASS(X509Certificate, Resource);

protected:
	static void _bind_methods();

public:
	// Installed by a TLS back end; null until then.
	static inline X509Certificate *(*_create)() = nullptr;
	static X509Certificate *create() { return _create ? _create() : nullptr; }

	virtual Error load(String p_path) = 0;
	// Appends the certificates of a PEM text (its terminating zero counted
	// in p_len) or of one DER certificate.
	virtual Error load_from_memory(const uint8_t *p_buffer, int p_len) = 0;
	virtual Error save(String p_path) = 0;
};

class Crypto : public Reference {
	QVCLASS(Crypto, Reference);

protected:
	static void _bind_methods();

public:
	// Installed by a TLS back end; null until then.
	static inline Crypto *(*_create)() = nullptr;
	static inline void (*_load_default_certificates)(String p_path) = nullptr;
	// Reports and yields null without a back end.
	static Crypto *create();
	// Builds the back end's default CA chain once at start-up: the file at
	// p_path, or the bundled store when the path is empty.
	static void load_default_certificates(String p_path);

	virtual PoolByteArray generate_random_bytes(int p_bytes) = 0;
	virtual Ref<CryptoKey> generate_rsa(int p_bits) = 0;
	virtual Ref<X509Certificate> generate_self_signed_certificate(Ref<CryptoKey> p_key, String p_issuer_name, String p_not_before, String p_not_after) = 0;
};

class ResourceFormatLoaderCrypto : public ResourceFormatLoader {
	QVCLASS(ResourceFormatLoaderCrypto, ResourceFormatLoader);

public:
	// A file that cannot be read or parsed gives a null resource and its
	// error, not an empty key or certificate that would fail later.
	virtual RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	virtual bool handles_type(const String &p_type) const override;
	virtual String get_resource_type(const String &p_path) const override;
};

class ResourceFormatSaverCrypto : public ResourceFormatSaver {
	QVCLASS(ResourceFormatSaverCrypto, ResourceFormatSaver);

public:
	virtual Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) override;
	virtual bool recognize(const RES &p_resource) const override;
	virtual void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;
};

#endif // QV_CRYPTO_H
