/*
 * Wraps one socket descriptor and translates between the engine's addresses and error codes and
 * those of the system. open picks the address family and records it in _ip_type, which later
 * decides which addresses are accepted and how they are laid out for bind, connect and sendto. A
 * failed system call leaves its reason in errno, which _get_socket_error sorts into a few kinds. A
 * failed bind or listen, or a connect that is refused outright, also closes the socket, so the
 * caller must open it again before another try.
 */
#include "drivers/unix/net_socket_posix.h"

#include "core/string/print_string.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

// Milliseconds on a clock that setting the system time does not move, so a deadline built on it
// stays right: 12 s and 345678901 ns give 12345.
static int64_t _now_msec() {
	struct timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Fills p_addr in the layout of the socket's own family and returns the length the system call
// needs, or 0 when the address does not fit that family. TYPE_ANY uses the IPv6 layout because
// open gave it an IPv6 socket, so even an IPv4 address is passed there in its 16-byte form.
size_t NetSocketPosix::_set_addr_storage(struct sockaddr_storage *p_addr, const IP_Address &p_ip, uint16_t p_port, IP::Type p_ip_type) {
	memset(p_addr, 0, sizeof(struct sockaddr_storage));
	if (p_ip_type == IP::TYPE_IPV6 || p_ip_type == IP::TYPE_ANY) {
		ERR_FAIL_COND_V(!p_ip.is_wildcard() && p_ip_type == IP::TYPE_IPV6 && p_ip.is_ipv4(), 0);
		struct sockaddr_in6 *addr6 = (struct sockaddr_in6 *)p_addr;
		addr6->sin6_family = AF_INET6;
		addr6->sin6_port = htons(p_port);
		if (p_ip.is_valid()) {
			memcpy(&addr6->sin6_addr.s6_addr, p_ip.get_ipv6(), 16);
		} else {
			// An address that is not valid, such as the wildcard, stands for every local address.
			addr6->sin6_addr = in6addr_any;
		}
		return sizeof(struct sockaddr_in6);
	}
	ERR_FAIL_COND_V(!p_ip.is_wildcard() && !p_ip.is_ipv4(), 0);
	struct sockaddr_in *addr4 = (struct sockaddr_in *)p_addr;
	addr4->sin_family = AF_INET;
	addr4->sin_port = htons(p_port);
	if (p_ip.is_valid()) {
		memcpy(&addr4->sin_addr.s_addr, p_ip.get_ipv4(), 4);
	} else {
		addr4->sin_addr.s_addr = INADDR_ANY;
	}
	return sizeof(struct sockaddr_in);
}

// Leaves r_ip and r_port untouched for any other family.
void NetSocketPosix::_set_ip_port(struct sockaddr_storage *p_addr, IP_Address &r_ip, uint16_t &r_port) {
	if (p_addr->ss_family == AF_INET) {
		struct sockaddr_in *addr4 = (struct sockaddr_in *)p_addr;
		r_ip.set_ipv4((const uint8_t *)&(addr4->sin_addr.s_addr));
		r_port = ntohs(addr4->sin_port);
	} else if (p_addr->ss_family == AF_INET6) {
		struct sockaddr_in6 *addr6 = (struct sockaddr_in6 *)p_addr;
		r_ip.set_ipv6(addr6->sin6_addr.s6_addr);
		r_port = ntohs(addr6->sin6_port);
	}
}

NetSocket *NetSocketPosix::_create_func() {
	return memnew(NetSocketPosix);
}

void NetSocketPosix::make_default() {
	_create = &_create_func;
}

NetSocketPosix::NetSocketPosix(int p_sock, IP::Type p_ip_type, bool p_is_stream) :
		_sock(p_sock), _ip_type(p_ip_type), _is_stream(p_is_stream) {}

NetSocketPosix::~NetSocketPosix() {
	close();
}

// Must run straight after the failed call, before anything else can overwrite errno. Only the last
// kind is logged, since the others are normal states of a non-blocking socket.
NetSocketPosix::SocketErrorKind NetSocketPosix::_get_socket_error() const {
	int err = errno;
	if (err == EAGAIN || err == EWOULDBLOCK) {
		return SOCKET_ERR_WOULD_BLOCK;
	}
	if (err == EISCONN) {
		return SOCKET_ERR_IS_CONNECTED;
	}
	if (err == EINPROGRESS || err == EALREADY) {
		return SOCKET_ERR_IN_PROGRESS;
	}
	print_verbose("Socket error: " + itos(err));
	return SOCKET_ERR_OTHER;
}

// ERR_BUSY tells the caller to try again later; FAILED is a real error. The socket stays open in
// both cases.
Error NetSocketPosix::_transfer_error() const {
	return _get_socket_error() == SOCKET_ERR_WOULD_BLOCK ? ERR_BUSY : FAILED;
}

// A bind may name the wildcard, while a destination or a multicast group needs a valid address.
// Beyond that the family must match: a TYPE_IPV4 socket refuses an IPv6 address, and a TYPE_ANY
// socket takes both.
bool NetSocketPosix::_can_use_ip(const IP_Address &p_ip, bool p_for_bind) const {
	if (p_for_bind && !(p_ip.is_valid() || p_ip.is_wildcard())) {
		return false;
	} else if (!p_for_bind && !p_ip.is_valid()) {
		return false;
	}
	IP::Type type = p_ip.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	return !(_ip_type != IP::TYPE_ANY && !p_ip.is_wildcard() && _ip_type != type);
}

// ip_type is also an output: it changes to TYPE_IPV4 when TYPE_ANY was asked for and the system
// could not create an IPv6 socket.
Error NetSocketPosix::open(Type p_sock_type, IP::Type &ip_type) {
	ERR_FAIL_COND_V(is_open(), ERR_ALREADY_IN_USE);
	ERR_FAIL_COND_V(ip_type > IP::TYPE_ANY || ip_type < IP::TYPE_NONE, ERR_INVALID_PARAMETER);
	int family = ip_type == IP::TYPE_IPV4 ? AF_INET : AF_INET6;
	int protocol = p_sock_type == TYPE_TCP ? IPPROTO_TCP : IPPROTO_UDP;
	int type = p_sock_type == TYPE_TCP ? SOCK_STREAM : SOCK_DGRAM;
	_sock = socket(family, type, protocol);
	if (_sock == -1 && ip_type == IP::TYPE_ANY) {
		ip_type = IP::TYPE_IPV4;
		family = AF_INET;
		_sock = socket(family, type, protocol);
	}
	ERR_FAIL_COND_V(_sock == -1, FAILED);
	// Set before the option calls below, which check _ip_type to decide whether they apply.
	_ip_type = ip_type;
	if (family == AF_INET6) {
		// TYPE_ANY turns the restriction off, so that one IPv6 socket carries IPv4 traffic too.
		set_ipv6_only_enabled(ip_type != IP::TYPE_ANY);
	}
	if (protocol == IPPROTO_UDP) {
		set_broadcasting_enabled(false);
	}
	_is_stream = p_sock_type == TYPE_TCP;
	// Keeps the descriptor from leaking into programs started by a child process.
	int flags = fcntl(_sock, F_GETFD, 0);
	if (flags != -1) {
		fcntl(_sock, F_SETFD, flags | FD_CLOEXEC);
	}
	return OK;
}

// Can be called repeatedly: the descriptor is set to -1, so the destructor does not close a number
// the system may have given out again.
void NetSocketPosix::close() {
	if (_sock != -1) {
		::close(_sock);
	}
	_sock = -1;
	_ip_type = IP::TYPE_NONE;
	_is_stream = false;
}

Error NetSocketPosix::bind(IP_Address p_addr, uint16_t p_port) {
	ERR_FAIL_COND_V(!is_open(), ERR_UNCONFIGURED);
	ERR_FAIL_COND_V(!_can_use_ip(p_addr, true), ERR_INVALID_PARAMETER);
	struct sockaddr_storage addr;
	size_t addr_size = _set_addr_storage(&addr, p_addr, p_port, _ip_type);
	if (::bind(_sock, (struct sockaddr *)&addr, addr_size) != 0) {
		// Called only for its log line; the result is not needed.
		_get_socket_error();
		print_verbose("Failed to bind socket.");
		close();
		return ERR_UNAVAILABLE;
	}
	return OK;
}

Error NetSocketPosix::listen(int p_max_pending) {
	ERR_FAIL_COND_V(!is_open(), ERR_UNCONFIGURED);
	if (::listen(_sock, p_max_pending) != 0) {
		_get_socket_error();
		print_verbose("Failed to listen from socket.");
		close();
		return FAILED;
	}
	return OK;
}

// On a non-blocking socket this can be called again to follow the attempt: ERR_BUSY while it is
// under way, OK once connected.
Error NetSocketPosix::connect_to_host(IP_Address p_host, uint16_t p_port) {
	ERR_FAIL_COND_V(!is_open(), ERR_UNCONFIGURED);
	ERR_FAIL_COND_V(!_can_use_ip(p_host, false), ERR_INVALID_PARAMETER);
	struct sockaddr_storage addr;
	size_t addr_size = _set_addr_storage(&addr, p_host, p_port, _ip_type);
	if (::connect(_sock, (struct sockaddr *)&addr, addr_size) != 0) {
		switch (_get_socket_error()) {
			case SOCKET_ERR_WOULD_BLOCK:
			case SOCKET_ERR_IN_PROGRESS:
				return ERR_BUSY;
			case SOCKET_ERR_IS_CONNECTED:
				return OK;
			default:
				print_verbose("Connection to remote host failed!");
				close();
				return FAILED;
		}
	}
	return OK;
}

// Ends both directions but keeps the descriptor, which close still has to release.
void NetSocketPosix::shutdown() {
	if (_sock != -1) {
		::shutdown(_sock, SHUT_RDWR);
	}
}

// Returns OK when the socket is ready, ERR_BUSY when the time ran out and FAILED on an error. A
// negative p_timeout waits without limit.
Error NetSocketPosix::poll(PollType p_type, int p_timeout) const {
	ERR_FAIL_COND_V(!is_open(), ERR_UNCONFIGURED);
	struct pollfd pfd;
	pfd.fd = _sock;
	pfd.events = p_type == POLL_TYPE_OUT ? POLLOUT : p_type == POLL_TYPE_IN_OUT ? (POLLIN | POLLOUT) : POLLIN;
	pfd.revents = 0;
	// A signal handled on this thread ends the wait early (EINTR, whatever
	// SA_RESTART says): that is no failure of the socket, so the wait goes
	// on for what is left of its time.
	const bool limited = p_timeout >= 0;
	const int64_t deadline = limited ? _now_msec() + p_timeout : 0;
	int ret;
	while ((ret = ::poll(&pfd, 1, p_timeout)) < 0 && errno == EINTR) {
		if (limited) {
			// With a timeout of 100 begun at 5000, a signal at 5030 leaves 70. The floor of 0
			// matters, because a negative value would make the next wait endless.
			p_timeout = (int)MAX(deadline - _now_msec(), (int64_t)0);
		}
	}
	if (ret < 0 || (pfd.revents & POLLERR)) {
		_get_socket_error();
		print_verbose("Error when polling socket.");
		return FAILED;
	}
	return ret == 0 ? ERR_BUSY : OK;
}

// The four transfers below retry a call a signal interrupted before it moved
// anything (EINTR), as the wait above does: counted as a failure, the
// connection above would be dropped (a stream peer closes on any transfer
// error), losing its data for a signal that has nothing to do with it.
Error NetSocketPosix::recv(uint8_t *p_buffer, int p_len, int &r_read) {
	ERR_FAIL_COND_V(!is_open(), ERR_UNCONFIGURED);
	while ((r_read = ::recv(_sock, p_buffer, p_len, 0)) < 0 && errno == EINTR) {
	}
	// OK with r_read at 0 on a stream means that the peer has finished sending.
	return r_read < 0 ? _transfer_error() : OK;
}

// With p_peek the data stays queued, and the next receive returns it again.
Error NetSocketPosix::recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port, bool p_peek) {
	ERR_FAIL_COND_V(!is_open(), ERR_UNCONFIGURED);
	struct sockaddr_storage from;
	socklen_t len = sizeof(struct sockaddr_storage);
	memset(&from, 0, len);
	while ((r_read = ::recvfrom(_sock, p_buffer, p_len, p_peek ? MSG_PEEK : 0, (struct sockaddr *)&from, &len)) < 0 && errno == EINTR) {
	}
	if (r_read < 0) {
		return _transfer_error();
	}
	// The family is still 0 from the memset when the system supplied no sender address.
	if (from.ss_family != AF_INET && from.ss_family != AF_INET6) {
		ERR_FAIL_V(FAILED);
	}
	_set_ip_port(&from, r_ip, r_port);
	return OK;
}

