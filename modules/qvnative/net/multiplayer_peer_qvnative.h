#ifndef QV_NATIVE_MULTIPLAYER_PEER_QVNATIVE_H
#define QV_NATIVE_MULTIPLAYER_PEER_QVNATIVE_H

// MultiplayerPeerQVNative: a multiplayer transport a native library
// implements. Unbound it looks disconnected: not a server, refusing new
// connections, no packets, unreliable transfers.

#include "core/io/networked_multiplayer_peer.h"
#include "modules/qvnative/include/quoven_native.h"

class MultiplayerPeerQVNative : public NetworkedMultiplayerPeer {
	QVCLASS(MultiplayerPeerQVNative, NetworkedMultiplayerPeer);

protected:
	static void _bind_methods();

public:
	const quoven_net_multiplayer_peer *interface = nullptr; // the library's; null while unbound

	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	int get_max_packet_size() const override;
	void set_transfer_mode(TransferMode p_mode) override;
	TransferMode get_transfer_mode() const override;
	void set_target_peer(int p_peer_id) override;
	int get_packet_peer() const override;
	bool is_server() const override;
	void poll() override;
	int get_unique_id() const override;
	void set_refuse_new_connections(bool p_enable) override;
	bool is_refusing_new_connections() const override;
	ConnectionStatus get_connection_status() const override;
};

#endif // QV_NATIVE_MULTIPLAYER_PEER_QVNATIVE_H
