#ifndef QV_PACKET_PEER_UDP_H
#define QV_PACKET_PEER_UDP_H

// PacketPeerUDP: the packet peer over one UDP socket, in three modes:
// unconnected (listen, receive from anyone, send to set_dest_address),
// connected (connect_to_host: one remote host only) and shared (a UDPServer
// files one sender's datagrams here and the peer sends through the server's
// socket). Received datagrams wait in a ring of records: 16 address bytes,
// port and size as 32-bit host-order words, then the payload.

#include "core/io/ip_address.h"
#include "core/io/net_socket.h"
#include "core/io/packet_peer.h"

class UDPServer;

class PacketPeerUDP : public PacketPeer {
	QVCLASS(PacketPeerUDP, PacketPeer);

protected:
	enum {
		PACKET_BUFFER_SIZE = 65536,
		RECORD_HEADER_SIZE = 24,
		MAX_READS_PER_POLL = 4096, // datagrams one poll takes off the socket at most
	};

	RingBuffer<uint8_t> rb; // queued datagram records
	uint8_t recv_buffer[PACKET_BUFFER_SIZE]; // each datagram as received
	uint8_t packet_buffer[PACKET_BUFFER_SIZE]; // the payload handed out by get_packet
	IP_Address packet_ip; // sender of the last packet taken
	int packet_port = 0;
	int queue_count = 0; // records in rb
	IP_Address peer_addr; // destination of sends
	int peer_port = 0;
	bool connected = false; // connected or shared mode
	bool blocking = true; // retry sends the socket cannot take yet
	bool broadcast = false; // applied whenever this peer opens its socket
	UDPServer *udp_server = nullptr; // the server whose socket is shared; not owned
	Ref<NetSocket> _sock; // null without a platform socket

	static void _bind_methods();

	String _get_packet_ip() const { return get_packet_address(); }
	Error _set_dest_address(const String &p_address, int p_port);
	Error _poll();
	Error _open_for(const IP_Address &p_target, bool p_apply_broadcast);

public:
	void set_blocking_mode(bool p_enable) { blocking = p_enable; }

	Error listen(int p_port, const IP_Address &p_bind_address = IP_Address("*"), int p_recv_buffer_size = 65536);
	void close();
	Error wait();
	bool is_listening() const;

	Error connect_shared_socket(Ref<NetSocket> p_sock, IP_Address p_ip, uint16_t p_port, UDPServer *p_server);
	void disconnect_shared_socket();
	Error store_packet(IP_Address p_ip, uint32_t p_port, uint8_t *p_buf, int p_buf_size);

	Error connect_to_host(const IP_Address &p_host, int p_port);
	bool is_connected_to_host() const { return connected; }

	IP_Address get_packet_address() const { return packet_ip; }
	int get_packet_port() const { return packet_port; }
	// Refused (reported, ERR_LOCKED) while connected: the connected host stays the destination.
	void set_dest_address(const IP_Address &p_address, int p_port);

	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	int get_available_packet_count() const override;
	int get_max_packet_size() const override { return 512; }

	void set_broadcast_enabled(bool p_enabled);
	Error join_multicast_group(IP_Address p_multi_address, String p_if_name);
	Error leave_multicast_group(IP_Address p_multi_address, String p_if_name);

	PacketPeerUDP();
	~PacketPeerUDP() override;
};

#endif // QV_PACKET_PEER_UDP_H