Error NetSocketPosix::send(const uint8_t *p_buffer, int p_len, int &r_sent) {
	ERR_FAIL_COND_V(!is_open(), ERR_UNCONFIGURED);
	// Without MSG_NOSIGNAL, writing to a stream whose peer has gone would raise SIGPIPE, which
	// ends the process by default. r_sent may be less than p_len, and the caller has to send the
	// rest.
	while ((r_sent = ::send(_sock, p_buffer, p_len, _is_stream ? MSG_NOSIGNAL : 0)) < 0 && errno == EINTR) {
	}
	return r_sent < 0 ? _transfer_error() : OK;
}

Error NetSocketPosix::sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) {
	ERR_FAIL_COND_V(!is_open(), ERR_UNCONFIGURED);
	struct sockaddr_storage addr;
	size_t addr_size = _set_addr_storage(&addr, p_ip, p_port, _ip_type);
	while ((r_sent = ::sendto(_sock, p_buffer, p_len, 0, (struct sockaddr *)&addr, addr_size)) < 0 && errno == EINTR) {
	}
	return r_sent < 0 ? _transfer_error() : OK;
}

// Returns a null reference on failure, which includes a non-blocking listener with no connection
// waiting.
Ref<NetSocket> NetSocketPosix::accept(IP_Address &r_ip, uint16_t &r_port) {
	Ref<NetSocket> out;
	ERR_FAIL_COND_V(!is_open(), out);
	struct sockaddr_storage their_addr;
	socklen_t size = sizeof(their_addr);
	int fd = ::accept(_sock, (struct sockaddr *)&their_addr, &size);
	if (fd == -1) {
		_get_socket_error();
		print_verbose("Error when accepting socket connection.");
		return out;
	}
	_set_ip_port(&their_addr, r_ip, r_port);
	// The new object takes over fd and closes it in its destructor; it inherits the listener's
	// address type and stream kind.
	NetSocketPosix *ns = memnew(NetSocketPosix(fd, _ip_type, _is_stream));
	// Close-on-exec belongs to each descriptor and is not carried over from the listener.
	int flags = fcntl(fd, F_GETFD, 0);
	if (flags != -1) {
		fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
	}
	ns->set_blocking_enabled(false);
	return Ref<NetSocket>(ns);
}

