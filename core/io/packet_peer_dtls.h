#ifndef QV_PACKET_PEER_DTLS_H
#define QV_PACKET_PEER_DTLS_H

// STAND-IN until TLS is built: the DTLS peer. A TLS back end installs the
// factory; until then instancing by name yields null.

#include "core/io/packet_peer.h"

class PacketPeerDTLS : public PacketPeer {
	QVCLASS(PacketPeerDTLS, PacketPeer);

public:
	// Installed by a TLS back end; null until then.
	static inline PacketPeerDTLS *(*_create)() = nullptr;
	static PacketPeerDTLS *create() { return _create ? _create() : nullptr; }
};

#endif // QV_PACKET_PEER_DTLS_H
