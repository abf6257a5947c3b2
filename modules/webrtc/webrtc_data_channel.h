#ifndef QV_WEBRTC_DATA_CHANNEL_H
#define QV_WEBRTC_DATA_CHANNEL_H

// WebRTCDataChannel: one data channel of a WebRTC peer connection, seen as
// a packet peer with a ready state, its settings and the kind of the last
// packet read. Abstract: the engine ships no transport, so every channel
// comes from a native library (WebRTCDataChannelQVNative).

#include "core/io/packet_peer.h"

class WebRTCDataChannel : public PacketPeer {
	QVCLASS(WebRTCDataChannel, PacketPeer);

public:
	// Fixed width (as ChannelState): the library may answer any int.
	enum WriteMode : int32_t {
		WRITE_MODE_TEXT,
		WRITE_MODE_BINARY,
	};

	enum ChannelState : int32_t {
		STATE_CONNECTING,
		STATE_OPEN,
		STATE_CLOSING,
		STATE_CLOSED
	};

protected:
	static void _bind_methods();

public:
	virtual void set_write_mode(WriteMode mode) = 0;
	virtual WriteMode get_write_mode() const = 0;
	virtual bool was_string_packet() const = 0;

	virtual ChannelState get_ready_state() const = 0;
	virtual String get_label() const = 0;
	virtual bool is_ordered() const = 0;
	virtual int get_id() const = 0;
	virtual int get_max_packet_life_time() const = 0;
	virtual int get_max_retransmits() const = 0;
	virtual String get_protocol() const = 0;
	virtual bool is_negotiated() const = 0;

	virtual Error poll() = 0;
	virtual void close() = 0;
};

#endif // QV_WEBRTC_DATA_CHANNEL_H