// Returns -1 on failure, so that 0 can mean that nothing is waiting.
int NetSocketPosix::get_available_bytes() const {
	ERR_FAIL_COND_V(!is_open(), -1);
	int len = 0;
	if (ioctl(_sock, FIONREAD, &len) != 0) {
		_get_socket_error();
		print_verbose("Error when checking available bytes on socket.");
		return -1;
	}
	return len;
}

// One int option; false when the system refused it.
static bool _set_int_option(int p_sock, int p_level, int p_option, bool p_enabled) {
	int value = p_enabled ? 1 : 0;
	return setsockopt(p_sock, p_level, p_option, &value, sizeof(value)) == 0;
}

Error NetSocketPosix::set_broadcasting_enabled(bool p_enabled) {
	ERR_FAIL_COND_V(!is_open(), ERR_UNCONFIGURED);
	// IPv6 has no broadcast. open makes this call for every UDP socket and ignores the answer.
	if (_ip_type == IP::TYPE_IPV6) {
		return ERR_UNAVAILABLE;
	}
	if (!_set_int_option(_sock, SOL_SOCKET, SO_BROADCAST, p_enabled)) {
		WARN_PRINT("Unable to change broadcast setting");
		return FAILED;
	}
	return OK;
}

void NetSocketPosix::set_blocking_enabled(bool p_enabled) {
	ERR_FAIL_COND(!is_open());
	int flags = fcntl(_sock, F_GETFL);
	// Changes the one bit and keeps the other status flags as they were.
	flags = p_enabled ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
	if (fcntl(_sock, F_SETFL, flags) != 0) {
		WARN_PRINT("Unable to change non-block mode");
	}
}

