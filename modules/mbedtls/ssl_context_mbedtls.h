#ifndef QV_SSL_CONTEXT_MBEDTLS_H
#define QV_SSL_CONTEXT_MBEDTLS_H

// SSLContextMbedTLS: the library state of one TLS or DTLS connection (its
// own entropy, generator, configuration and connection), set up per
// connection as server or client and cleared at disconnect. While set up it
// holds and locks the key and chain its configuration points into, so they
// cannot be reloaded under it. CookieContextMbedTLS: one DTLS server's hello
// cookie key, shared with every connection the server accepts. Neither is
// visible to scripts.

#include "core/object/reference.h"
#include "modules/mbedtls/crypto_mbedtls.h"

#include <mbedtls/ssl.h>
#include <mbedtls/ssl_cookie.h>

class CookieContextMbedTLS : public Reference {
	friend class SSLContextMbedTLS;

	bool inited = false; // between a started setup and clear
	mbedtls_entropy_context entropy_ctx;
	mbedtls_ctr_drbg_context drbg; // supplies the cookie key
	mbedtls_ssl_cookie_ctx cookie_state; // the key and lifetime the library's cookie calls use

public:
	Error setup();
	void clear();
	bool is_inited() const { return inited; }

	~CookieContextMbedTLS();
};

class SSLContextMbedTLS : public Reference {
	bool inited = false; // library objects initialised; every failure after that clears
	Ref<X509CertificateMbedTLS> cert_chain; // server: own chain; client: trusted chain given; locked
	mbedtls_entropy_context entropy_ctx;
	mbedtls_ctr_drbg_context drbg;
	mbedtls_ssl_context connection; // bound to config while set up
	mbedtls_ssl_config config;
	Ref<CookieContextMbedTLS> cookie_context; // DTLS server connections only
	Ref<CryptoKeyMbedTLS> private_key; // server connections only; locked

	Error _setup(int p_endpoint, int p_transport, int p_authmode);

public:
	Error init_server(int p_transport, int p_authmode, Ref<CryptoKeyMbedTLS> p_pkey, Ref<X509CertificateMbedTLS> p_cert, Ref<CookieContextMbedTLS> p_cookies = Ref<CookieContextMbedTLS>());
	// A null p_valid_cas trusts the default CA chain, which must be loaded.
	Error init_client(int p_transport, int p_authmode, Ref<X509CertificateMbedTLS> p_valid_cas);
	void clear();
	bool is_inited() const { return inited; }

	// The connection for the library calls; null (reported) when not set up.
	mbedtls_ssl_context *get_context();

	// "mbedtls error: returned -0x..." on standard output.
	static void print_library_error(int p_ret);
	// True when a TLS call only needs more bytes to read or room to write.
	static bool wants_more(int p_ret) { return p_ret == MBEDTLS_ERR_SSL_WANT_READ || p_ret == MBEDTLS_ERR_SSL_WANT_WRITE; }

	~SSLContextMbedTLS();
};

#endif // QV_SSL_CONTEXT_MBEDTLS_H
