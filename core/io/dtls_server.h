#ifndef QV_DTLS_SERVER_H
#define QV_DTLS_SERVER_H

// DTLSServer: holds a server key, certificate chain and hello-cookie state
// and turns each new UDP peer of a UDPServer into a server-side DTLS peer
// whose handshake is under way. A TLS back end installs the factory; until
// then instancing by name yields null.

#include "core/io/packet_peer_dtls.h"

class DTLSServer : public Reference {
	QVCLASS(DTLSServer, Reference);

public:
	// Installed by a TLS back end; null until then.
	static inline DTLSServer *(*_create)() = nullptr;
	static DTLSServer *create() { return _create ? _create() : nullptr; }
	static bool is_available() { return _create != nullptr; }

	virtual Error setup(Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert, Ref<X509Certificate> p_ca_chain = Ref<X509Certificate>()) = 0;
	virtual void stop() = 0;
	virtual Ref<PacketPeerDTLS> take_connection(Ref<PacketPeerUDP> p_peer) = 0;

protected:
	static void _bind_methods();
};

#endif // QV_DTLS_SERVER_H
