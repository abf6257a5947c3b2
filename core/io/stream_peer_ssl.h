#ifndef QV_STREAM_PEER_SSL_H
#define QV_STREAM_PEER_SSL_H

// STAND-IN until TLS is built: the TLS stream. A TLS back end installs the
// factory; until then instancing by name yields null.

#include "core/io/stream_peer.h"

class StreamPeerSSL : public StreamPeer {
	QVCLASS(StreamPeerSSL, StreamPeer);

public:
	// Installed by a TLS back end; null until then.
	static inline StreamPeerSSL *(*_create)() = nullptr;
	static StreamPeerSSL *create() { return _create ? _create() : nullptr; }
};

#endif // QV_STREAM_PEER_SSL_H
