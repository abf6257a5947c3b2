#ifndef QV_NET_SOCKET_H
#define QV_NET_SOCKET_H

// NetSocket: one TCP or UDP endpoint over IPv4, IPv6 or both, driven
// non-blocking by the peers and servers above it. Code never names the
// platform class: create() asks the factory the platform installs during its
// core set-up. Not registered with the class registry; scripts never see a
// socket. Dropping the last reference closes the descriptor.
//
// Errors fold into three answers: ERR_BUSY (would block, try again later),
// OK, and FAILED or a more specific code; a failed bind, listen or connect
// leaves the socket closed.

#include "core/io/ip.h"
#include "core/io/ip_address.h"
#include "core/object/reference.h"

class NetSocket : public Reference {
	QVCLASS(NetSocket, Reference);

public:
	enum PollType {
		POLL_TYPE_IN,
		POLL_TYPE_OUT,
		POLL_TYPE_IN_OUT
	};

	enum Type {
		TYPE_NONE,
		TYPE_TCP,
		TYPE_UDP,
	};

	static inline NetSocket *(*_create)() = nullptr; // the platform's factory; set once at start-up

	// A new closed socket, or null (reported) when no platform installed one.
	static Ref<NetSocket> create();

	// p_ip_type may be rewritten to IPv4 when a dual-stack socket cannot be made.
	virtual Error open(Type p_type, IP::Type &r_ip_type) = 0;
	virtual void close() = 0;
	// Ends both directions of a stream without releasing the descriptor: a
	// wait, read or write blocked on another thread returns at once, and so
	// does every later one. Safe while another thread uses the socket (a
	// close is not: the descriptor could be reused under it).
	virtual void shutdown() = 0;
	virtual Error bind(IP_Address p_addr, uint16_t p_port) = 0;
	virtual Error listen(int p_max_pending) = 0;
	// ERR_BUSY while a non-blocking connection is in progress; call again.
	virtual Error connect_to_host(IP_Address p_addr, uint16_t p_port) = 0;
	// OK when ready, ERR_BUSY on time-out (ms; negative waits forever).
	virtual Error poll(PollType p_type, int p_timeout) const = 0;
	virtual Error recv(uint8_t *p_buffer, int p_len, int &r_read) = 0;
	virtual Error recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port, bool p_peek = false) = 0;
	virtual Error send(const uint8_t *p_buffer, int p_len, int &r_sent) = 0;
	virtual Error sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) = 0;
	virtual Ref<NetSocket> accept(IP_Address &r_ip, uint16_t &r_port) = 0;

	virtual bool is_open() const = 0;
	virtual int get_available_bytes() const = 0; // -1 on failure

	virtual Error set_broadcasting_enabled(bool p_enabled) = 0;
	virtual void set_blocking_enabled(bool p_enabled) = 0;
	virtual void set_ipv6_only_enabled(bool p_enabled) = 0;
	virtual void set_tcp_no_delay_enabled(bool p_enabled) = 0;
	virtual void set_reuse_address_enabled(bool p_enabled) = 0;
	virtual Error join_multicast_group(const IP_Address &p_multi_address, String p_if_name) = 0;
	virtual Error leave_multicast_group(const IP_Address &p_multi_address, String p_if_name) = 0;
};

#endif // QV_NET_SOCKET_H
