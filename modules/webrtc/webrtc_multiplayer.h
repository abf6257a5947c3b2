#ifndef QV_WEBRTC_MULTIPLAYER_H
#define QV_WEBRTC_MULTIPLAYER_H

// WebRTCMultiplayer: the multiplayer transport over WebRTC connections the
// game negotiates itself. Per remote peer it keeps the connection and three
// negotiated data channels (reliable, ordered, unreliable; ids 1-3), and
// announces the peer once the connection and all three are open. Mesh mode
// treats every peer alike; server-compatibility mode waits for peer 1
// before it counts as connected and falls back to disconnected when peer 1
// leaves. Packets are read one peer at a time in rotation, so every peer
// with packets gets a turn; nothing is copied. It never closes a connection
// or a channel: removing a peer only drops references.

#include "core/io/networked_multiplayer_peer.h"
#include "core/templates/map.h"
#include "modules/webrtc/webrtc_peer_connection.h"

class WebRTCMultiplayer : public NetworkedMultiplayerPeer {
	QVCLASS(WebRTCMultiplayer, NetworkedMultiplayerPeer);

public:
	enum {
		CH_RELIABLE = 0,
		CH_ORDERED = 1,
		CH_UNRELIABLE = 2,
		CH_RESERVED_MAX = 3
	};

protected:
	static void _bind_methods();

private:
	class ConnectedPeer : public Reference {
	public:
		Ref<WebRTCPeerConnection> connection; // as given to add_peer
		Vector<Ref<WebRTCDataChannel>> channels; // exactly CH_RESERVED_MAX entries, by channel index
		bool connected = false; // connection and every channel seen open; cleared on removal

		ConnectedPeer() { channels.resize(CH_RESERVED_MAX); }
	};

	int32_t unique_id = 0; // ours; 0 before initialize and after close
	int32_t target_peer = 0; // >0 one peer, 0 all, <0 all but -target_peer
	bool refuse_connections = false;
	ConnectionStatus connection_status = CONNECTION_DISCONNECTED;
	TransferMode transfer_mode = TRANSFER_MODE_RELIABLE;
	int32_t next_packet_peer = 0; // sender of the next get_packet; 0: none selected
	bool server_compat = false;
	Map<int, Ref<ConnectedPeer>> peer_map; // by peer id, walked in ascending order

	void _peer_to_dict(Ref<ConnectedPeer> p_connected_peer, Dictionary &r_dict);
	bool _has_packet(const Ref<ConnectedPeer> &p_peer) const;
	void _find_next_peer();
	void _announce_server_arrival();

public:
	Error initialize(int p_self_id, bool p_server_compat = false);
	Error add_peer(Ref<WebRTCPeerConnection> p_peer, int p_peer_id, int p_unreliable_lifetime = 1);
	void remove_peer(int p_peer_id);
	bool has_peer(int p_peer_id) const { return peer_map.has(p_peer_id); }
	Dictionary get_peer(int p_peer_id);
	Dictionary get_peers();
	void close();

	// PacketPeer
	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	int get_max_packet_size() const override { return 1200; }

	// NetworkedMultiplayerPeer
	void set_transfer_mode(TransferMode p_mode) override { transfer_mode = p_mode; }
	TransferMode get_transfer_mode() const override { return transfer_mode; }
	void set_target_peer(int p_peer_id) override { target_peer = p_peer_id; }
	int get_packet_peer() const override { return next_packet_peer; }
	bool is_server() const override { return unique_id == TARGET_PEER_SERVER; }
	void poll() override;
	int get_unique_id() const override;
	void set_refuse_new_connections(bool p_enable) override { refuse_connections = p_enable; }
	bool is_refusing_new_connections() const override { return refuse_connections; }
	ConnectionStatus get_connection_status() const override { return connection_status; }

	~WebRTCMultiplayer();
};

#endif // QV_WEBRTC_MULTIPLAYER_H