void NetSocketPosix::set_ipv6_only_enabled(bool p_enabled) {
	ERR_FAIL_COND(!is_open());
	ERR_FAIL_COND(_ip_type == IP::TYPE_IPV4);
	if (!_set_int_option(_sock, IPPROTO_IPV6, IPV6_V6ONLY, p_enabled)) {
		WARN_PRINT("Unable to change IPv4 address mapping over IPv6 option");
	}
}

void NetSocketPosix::set_tcp_no_delay_enabled(bool p_enabled) {
	ERR_FAIL_COND(!is_open());
	ERR_FAIL_COND(!_is_stream);
	if (!_set_int_option(_sock, IPPROTO_TCP, TCP_NODELAY, p_enabled)) {
		ERR_PRINT("Unable to set TCP no delay option");
	}
}

void NetSocketPosix::set_reuse_address_enabled(bool p_enabled) {
	ERR_FAIL_COND(!is_open());
	if (!_set_int_option(_sock, SOL_SOCKET, SO_REUSEADDR, p_enabled)) {
		WARN_PRINT("Unable to set socket REUSEADDR option!");
	}
}

void NetSocketPosix::set_reuse_port_enabled(bool p_enabled) {
	ERR_FAIL_COND(!is_open());
	if (!_set_int_option(_sock, SOL_SOCKET, SO_REUSEPORT, p_enabled)) {
		WARN_PRINT("Unable to set socket REUSEPORT option!");
	}
}

