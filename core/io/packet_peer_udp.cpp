/*
 * Moves UDP datagrams between a socket and a ring of queued records. Reception is pull-driven:
 * get_packet and get_available_packet_count first run _poll, which drains the socket through
 * store_packet, and get_packet then takes out one record. Sending bypasses the ring: put_packet
 * needs a destination set beforehand and opens a closed socket itself, whereas _poll fails on one.
 * The udp_server pointer decides who owns the socket, so it is tested before the socket is read,
 * reconfigured or closed. After close the object can be used again.
 */
#include "core/io/packet_peer_udp.h"

#include "core/io/udp_server.h"
#include "core/object/class_db.h"

#include <cstring>

// Opens the socket on first use, in the address family of the target. Non-blocking mode matters to
// _poll, whose read loop ends when the socket answers ERR_BUSY.
Error PacketPeerUDP::_open_for(const IP_Address &p_target, bool p_apply_broadcast) {
	IP::Type ip_type = p_target.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	Error err = _sock->open(NetSocket::TYPE_UDP, ip_type);
	if (err != OK) {
		return err;
	}
	_sock->set_blocking_enabled(false);
	if (p_apply_broadcast) {
		_sock->set_broadcasting_enabled(broadcast);
	}
	return OK;
}

// Refused in shared mode, since the option would change the server's socket for its other users
// too. With a closed socket only the flag is kept, for a later open.
void PacketPeerUDP::set_broadcast_enabled(bool p_enabled) {
	ERR_FAIL_COND(udp_server);
	broadcast = p_enabled;
	if (_sock.is_valid() && _sock->is_open()) {
		_sock->set_broadcasting_enabled(p_enabled);
	}
}

Error PacketPeerUDP::join_multicast_group(IP_Address p_multi_address, String p_if_name) {
	ERR_FAIL_COND_V(udp_server, ERR_LOCKED);
	ERR_FAIL_COND_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	ERR_FAIL_COND_V(!p_multi_address.is_valid(), ERR_INVALID_PARAMETER);
	if (!_sock->is_open()) {
		Error err = _open_for(p_multi_address, true);
		ERR_FAIL_COND_V(err != OK, err);
	}
	return _sock->join_multicast_group(p_multi_address, p_if_name);
}

Error PacketPeerUDP::leave_multicast_group(IP_Address p_multi_address, String p_if_name) {
	ERR_FAIL_COND_V(udp_server, ERR_LOCKED);
	ERR_FAIL_COND_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	// Unlike joining, leaving never opens a socket: a closed one has no membership to give up.
	ERR_FAIL_COND_V(!_sock->is_open(), ERR_UNCONFIGURED);
	return _sock->leave_multicast_group(p_multi_address, p_if_name);
}


Error PacketPeerUDP::_set_dest_address(const String &p_address, int p_port) {
	const IP_Address ip = IP::get_singleton()->resolve_address_text(p_address);
	if (!ip.is_valid()) {
		return ERR_CANT_RESOLVE;
	}
	set_dest_address(ip, p_port); // a connected peer reports it and keeps its host
	return OK;
}

int PacketPeerUDP::get_available_packet_count() const {
	// Counting has to read the socket first, hence the cast in a const method. A failure gives -1,
	// which callers must tell apart from 0, an empty queue.
	Error err = const_cast<PacketPeerUDP *>(this)->_poll();
	if (err != OK) {
		return -1;
	}
	return queue_count;
}

Error PacketPeerUDP::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	Error err = _poll();
	if (err != OK) {
		return err;
	}
	if (queue_count == 0) {
		return ERR_UNAVAILABLE;
	}
	uint8_t ipv6[16];
	uint32_t port = 0;
	int32_t size = 0;
	// The reads must mirror the writes of store_packet in order and width; one byte off and each
	// later record would be misread.
	rb.read(ipv6, 16);
	packet_ip.set_ipv6(ipv6);
	rb.read((uint8_t *)&port, 4);
	rb.read((uint8_t *)&size, 4);
	rb.read(packet_buffer, size);
	packet_port = port;
	--queue_count;
	*r_buffer = packet_buffer;
	r_buffer_size = size;
	return OK;
}

