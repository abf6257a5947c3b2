/*
 * Sorts the datagrams of one UDP socket by sender and gives each sender its own PacketPeerUDP.
 * poll does the receiving and queues new senders in pending; take_connection moves the oldest to
 * peers and hands it to the caller. The server owns a reference to each pending peer but none to
 * those in peers, which are plain pointers that remove_peer must drop when a peer detaches.
 */
#include "core/io/udp_server.h"

#include "core/object/class_db.h"

// Lookups fill in only the address and port of p_peer, so a match must not depend on its peer
// pointer.
int UDPServer::_find(const Vector<Peer> &p_list, const Peer &p_peer) {
	for (int i = 0; i < p_list.size(); i++) {
		if (p_list[i] == p_peer) {
			return i;
		}
	}
	return -1;
}

void UDPServer::_release_pending(const Peer &p_peer) {
	p_peer.peer->disconnect_shared_socket();
	if (p_peer.peer->unreference()) {
		Reference::delete_unreferenced(p_peer.peer);
	}
}

Error UDPServer::poll() {
	ERR_FAIL_COND_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	if (!_sock->is_open()) {
		return ERR_UNCONFIGURED;
	}
	// Bounded, so a flood of datagrams cannot keep the caller here; the
	// rest wait in the socket for the next poll.
	for (int reads = MAX_READS_PER_POLL; reads > 0; reads--) {
		int read = 0;
		Peer p;
		Error err = _sock->recvfrom(recv_buffer, sizeof(recv_buffer), read, p.ip, p.port);
		if (err != OK) {
			return err == ERR_BUSY ? OK : FAILED;
		}
		// Taken peers are searched before pending ones; only a sender found in neither counts as
		// new.
		int found = _find(peers, p);
		PacketPeerUDP *known = found >= 0 ? peers[found].peer : nullptr;
		if (!known) {
			found = _find(pending, p);
			known = found >= 0 ? pending[found].peer : nullptr;
		}
		if (known) {
			known->store_packet(p.ip, p.port, recv_buffer, read);
			continue;
		}
		// Known senders were served above, so a full queue turns away only new ones. With a limit
		// of 0, no new sender gets in.
		if (pending.size() >= max_pending_connections) {
			continue; // a new sender while the queue is full: dropped
		}
		PacketPeerUDP *peer = memnew(PacketPeerUDP);
		// The server holds this peer by plain pointer, so it takes a reference by hand;
		// _release_pending or take_connection gives it back.
		peer->init_ref();
		peer->connect_shared_socket(_sock, p.ip, p.port, this);
		peer->store_packet(p.ip, p.port, recv_buffer, read);
		p.peer = peer;
		pending.push_back(p);
	}
	return OK;
}

Error UDPServer::listen(uint16_t p_port, const IP_Address &p_bind_address) {
	ERR_FAIL_COND_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	ERR_FAIL_COND_V(_sock->is_open(), ERR_ALREADY_IN_USE);
	ERR_FAIL_COND_V(!p_bind_address.is_valid() && !p_bind_address.is_wildcard(), ERR_INVALID_PARAMETER);
	IP::Type ip_type = IP::TYPE_ANY;
	if (p_bind_address.is_valid()) {
		ip_type = p_bind_address.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	}
	Error err = _sock->open(NetSocket::TYPE_UDP, ip_type);
	if (err != OK) {
		return ERR_CANT_CREATE;
	}
	_sock->set_blocking_enabled(false);
	_sock->set_reuse_address_enabled(true);
	err = _sock->bind(p_bind_address, p_port);
	if (err != OK) {
		stop();
		return err;
	}
	bind_address = p_bind_address;
	bind_port = p_port;
	return OK;
}

bool UDPServer::is_listening() const {
	ERR_FAIL_COND_V(!_sock.is_valid(), false);
	return _sock->is_open();
}

bool UDPServer::is_connection_available() const {
	ERR_FAIL_COND_V(!_sock.is_valid(), false);
	if (!_sock->is_open()) {
		return false;
	}
	return pending.size() > 0;
}

// Drops the newest first: with 5 pending and a limit of 3, entries 4 and 3 are released and the
// three oldest stay.
void UDPServer::set_max_pending_connections(int p_max) {
	ERR_FAIL_COND(p_max < 0);
	max_pending_connections = p_max;
	while (p_max < pending.size()) {
		_release_pending(pending[pending.size() - 1]);
		pending.resize(pending.size() - 1);
	}
}

Ref<PacketPeerUDP> UDPServer::take_connection() {
	Ref<PacketPeerUDP> conn;
	if (!is_connection_available()) {
		return conn;
	}
	Peer peer = pending[0];
	pending.remove(0);
	peers.push_back(peer);
	// Must come before the unreference: the count goes from 1 to 2 and back to 1. The other way
	// round it would reach 0 while the peer is still being handed out.
	conn = Ref<PacketPeerUDP>(peer.peer); // one more reference for the caller
	peer.peer->unreference(); // the server's own goes: the caller owns the peer now
	return conn;
}

// Searches only the taken peers; an unknown address is ignored, as when a pending peer is
// released.
void UDPServer::remove_peer(IP_Address p_ip, int p_port) {
	Peer p;
	p.ip = p_ip;
	p.port = uint16_t(p_port);
	int found = _find(peers, p);
	if (found >= 0) {
		peers.remove(found);
	}
}

void UDPServer::stop() {
	if (_sock.is_valid()) {
		_sock->close();
	}
	bind_port = 0;
	bind_address = IP_Address();
	// Detaching calls back into remove_peer; walk a copy.
	Vector<Peer> active = peers;
	// Emptied before the loop, so the remove_peer calls it sets off find nothing to remove. Taken
	// peers are only detached, since their callers own them, while pending ones also lose the
	// server's reference.
	peers.resize(0);
	for (int i = 0; i < active.size(); i++) {
		active[i].peer->disconnect_shared_socket();
	}
	for (int i = 0; i < pending.size(); i++) {
		_release_pending(pending[i]);
	}
	pending.resize(0);
}

void UDPServer::_bind_methods() {
	ClassDB::bind_method("listen", &UDPServer::listen, "*");
	ClassDB::bind_method("poll", &UDPServer::poll);
	ClassDB::bind_method("is_connection_available", &UDPServer::is_connection_available);
	ClassDB::bind_method("is_listening", &UDPServer::is_listening);
	ClassDB::bind_method("take_connection", &UDPServer::take_connection);
	ClassDB::bind_method("stop", &UDPServer::stop);
	ClassDB::bind_method("set_max_pending_connections", &UDPServer::set_max_pending_connections);
	ClassDB::bind_method("get_max_pending_connections", &UDPServer::get_max_pending_connections);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "max_pending_connections", PROPERTY_HINT_RANGE, "0,256,1"), "set_max_pending_connections", "get_max_pending_connections");
}

UDPServer::UDPServer() :
		_sock(NetSocket::create()) {
}

UDPServer::~UDPServer() {
	stop();
}
