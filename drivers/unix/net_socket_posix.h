#ifndef QV_NET_SOCKET_POSIX_H
#define QV_NET_SOCKET_POSIX_H

// NetSocketPosix: NetSocket over BSD sockets. Descriptors are close-on-exec;
// stream sends use MSG_NOSIGNAL so a closed peer is an error, not SIGPIPE.
// errno is read only right after the failing call and folded into
// would-block, already-connected, in-progress or other. A signal that
// interrupts a call is not an error of the socket: transfers are retried,
// and a poll waits on for what is left of its time.

#include "core/io/net_socket.h"

struct sockaddr_storage;

class NetSocketPosix : public NetSocket {
	QVCLASS(NetSocketPosix, NetSocket);

	int _sock = -1; // -1 while closed
	IP::Type _ip_type = IP::TYPE_NONE; // the type opened for; IPv4 after a dual-stack fallback
	bool _is_stream = false; // opened as TCP

	enum SocketErrorKind {
		SOCKET_ERR_WOULD_BLOCK,
		SOCKET_ERR_IS_CONNECTED,
		SOCKET_ERR_IN_PROGRESS,
		SOCKET_ERR_OTHER
	};

	SocketErrorKind _get_socket_error() const;
	bool _can_use_ip(const IP_Address &p_ip, bool p_for_bind) const;
	Error _change_multicast_group(IP_Address p_ip, String p_if_name, bool p_add);
	Error _transfer_error() const; // the error of a failed send or receive

	NetSocketPosix(int p_sock, IP::Type p_ip_type, bool p_is_stream);

public:
	static NetSocket *_create_func();
	static void make_default();
	// Fills p_addr (zeroed first) and returns its length; 0 when the address does not suit p_ip_type.
	static size_t _set_addr_storage(struct sockaddr_storage *p_addr, const IP_Address &p_ip, uint16_t p_port, IP::Type p_ip_type);
	static void _set_ip_port(struct sockaddr_storage *p_addr, IP_Address &r_ip, uint16_t &r_port);

	Error open(Type p_sock_type, IP::Type &r_ip_type) override;
	void close() override;
	void shutdown() override;
	Error bind(IP_Address p_addr, uint16_t p_port) override;
	Error listen(int p_max_pending) override;
	Error connect_to_host(IP_Address p_host, uint16_t p_port) override;
	Error poll(PollType p_type, int p_timeout) const override;
	Error recv(uint8_t *p_buffer, int p_len, int &r_read) override;
	Error recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port, bool p_peek = false) override;
	Error send(const uint8_t *p_buffer, int p_len, int &r_sent) override;
	Error sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) override;
	Ref<NetSocket> accept(IP_Address &r_ip, uint16_t &r_port) override;

	bool is_open() const override { return _sock != -1; }
	int get_available_bytes() const override;

	Error set_broadcasting_enabled(bool p_enabled) override;
	void set_blocking_enabled(bool p_enabled) override;
	void set_ipv6_only_enabled(bool p_enabled) override;
	void set_tcp_no_delay_enabled(bool p_enabled) override;
	void set_reuse_address_enabled(bool p_enabled) override;
	virtual void set_reuse_port_enabled(bool p_enabled);
	Error join_multicast_group(const IP_Address &p_multi_address, String p_if_name) override;
	Error leave_multicast_group(const IP_Address &p_multi_address, String p_if_name) override;

	NetSocketPosix() {}
	~NetSocketPosix() override;
};

#endif // QV_NET_SOCKET_POSIX_H