Error PacketPeerUDP::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	ERR_FAIL_COND_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	ERR_FAIL_COND_V(!peer_addr.is_valid(), ERR_UNCONFIGURED);
	if (!_sock->is_open()) {
		Error err = _open_for(peer_addr, true);
		ERR_FAIL_COND_V(err != OK, err);
	}
	while (true) {
		int sent = -1;
		Error err;
		// A shared peer counts as connected, but the server's socket is not tied to its remote
		// host, so each send has to name the address.
		if (connected && !udp_server) {
			err = _sock->send(p_buffer, p_buffer_size, sent);
		} else {
			err = _sock->sendto(p_buffer, p_buffer_size, sent, peer_addr, peer_port);
		}
		if (err == OK) {
			return OK;
		}
		if (err != ERR_BUSY) {
			return FAILED;
		}
		if (!blocking) {
			return ERR_BUSY;
		}
		// Wait for room instead of spinning.
		_sock->poll(NetSocket::POLL_TYPE_OUT, -1);
	}
}

Error PacketPeerUDP::listen(int p_port, const IP_Address &p_bind_address, int p_recv_buffer_size) {
	ERR_FAIL_COND_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	ERR_FAIL_COND_V(_sock->is_open(), ERR_ALREADY_IN_USE);
	// A wildcard address is not "valid", so it is let through by name and then opens the socket
	// with TYPE_ANY.
	ERR_FAIL_COND_V(!p_bind_address.is_valid() && !p_bind_address.is_wildcard(), ERR_INVALID_PARAMETER);
	// From 2^30 on the ring (twice the highest power of two within the size)
	// would pass the 2^30 bytes a ring can have.
	ERR_FAIL_COND_V_MSG(p_recv_buffer_size < 0 || p_recv_buffer_size >= (1 << 30), ERR_INVALID_PARAMETER, "Receive buffer size out of range.");
	IP::Type ip_type = IP::TYPE_ANY;
	if (p_bind_address.is_valid()) {
		ip_type = p_bind_address.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	}
	Error err = _sock->open(NetSocket::TYPE_UDP, ip_type);
	if (err != OK) {
		return ERR_CANT_CREATE;
	}
	_sock->set_blocking_enabled(false);
	// Address reuse has an effect only if set before the bind.
	_sock->set_reuse_address_enabled(true);
	_sock->set_broadcasting_enabled(broadcast);
	err = _sock->bind(p_bind_address, uint16_t(p_port));
	if (err != OK) {
		// Left open, the socket would make the next listen fail with ERR_ALREADY_IN_USE.
		_sock->close();
		return err;
	}
	// One power above the highest power of two within the size.
	int exponent = 0;
	// For 65536 the loop stops at exponent 16 and the ring gets 2^17 bytes; for 1000 it stops at 9
	// (512) and the ring gets 2^10 = 1024.
	while (p_recv_buffer_size > 0 && (2 << exponent) <= p_recv_buffer_size) {
		exponent++;
	}
	rb.resize(p_recv_buffer_size > 0 ? exponent + 1 : 0);
	return OK;
}

Error PacketPeerUDP::connect_shared_socket(Ref<NetSocket> p_sock, IP_Address p_ip, uint16_t p_port, UDPServer *p_server) {
	udp_server = p_server;
	connected = true;
	_sock = p_sock;
	peer_addr = p_ip;
	peer_port = p_port;
	// The sender is known before any packet is taken, so get_packet_address answers at once.
	packet_ip = peer_addr;
	packet_port = peer_port;
	return OK;
}

// The order keeps close away from the server: with udp_server cleared it does not call
// remove_peer, and with a fresh socket in place it does not close the shared one.
void PacketPeerUDP::disconnect_shared_socket() {
	udp_server = nullptr;
	_sock = NetSocket::create();
	close();
}

Error PacketPeerUDP::connect_to_host(const IP_Address &p_host, int p_port) {
	ERR_FAIL_COND_V(udp_server, ERR_LOCKED);
	ERR_FAIL_COND_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	ERR_FAIL_COND_V(!p_host.is_valid(), ERR_INVALID_PARAMETER);
	if (!_sock->is_open()) {
		Error err = _open_for(p_host, false);
		ERR_FAIL_COND_V(err != OK, ERR_CANT_OPEN);
	}
	Error err = _sock->connect_to_host(p_host, uint16_t(p_port));
	if (err != OK) {
		close();
		ERR_FAIL_V(FAILED);
	}
	connected = true;
	peer_addr = p_host;
	peer_port = p_port;
	// Datagrams queued from other senders before the connection must not be read as the host's.
	rb.clear();
	queue_count = 0;
	return OK;
}

void PacketPeerUDP::close() {
	if (udp_server) {
		// The server is given the address and port this peer was set up with. The shared socket is
		// then let go, not closed, because the server still uses it.
		udp_server->remove_peer(peer_addr, uint16_t(peer_port));
		udp_server = nullptr;
		_sock = NetSocket::create();
	} else if (_sock.is_valid()) {
		_sock->close();
	}
	// Nothing received before the close is delivered after it: the ring is
	// emptied, then given its first capacity again.
	rb.clear();
	rb.resize(16);
	queue_count = 0;
	// peer_addr and peer_port stay, so a put_packet after close reopens a socket and sends to the
	// same destination.
	connected = false;
}

