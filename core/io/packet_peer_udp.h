#ifndef QV_PACKET_PEER_UDP_H
#define QV_PACKET_PEER_UDP_H

// STAND-IN until networking is built: the UDP peer, registered with no
// behaviour.

#include "core/io/packet_peer.h"

class PacketPeerUDP : public PacketPeer {
	QVCLASS(PacketPeerUDP, PacketPeer);
};

#endif // QV_PACKET_PEER_UDP_H
