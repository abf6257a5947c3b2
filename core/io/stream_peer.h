#ifndef QV_STREAM_PEER_H
#define QV_STREAM_PEER_H

// STAND-IN until networking is built: the byte stream bases, registered with
// no behaviour so scripts see them.

#include "core/object/reference.h"

class StreamPeer : public Reference {
	QVCLASS(StreamPeer, Reference);
};

class StreamPeerBuffer : public StreamPeer {
	QVCLASS(StreamPeerBuffer, StreamPeer);
};

#endif // QV_STREAM_PEER_H
