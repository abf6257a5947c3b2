#ifndef QV_WEBSOCKET_PEER_H
#define QV_WEBSOCKET_PEER_H

// WebSocketPeer: one open WebSocket connection as a packet peer whose
// packets are whole messages. Abstract; the module's create hook makes the
// wslay implementation. Clients own one (peer 1), servers one per client.

#include "core/io/ip_address.h"
#include "core/io/packet_peer.h"

class WebSocketPeer : public PacketPeer {
	QVCLASS(WebSocketPeer, PacketPeer);

public:
	enum WriteMode : int {
		WRITE_MODE_TEXT,
		WRITE_MODE_BINARY,
	};

	// Installed by the module's registration; null until then.
	static inline WebSocketPeer *(*_create)() = nullptr;
	static WebSocketPeer *create() { return _create ? _create() : nullptr; }

	virtual WriteMode get_write_mode() const = 0;
	virtual void set_write_mode(WriteMode p_mode) = 0;
	virtual void close(int p_code = 1000, String p_reason = "") = 0;
	virtual bool is_connected_to_host() const = 0;
	virtual IP_Address get_connected_host() const = 0;
	virtual uint16_t get_connected_port() const = 0;
	virtual bool was_string_packet() const = 0;
	virtual void set_no_delay(bool p_enabled) = 0;

protected:
	static void _bind_methods();
	String _get_connected_host_text() const { return get_connected_host(); }
};

#endif // QV_WEBSOCKET_PEER_H
