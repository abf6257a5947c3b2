#ifndef QV_DTLS_SERVER_MBEDTLS_H
#define QV_DTLS_SERVER_MBEDTLS_H

// DTLSServerMbedTLS: DTLSServer on Mbed TLS. Holds the server key and
// chain and the hello-cookie key shared by every connection it accepts.

#include "core/io/dtls_server.h"
#include "modules/mbedtls/ssl_context_mbedtls.h"

class DTLSServerMbedTLS : public DTLSServer {
	Ref<CryptoKey> _key; // as given to setup; checked when a connection is accepted
	Ref<X509Certificate> _cert;
	Ref<X509Certificate> _ca_chain; // may be null
	Ref<CookieContextMbedTLS> _cookies; // for the server's whole life; set up by setup, cleared by stop

public:
	static DTLSServer *_create_func() { return memnew(DTLSServerMbedTLS); }
	static void initialize_dtls_server() { DTLSServer::_create = _create_func; }
	static void finalize_dtls_server() { DTLSServer::_create = nullptr; }

	Error setup(Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert, Ref<X509Certificate> p_ca_chain = Ref<X509Certificate>()) override;
	void stop() override;
	Ref<PacketPeerDTLS> take_connection(Ref<PacketPeerUDP> p_peer) override;

	DTLSServerMbedTLS();
	~DTLSServerMbedTLS();
};

#endif // QV_DTLS_SERVER_MBEDTLS_H
