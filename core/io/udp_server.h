#ifndef QV_UDP_SERVER_H
#define QV_UDP_SERVER_H

// UDPServer: UDP in a connection-like shape. One bound socket receives every
// datagram; each distinct sender (address and port) gets a PacketPeerUDP in
// shared mode. poll drains the socket and files each datagram under its
// sender; new senders wait in a bounded pending list until take_connection.
// Pending peers belong to the server; taken ones to their callers, and they
// leave the active list themselves when they close.

#include "core/io/packet_peer_udp.h"
#include "core/templates/vector.h"

class UDPServer : public Reference {
	QVCLASS(UDPServer, Reference);

	struct Peer {
		PacketPeerUDP *peer = nullptr; // active: not owned; pending: holds one reference
		IP_Address ip;
		uint16_t port = 0;
		bool operator==(const Peer &p_other) const { return ip == p_other.ip && port == p_other.port; }
	};

	enum {
		MAX_READS_PER_POLL = 4096, // datagrams one poll takes off the socket at most
	};

	uint8_t recv_buffer[65536]; // each datagram as received
	int bind_port = 0;
	IP_Address bind_address;
	Vector<Peer> peers; // taken, in order taken
	Vector<Peer> pending; // not yet taken, in order of arrival
	int max_pending_connections = 16; // 0 refuses every new sender
	Ref<NetSocket> _sock; // the shared bound socket

	static void _release_pending(const Peer &p_peer);
	static int _find(const Vector<Peer> &p_list, const Peer &p_peer);

protected:
	static void _bind_methods();

public:
	void remove_peer(IP_Address p_ip, int p_port);
	Error listen(uint16_t p_port, const IP_Address &p_bind_address = IP_Address("*"));
	Error poll();
	bool is_listening() const;
	bool is_connection_available() const;
	void set_max_pending_connections(int p_max);
	int get_max_pending_connections() const { return max_pending_connections; }
	Ref<PacketPeerUDP> take_connection();
	void stop();

	UDPServer();
	~UDPServer() override;
};

#endif // QV_UDP_SERVER_H
