#ifndef QV_STREAM_PEER_TCP_H
#define QV_STREAM_PEER_TCP_H

// StreamPeerTCP: one TCP connection as a stream peer, opened here or handed
// over by TCP_Server. The socket is non-blocking in every state; blocking
// reads and writes wait in the socket's poll. A connection attempt advances
// only when the peer is polled (get_status or any transfer) and gives up
// after network/limits/tcp/connect_timeout_seconds.

#include "core/io/ip_address.h"
#include "core/io/net_socket.h"
#include "core/io/stream_peer.h"

class StreamPeerTCP : public StreamPeer {
	QVCLASS(StreamPeerTCP, StreamPeer);

public:
	enum Status {
		STATUS_NONE,
		STATUS_CONNECTING,
		STATUS_CONNECTED,
		STATUS_ERROR,
	};

protected:
	Ref<NetSocket> _sock; // null without a platform socket; reused across connections
	uint64_t timeout = 0; // msec clock value after which a pending attempt fails
	Status status = STATUS_NONE;
	IP_Address peer_host; // empty while not connected
	uint16_t peer_port = 0;

	Error _connect(const String &p_address, int p_port);
	Error _poll_connection();
	Error write(const uint8_t *p_data, int p_bytes, int &r_sent, bool p_block);
	Error read(uint8_t *p_buffer, int p_bytes, int &r_received, bool p_block);
	// FAILED when not connected; OK with r_wait set while still connecting.
	Error _read_check(bool &r_wait);

	static void _bind_methods();

public:
	void accept_socket(Ref<NetSocket> p_sock, IP_Address p_host, uint16_t p_port);

	Error connect_to_host(const IP_Address &p_host, uint16_t p_port);
	bool is_connected_to_host() const;
	IP_Address get_connected_host() const { return peer_host; }
	uint16_t get_connected_port() const { return peer_port; }
	void disconnect_from_host();

	int get_available_bytes() const override;
	Status get_status();
	void set_no_delay(bool p_enabled);

	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;

	// The connect time limit in milliseconds, from the project setting (30 s without one).
	static uint64_t connect_timeout_msec();

	StreamPeerTCP();
	~StreamPeerTCP() override;
};

#endif // QV_STREAM_PEER_TCP_H
