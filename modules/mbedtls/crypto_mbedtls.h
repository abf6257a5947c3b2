#ifndef QV_CRYPTO_MBEDTLS_H
#define QV_CRYPTO_MBEDTLS_H

// The crypto service, private keys and certificate chains on Mbed TLS.
// Objects answer to their base class names; scripts see only the base API.
// A key or chain that a TLS or DTLS context points into carries a lock
// count and refuses new content until every such context has let go.
// Also owns the process-wide default CA chain that clients trust when their
// caller names no certificate of its own.

#include "core/io/crypto.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/x509_crt.h>

#include <mutex>

class CryptoKeyMbedTLS : public CryptoKey {
	mbedtls_pk_context pk; // one private key, or empty

public:
	int locks = 0; // contexts using pk; loading is refused while above 0

	static CryptoKey *create() { return memnew(CryptoKeyMbedTLS); }
	static void make_default() { CryptoKey::_create = create; }
	static void finalize() { CryptoKey::_create = nullptr; }

	Error load(String p_path) override;
	Error save(String p_path) override;
	// Takes the key of p_pk (an engine-made key), leaving p_pk empty.
	void take(mbedtls_pk_context *p_pk);
	bool is_empty() const { return mbedtls_pk_get_type(&pk) == MBEDTLS_PK_NONE; }

	mbedtls_pk_context *get_pk() { return &pk; }

	CryptoKeyMbedTLS();
	~CryptoKeyMbedTLS();
};

class X509CertificateMbedTLS : public X509Certificate {
	mbedtls_x509_crt cert; // the chain; each load appends

public:
	int locks = 0; // contexts using the chain; loading is refused while above 0

	static X509Certificate *create() { return memnew(X509CertificateMbedTLS); }
	static void make_default() { X509Certificate::_create = create; }
	static void finalize() { X509Certificate::_create = nullptr; }

	Error load(String p_path) override;
	Error load_from_memory(const uint8_t *p_buffer, int p_len) override;
	Error save(String p_path) override;
	// Certificates in the chain (0 when empty).
	int get_count() const;

	mbedtls_x509_crt *get_chain() { return &cert; }

	X509CertificateMbedTLS();
	~X509CertificateMbedTLS();
};

class CryptoMbedTLS : public Crypto {
	mbedtls_entropy_context entropy; // the library's default sources
	mbedtls_ctr_drbg_context ctr_drbg; // this object's own generator
	bool seeded = false; // false when seeding failed: no random output at all

	static void _load_bundled_certs(X509CertificateMbedTLS *r_certs);

public:
	// Appends the certificates of a public PEM text (zero-terminated, the
	// zero counted in p_len) to p_chain as the library's parse does; false
	// at the first block that does not decode or parse, and for a text
	// without any.
	static bool parse_public_pem_certificates(mbedtls_x509_crt *p_chain, const uint8_t *p_text, int p_len);
	// The default trusted CAs (the bundle, or a project's own file); null
	// until start-up loads them, then fixed until the module goes. No Ref
	// holds it.
	static inline X509CertificateMbedTLS *default_certs = nullptr;
	static inline std::mutex default_certs_mutex; // for connections on any thread

	// The default chain; null when start-up loaded none.
	static X509CertificateMbedTLS *get_default_certs();

	static Crypto *create() { return memnew(CryptoMbedTLS); }
	static void initialize_crypto();
	static void finalize_crypto();
	static void load_default_certificates(String p_path);

	PoolByteArray generate_random_bytes(int p_bytes) override;
	Ref<CryptoKey> generate_rsa(int p_bits) override;
	Ref<X509Certificate> generate_self_signed_certificate(Ref<CryptoKey> p_key, String p_issuer_name, String p_not_before, String p_not_after) override;

	CryptoMbedTLS();
	~CryptoMbedTLS();
};

#endif // QV_CRYPTO_MBEDTLS_H
