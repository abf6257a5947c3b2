#ifndef QV_NETWORKED_MULTIPLAYER_PEER_H
#define QV_NETWORKED_MULTIPLAYER_PEER_H

// STAND-IN until networking is built: the multiplayer peer interface,
// registered with no behaviour.

#include "core/io/packet_peer.h"

class NetworkedMultiplayerPeer : public PacketPeer {
	QVCLASS(NetworkedMultiplayerPeer, PacketPeer);
};

#endif // QV_NETWORKED_MULTIPLAYER_PEER_H
