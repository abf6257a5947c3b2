#ifndef QV_PACKET_PEER_DTLS_H
#define QV_PACKET_PEER_DTLS_H

// PacketPeerDTLS: DTLS over a PacketPeerUDP connected to one remote
// address; each packet is one DTLS record. A TLS back end installs the
// factory; until then instancing by name yields null. Poll-driven: the
// handshake, its retransmissions and incoming records advance only inside
// poll, get_packet and put_packet.

#include "core/io/crypto.h"
#include "core/io/packet_peer_udp.h"

class PacketPeerDTLS : public PacketPeer {
	QVCLASS(PacketPeerDTLS, PacketPeer);

public:
	enum Status {
		STATUS_DISCONNECTED,
		STATUS_HANDSHAKING,
		STATUS_CONNECTED,
		STATUS_ERROR,
		STATUS_ERROR_HOSTNAME_MISMATCH
	};

	// Installed by a TLS back end; null until then.
	static inline PacketPeerDTLS *(*_create)() = nullptr;
	static PacketPeerDTLS *create() { return _create ? _create() : nullptr; }
	static bool is_available() { return _create != nullptr; }

	virtual void poll() = 0;
	virtual Error connect_to_peer(Ref<PacketPeerUDP> p_base, bool p_validate_certs = true, const String &p_for_hostname = String(), Ref<X509Certificate> p_ca_certs = Ref<X509Certificate>()) = 0;
	virtual void disconnect_from_peer() = 0;
	virtual Status get_status() const = 0;

protected:
	static void _bind_methods();
};

#endif // QV_PACKET_PEER_DTLS_H
