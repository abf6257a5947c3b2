#ifndef QV_PACKET_PEER_H
#define QV_PACKET_PEER_H

// STAND-IN until networking is built: the packet peer bases, registered
// with no behaviour.

#include "core/object/reference.h"

class PacketPeer : public Reference {
	QVCLASS(PacketPeer, Reference);
};

class PacketPeerStream : public PacketPeer {
	QVCLASS(PacketPeerStream, PacketPeer);
};

#endif // QV_PACKET_PEER_H
