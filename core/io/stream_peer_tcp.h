#ifndef QV_STREAM_PEER_TCP_H
#define QV_STREAM_PEER_TCP_H

// STAND-IN until networking is built: the TCP stream, registered with no
// behaviour.

#include "core/io/stream_peer.h"

class StreamPeerTCP : public StreamPeer {
	QVCLASS(StreamPeerTCP, StreamPeer);
};

#endif // QV_STREAM_PEER_TCP_H