// Blocks without a time limit until the socket is readable. It takes nothing off the socket and
// ignores packets already queued in the ring.
Error PacketPeerUDP::wait() {
	ERR_FAIL_COND_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	return _sock->poll(NetSocket::POLL_TYPE_IN, -1);
}

Error PacketPeerUDP::_poll() {
	ERR_FAIL_COND_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	if (!_sock->is_open()) {
		return FAILED;
	}
	if (udp_server) {
		return OK; // the server files our datagrams
	}
	// The socket is drained: a datagram the full ring refuses is dropped,
	// not left to arrive after later ones. A sender that never pauses must
	// not keep us reading, though: one poll takes at most MAX_READS_PER_POLL
	// datagrams, the rest wait in the socket for the next.
	for (int reads = MAX_READS_PER_POLL; reads > 0; reads--) {
		int read = 0;
		IP_Address ip;
		uint16_t port = 0;
		Error err;
		if (connected) {
			err = _sock->recv(recv_buffer, sizeof(recv_buffer), read);
			// recv names no sender, so the record gets the connected host's address.
			ip = peer_addr;
			port = peer_port;
		} else {
			err = _sock->recvfrom(recv_buffer, sizeof(recv_buffer), read, ip, port);
		}
		if (err != OK) {
			// ERR_BUSY means the socket is empty, the normal end of a poll.
			return err == ERR_BUSY ? OK : FAILED;
		}
		store_packet(ip, port, recv_buffer, read);
	}
	return OK;
}

// Stores a whole record or nothing, so the ring never holds a cut one. A 100-byte payload needs 24
// + 100 = 124 free bytes; an empty one still takes 24 and counts as a packet.
Error PacketPeerUDP::store_packet(IP_Address p_ip, uint32_t p_port, uint8_t *p_buf, int p_buf_size) {
	if (rb.space_left() < p_buf_size + RECORD_HEADER_SIZE) {
		return ERR_OUT_OF_MEMORY;
	}
	int32_t size = p_buf_size;
	rb.write(p_ip.get_ipv6(), 16);
	rb.write((uint8_t *)&p_port, 4);
	rb.write((uint8_t *)&size, 4);
	rb.write(p_buf, p_buf_size);
	++queue_count;
	return OK;
}

// True for any open socket, including one opened by connect_to_host or by a first send, not just
// after listen.
bool PacketPeerUDP::is_listening() const {
	return _sock.is_valid() && _sock->is_open();
}

void PacketPeerUDP::set_dest_address(const IP_Address &p_address, int p_port) {
	// Also refuses shared peers, whose connected flag is set: close finds them at the server by
	// this address and port.
	ERR_FAIL_COND(connected);
	peer_addr = p_address;
	peer_port = p_port;
}

void PacketPeerUDP::_bind_methods() {
	// The defaults belong to the last two parameters: bind address and receive buffer size.
	ClassDB::bind_method("listen", &PacketPeerUDP::listen, "*", 65536);
	ClassDB::bind_method("close", &PacketPeerUDP::close);
	ClassDB::bind_method("wait", &PacketPeerUDP::wait);
	ClassDB::bind_method("is_listening", &PacketPeerUDP::is_listening);
	ClassDB::bind_method("connect_to_host", &PacketPeerUDP::connect_to_host);
	ClassDB::bind_method("is_connected_to_host", &PacketPeerUDP::is_connected_to_host);
	ClassDB::bind_method("get_packet_ip", &PacketPeerUDP::_get_packet_ip);
	ClassDB::bind_method("get_packet_port", &PacketPeerUDP::get_packet_port);
	ClassDB::bind_method("set_dest_address", &PacketPeerUDP::_set_dest_address);
	ClassDB::bind_method("set_broadcast_enabled", &PacketPeerUDP::set_broadcast_enabled);
	ClassDB::bind_method("join_multicast_group", &PacketPeerUDP::join_multicast_group);
	ClassDB::bind_method("leave_multicast_group", &PacketPeerUDP::leave_multicast_group);
}

PacketPeerUDP::PacketPeerUDP() :
		_sock(NetSocket::create()) {
	// The argument is a power of two: 2^16 = 65536 bytes, so a peer that never calls listen can
	// queue too.
	rb.resize(16);
}

PacketPeerUDP::~PacketPeerUDP() {
	close();
}
