#ifndef QV_NATIVE_STREAM_PEER_QVNATIVE_H
#define QV_NATIVE_STREAM_PEER_QVNATIVE_H

// StreamPeerQVNative: a byte stream whose transport a native library
// implements; every operation forwards to the bound record, and an unbound
// peer reports and answers neutral values.

#include "core/io/stream_peer.h"
#include "modules/qvnative/include/quoven_native.h"

class StreamPeerQVNative : public StreamPeer {
	QVCLASS(StreamPeerQVNative, StreamPeer);

protected:
	static void _bind_methods() {}

public:
	const quoven_net_stream_peer *interface = nullptr; // the library's; null while unbound

	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;
	int get_available_bytes() const override;
};

#endif // QV_NATIVE_STREAM_PEER_QVNATIVE_H
