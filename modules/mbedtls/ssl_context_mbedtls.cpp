/*
 * Builds and tears down the library state behind one connection, and the cookie key that a DTLS
 * server shares among its connections. A server or client set-up runs the common _setup first,
 * then adds its certificates, and binds the configuration to the connection last. Once inited is
 * set, a failing step calls clear, which frees the library objects and gives back the locks, so
 * the same object can be set up again.
 */
#include "modules/mbedtls/ssl_context_mbedtls.h"

#include <cstdio>

static void my_debug(void *p_ctx, int p_level, const char *p_file, int p_line, const char *p_str) {
	printf("%s:%04d: %s", p_file, p_line, p_str);
	fflush(stdout);
}

void SSLContextMbedTLS::print_library_error(int p_ret) {
	// Library errors are negative, so the sign is flipped before the hex print: -26880 comes out
	// as -0x6900.
	printf("mbedtls error: returned -0x%x\n\n", (unsigned int)-p_ret);
	fflush(stdout);
}

// CookieContextMbedTLS

Error CookieContextMbedTLS::setup() {
	ERR_FAIL_COND_V(inited, ERR_ALREADY_IN_USE);
	mbedtls_ctr_drbg_init(&drbg);
	mbedtls_entropy_init(&entropy_ctx);
	mbedtls_ssl_cookie_init(&cookie_state);
	// Set before the first step that can fail, because clear does nothing while this is false and
	// would leave the contexts unfreed.
	inited = true;
	if (mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy_ctx, nullptr, 0) != 0) {
		clear();
		ERR_FAIL_V(FAILED);
	}
	if (mbedtls_ssl_cookie_setup(&cookie_state, mbedtls_ctr_drbg_random, &drbg) != 0) {
		clear();
		ERR_FAIL_V(FAILED);
	}
	return OK;
}

void CookieContextMbedTLS::clear() {
	if (!inited) {
		return;
	}
	mbedtls_ctr_drbg_free(&drbg);
	mbedtls_entropy_free(&entropy_ctx);
	mbedtls_ssl_cookie_free(&cookie_state);
	inited = false;
}

CookieContextMbedTLS::~CookieContextMbedTLS() {
	clear();
}

// SSLContextMbedTLS

Error SSLContextMbedTLS::_setup(int p_endpoint, int p_transport, int p_authmode) {
	ERR_FAIL_COND_V(inited, ERR_ALREADY_IN_USE);
	mbedtls_ssl_init(&connection);
	mbedtls_ssl_config_init(&config);
	mbedtls_ctr_drbg_init(&drbg);
	mbedtls_entropy_init(&entropy_ctx);
	inited = true;
	if (mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy_ctx, nullptr, 0) != 0) {
		clear();
		ERR_FAIL_V(FAILED);
	}
	if (mbedtls_ssl_config_defaults(&config, p_endpoint, p_transport, MBEDTLS_SSL_PRESET_DEFAULT) != 0) {
		clear();
		ERR_FAIL_V(FAILED);
	}
	mbedtls_ssl_conf_authmode(&config, p_authmode);
	mbedtls_ssl_conf_rng(&config, mbedtls_ctr_drbg_random, &drbg);
	mbedtls_ssl_conf_dbg(&config, my_debug, stdout);
	return OK;
}

Error SSLContextMbedTLS::init_server(int p_transport, int p_authmode, Ref<CryptoKeyMbedTLS> p_pkey, Ref<X509CertificateMbedTLS> p_cert, Ref<CookieContextMbedTLS> p_cookies) {
	ERR_FAIL_COND_V(!p_pkey.is_valid(), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!p_cert.is_valid(), ERR_INVALID_PARAMETER);
	Error err = _setup(MBEDTLS_SSL_IS_SERVER, p_transport, p_authmode);
	ERR_FAIL_COND_V(err != OK, err);

	private_key = p_pkey;
	cert_chain = p_cert;
	// Both references are stored and both locks taken before the next step that can fail, since
	// clear drops one lock for each valid reference.
	private_key->locks++;
	cert_chain->locks++;

	if (mbedtls_ssl_conf_own_cert(&config, cert_chain->get_chain(), private_key->get_pk()) != 0) {
		clear();
		ERR_FAIL_V(ERR_INVALID_PARAMETER);
	}
	// The first certificate is the server's own; in a chain of three, the second and third are set
	// as the CA chain.
	if (cert_chain->get_chain()->next) {
		mbedtls_ssl_conf_ca_chain(&config, cert_chain->get_chain()->next, nullptr);
	}
	if (p_transport == MBEDTLS_SSL_TRANSPORT_DATAGRAM) {
		if (p_cookies.is_null() || !p_cookies->is_inited()) {
			clear();
			ERR_FAIL_V(ERR_BUG);
		}
		cookie_context = p_cookies;
		mbedtls_ssl_conf_dtls_cookies(&config, mbedtls_ssl_cookie_write, mbedtls_ssl_cookie_check, &cookie_context->cookie_state);
	}
	if (mbedtls_ssl_setup(&connection, &config) != 0) {
		clear();
		ERR_FAIL_V(ERR_OUT_OF_MEMORY);
	}
	return OK;
}

Error SSLContextMbedTLS::init_client(int p_transport, int p_authmode, Ref<X509CertificateMbedTLS> p_valid_cas) {
	Error err = _setup(MBEDTLS_SSL_IS_CLIENT, p_transport, p_authmode);
	ERR_FAIL_COND_V(err != OK, err);

	X509CertificateMbedTLS *cas = nullptr;
	if (p_valid_cas.is_valid()) {
		cert_chain = p_valid_cas;
		cert_chain->locks++;
		cas = cert_chain.ptr();
	} else {
		// The default chain gets no lock here, and cert_chain stays null, so clear leaves its
		// count alone.
		cas = CryptoMbedTLS::get_default_certs();
		if (!cas) {
			clear();
			ERR_FAIL_V(ERR_UNCONFIGURED);
		}
	}
	mbedtls_ssl_conf_ca_chain(&config, cas->get_chain(), nullptr);
	if (mbedtls_ssl_setup(&connection, &config) != 0) {
		clear();
		ERR_FAIL_V(ERR_OUT_OF_MEMORY);
	}
	return OK;
}

void SSLContextMbedTLS::clear() {
	if (!inited) {
		return;
	}
	// The connection goes first because it points into config; the locks are released only after
	// config, which points into the key and chain, has been freed.
	mbedtls_ssl_free(&connection);
	mbedtls_ssl_config_free(&config);
	mbedtls_ctr_drbg_free(&drbg);
	mbedtls_entropy_free(&entropy_ctx);
	if (cert_chain.is_valid()) {
		cert_chain->locks--;
		cert_chain = Ref<X509CertificateMbedTLS>();
	}
	if (private_key.is_valid()) {
		private_key->locks--;
		private_key = Ref<CryptoKeyMbedTLS>();
	}
	cookie_context = Ref<CookieContextMbedTLS>();
	inited = false;
}

mbedtls_ssl_context *SSLContextMbedTLS::get_context() {
	ERR_FAIL_COND_V(!inited, NULL); // NULL: the report reads "Returned: __null"
	return &connection;
}

SSLContextMbedTLS::~SSLContextMbedTLS() {
	clear();
}
