#ifndef QV_WEBSOCKET_MULTIPLAYER_PEER_H
#define QV_WEBSOCKET_MULTIPLAYER_PEER_H

// WebSocketMultiplayerPeer: WebSocket connections as the multiplayer
// transport. In multiplayer mode every message carries a 9-byte relay
// header (type, from, to; little-endian ids); the server (id 1) relays
// client packets to their targets and announces joins and leaves with
// system messages. Base of the client and the server.

#include "core/io/networked_multiplayer_peer.h"
#include "core/templates/list.h"
#include "core/templates/map.h"
#include "modules/websocket/websocket_peer.h"

class WebSocketMultiplayerPeer : public NetworkedMultiplayerPeer {
	QVCLASS(WebSocketMultiplayerPeer, NetworkedMultiplayerPeer);

public:
	enum {
		SYS_NONE = 0,
		SYS_PEER_ADDED = 1,
		SYS_PEER_REMOVED = 2,
		SYS_ASSIGN_ID = 3,
		PROTO_SIZE = 9,
	};

protected:
	struct QueuedPacket {
		int from = 0;
		int to = 0;
		uint8_t *data = nullptr; // owned; engine allocator
		uint32_t data_size = 0;
	};

	List<QueuedPacket> _incoming_packets; // application packets for us, oldest first
	Map<int, Ref<WebSocketPeer>> _peers; // server: connections by id; client: announced ids, null refs
	QueuedPacket _current; // the packet last handed out; valid until the next get_packet
	bool _is_multiplayer = false; // the relay protocol is in use
	int _target = 0; // target of the next put_packet
	int _unique_id = 0; // 1 on a server, assigned by the server on a client
	bool _refuse_connections = false;

	static void _bind_methods();

	PoolVector<uint8_t> _make_pkt(uint8_t p_type, int32_t p_from, int32_t p_to, const uint8_t *p_data, uint32_t p_data_size);
	void _send_sys(Ref<WebSocketPeer> p_peer, uint8_t p_type, int32_t p_peer_id);
	void _store_pkt(int32_t p_from, int32_t p_to, const uint8_t *p_data, uint32_t p_data_size);
	Error _server_relay(int32_t p_from, int32_t p_to, const uint8_t *p_buffer, uint32_t p_buffer_size);
	void _free_current();

public:
	void _process_multiplayer(Ref<WebSocketPeer> p_peer, uint32_t p_peer_id);
	void _reset_state();

	virtual Error set_buffers(int p_in_buffer, int p_in_packets, int p_out_buffer, int p_out_packets) = 0;
	virtual Ref<WebSocketPeer> get_peer(int p_peer_id) const = 0;

	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;

	void set_transfer_mode(TransferMode p_mode) override {}
	TransferMode get_transfer_mode() const override { return TRANSFER_MODE_RELIABLE; }
	void set_target_peer(int p_target_peer) override { _target = p_target_peer; }
	int get_packet_peer() const override;
	int get_unique_id() const override { return _unique_id; }
	void set_refuse_new_connections(bool p_enable) override { _refuse_connections = p_enable; }
	bool is_refusing_new_connections() const override { return _refuse_connections; }

	WebSocketMultiplayerPeer() {}
	~WebSocketMultiplayerPeer();
};

// The shift of a buffer size setting in KiB (p_kb) or of a packet count:
// the value rounded up to a power of two, at least 1 KiB or 1 packet.
int ws_buffer_shift(int p_kb);
int ws_packet_shift(int p_count);
// An int project setting, or p_default when the project has none.
int ws_setting(const char *p_name, int p_default);

#endif // QV_WEBSOCKET_MULTIPLAYER_PEER_H
