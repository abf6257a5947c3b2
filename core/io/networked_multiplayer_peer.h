#ifndef QV_NETWORKED_MULTIPLAYER_PEER_H
#define QV_NETWORKED_MULTIPLAYER_PEER_H

// NetworkedMultiplayerPeer: the transport interface of the multiplayer
// layer: a packet peer connected to several peers at once, each known by a
// positive id (the server is 1). Callers pick each packet's destination (0
// every peer, -n every peer but n) and delivery guarantee; poll takes in
// the transport's events and emits the connection signals synchronously.
// Holds no state; concrete transports implement every operation.

#include "core/io/packet_peer.h"

class NetworkedMultiplayerPeer : public PacketPeer {
	QVCLASS(NetworkedMultiplayerPeer, PacketPeer);

protected:
	static void _bind_methods();

public:
	enum {
		TARGET_PEER_BROADCAST = 0,
		TARGET_PEER_SERVER = 1
	};

	enum TransferMode : int {
		TRANSFER_MODE_UNRELIABLE,
		TRANSFER_MODE_UNRELIABLE_ORDERED,
		TRANSFER_MODE_RELIABLE,
	};

	enum ConnectionStatus {
		CONNECTION_DISCONNECTED,
		CONNECTION_CONNECTING,
		CONNECTION_CONNECTED,
	};

	virtual void set_transfer_mode(TransferMode p_mode) = 0;
	virtual TransferMode get_transfer_mode() const = 0;
	virtual void set_target_peer(int p_peer_id) = 0;
	virtual int get_packet_peer() const = 0;
	virtual bool is_server() const = 0;
	virtual void poll() = 0;
	virtual int get_unique_id() const = 0;
	virtual void set_refuse_new_connections(bool p_enable) = 0;
	virtual bool is_refusing_new_connections() const = 0;
	virtual ConnectionStatus get_connection_status() const = 0;
};

#endif // QV_NETWORKED_MULTIPLAYER_PEER_H
