#ifndef QV_STREAM_PEER_TCP_H
#define QV_STREAM_PEER_TCP_H

// StreamPeerTCP: one TCP connection as a stream peer, opened here or handed
// over by TCP_Server. The socket is non-blocking in every state; blocking
// reads and writes wait in the socket's poll. A connection attempt advances
// only when the peer is polled (get_status or any transfer) and gives up
// after network/limits/tcp/connect_timeout_seconds.
//
// Sharing between threads: one thread may read or wait while another
// writes, and any thread may shut the connection down (shutdown) to wake
// them; nothing else is safe. A connection that fails inside a transfer
// is shut down at once, but its descriptor is released only once no
// thread is inside a transfer or wait any more, so a descriptor is never
// reused under a thread still waiting on it.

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
	IP_Address peer_host; // empty while not connected
	uint16_t peer_port = 0;
	int blocking_timeout = -1; // ms a blocking transfer may wait in all; -1 for no limit
	// What threads sharing the peer read and change together (the status,
	// the count of threads inside a transfer or wait, and their lock); kept
	// in the source so this widely read header stays light. Owned, never null.
	struct Shared;
	Shared *shared;

	struct Use; // counts a thread in the shared state for the scope of a transfer or wait

	Status _status() const;
	void _set_status(Status p_status);

	Error _connect(const String &p_address, int p_port);
	Error _poll_connection();
	Error write(const uint8_t *p_data, int p_bytes, int &r_sent, bool p_block);
	Error read(uint8_t *p_buffer, int p_bytes, int &r_received, bool p_block);
	// Waits in the socket's poll until p_deadline (a msec clock value; 0 for none): OK, ERR_TIMEOUT or FAILED.
	Error _wait_until(NetSocket::PollType p_type, uint64_t p_deadline) const;
	uint64_t _blocking_deadline() const;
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

	// The longest a blocking get_data or put_data waits in all, in ms; -1 (the
	// default) waits as long as it takes. One that runs out ends the
	// connection (the stream's place is lost) and answers ERR_TIMEOUT.
	void set_blocking_timeout(int p_msec) { blocking_timeout = p_msec; }
	int get_blocking_timeout() const { return blocking_timeout; }
	// Waits at most p_msec (negative: no limit) until bytes (or the peer's end) can be read
	// (POLL_TYPE_IN), or a write can go out or a connection attempt settles
	// (POLL_TYPE_OUT): OK, ERR_TIMEOUT, or FAILED when there is no connection
	// (a shut-down connection reads as its end). Reads nothing.
	Error wait(NetSocket::PollType p_type, int p_msec);
	// Ends the connection from any thread (see the sharing rules above).
	void shutdown();

	// The connect time limit in milliseconds, from the project setting (30 s without one).
	static uint64_t connect_timeout_msec();

	StreamPeerTCP();
	~StreamPeerTCP() override;
};

#endif // QV_STREAM_PEER_TCP_H