Error NetSocketPosix::_change_multicast_group(IP_Address p_ip, String p_if_name, bool p_add) {
	ERR_FAIL_COND_V(!is_open(), ERR_UNCONFIGURED);
	ERR_FAIL_COND_V(!_can_use_ip(p_ip, false), ERR_INVALID_PARAMETER);
	// A TYPE_ANY socket joins an IPv4 group through the IPv4 option; otherwise the socket's own
	// type decides.
	IP::Type type = _ip_type == IP::TYPE_ANY && p_ip.is_ipv4() ? IP::TYPE_IPV4 : _ip_type;
	IP_Address if_ip;
	uint32_t if_v6id = 0;
	Map<String, IP::Interface_Info> interfaces;
	IP::get_singleton()->get_local_interfaces(&interfaces);
	for (Map<String, IP::Interface_Info>::Element *E = interfaces.front(); E; E = E->next()) {
		const IP::Interface_Info &c = E->value();
		if (c.name != p_if_name) {
			continue;
		}
		// Both identifiers are gathered because the two families name an interface differently:
		// IPv4 by one of its addresses, IPv6 by its index number.
		if_v6id = (uint32_t)c.index.to_int64();
		for (const List<IP_Address>::Element *F = c.addresses.front(); F; F = F->next()) {
			if (F->get().is_ipv4()) {
				if_ip = F->get();
				break;
			}
		}
		break;
	}
	int ret;
	if (type == IP::TYPE_IPV4) {
		// Reached with no address when p_if_name matches no interface or the interface has no IPv4
		// address.
		ERR_FAIL_COND_V(!if_ip.is_valid(), ERR_INVALID_PARAMETER);
		struct ip_mreq greq;
		memcpy(&greq.imr_multiaddr, p_ip.get_ipv4(), 4);
		memcpy(&greq.imr_interface, if_ip.get_ipv4(), 4);
		ret = setsockopt(_sock, IPPROTO_IP, p_add ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &greq, sizeof(greq));
	} else {
		struct ipv6_mreq greq;
		memcpy(&greq.ipv6mr_multiaddr, p_ip.get_ipv6(), 16);
		greq.ipv6mr_interface = if_v6id;
		ret = setsockopt(_sock, IPPROTO_IPV6, p_add ? IPV6_ADD_MEMBERSHIP : IPV6_DROP_MEMBERSHIP, &greq, sizeof(greq));
	}
	ERR_FAIL_COND_V(ret != 0, FAILED);
	return OK;
}

Error NetSocketPosix::join_multicast_group(const IP_Address &p_multi_address, String p_if_name) {
	return _change_multicast_group(p_multi_address, p_if_name, true);
}

Error NetSocketPosix::leave_multicast_group(const IP_Address &p_multi_address, String p_if_name) {
	return _change_multicast_group(p_multi_address, p_if_name, false);
}
