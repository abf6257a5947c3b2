/*
 * Supplies ENet's clock, address conversion and socket calls on top of the engine's network
 * classes. The free functions cast the socket handle to ENetQuovenSocket and forward to plain UDP,
 * a DTLS client or a DTLS server, turning engine errors into ENet's return values. A host starts
 * with ENetUDP; a DTLS set-up builds the new socket from it, taking over its bound address and
 * port, and then destroys it. The DTLS handshakes advance through the polls made in the send and
 * receive calls, so the host must be serviced regularly.
 */
#include "modules/enet/enet_socket.h"

#include "core/os/os.h"

#include <cstring>

// ENet's clock base; nothing moves it, so the clock is the engine's.
static uint32_t time_base = 0;

int enet_initialize() {
	return 0;
}

void enet_deinitialize() {
}

// Milliseconds in 32 bits wrap after about 49.7 days, so times have to be compared through the
// enet_time_* helpers and not with a plain less-than.
uint32_t enet_time_get() {
	return OS::get_singleton()->get_ticks_msec() - time_base;
}

uint32_t enet_host_random_seed() {
	return uint32_t(OS::get_singleton()->get_unix_time());
}

IP_Address enet_address_to_ip(const ENetAddress &p_address) {
	IP_Address ip;
	ip.set_ipv6(p_address.host);
	return ip;
}

void enet_address_set_ip(ENetAddress &r_address, const IP_Address &p_ip) {
	memcpy(r_address.host, p_ip.get_ipv6(), 16);
}

ENetSocket enet_socket_create(ENetSocketType p_type) {
	(void)p_type;
	return new ENetUDP;
}

int enet_socket_bind(ENetSocket p_socket, const ENetAddress *p_address) {
	IP_Address ip = p_address->wildcard ? IP_Address("*") : enet_address_to_ip(*p_address);
	return static_cast<ENetQuovenSocket *>(p_socket)->bind(ip, p_address->port) == OK ? 0 : -1;
}

int enet_socket_set_option(ENetSocket p_socket, ENetSocketOption p_option, int p_value) {
	return static_cast<ENetQuovenSocket *>(p_socket)->set_option(p_option, p_value);
}

// Returns the bytes sent, 0 when the socket is busy and -1 on failure. The engine's sendto takes a
// single block of memory, which is why the buffers are copied together first.
int enet_socket_send(ENetSocket p_socket, const ENetAddress *p_address, const ENetBuffer *p_buffers, size_t p_buffer_count) {
	size_t total = 0;
	for (size_t i = 0; i < p_buffer_count; i++) {
		total += p_buffers[i].dataLength;
	}
	// One datagram: the buffers gathered in order.
	Vector<uint8_t> out;
	out.resize(int(total));
	uint8_t *w = out.ptrw();
	for (size_t i = 0; i < p_buffer_count; i++) {
		memcpy(w, p_buffers[i].data, p_buffers[i].dataLength);
		w += p_buffers[i].dataLength;
	}
	int sent = 0;
	Error err = static_cast<ENetQuovenSocket *>(p_socket)->sendto(out.ptr(), out.size(), sent, enet_address_to_ip(*p_address), p_address->port);
	// Busy also covers a DTLS client still in its handshake. The datagram is not kept:
	// send_datagram takes 0 as no failure, reliable commands are resent when they time out, and
	// unreliable ones are gone.
	if (err == ERR_BUSY) {
		return 0;
	}
	if (err != OK) {
		WARN_PRINT("Sending failed!");
		return -1;
	}
	return sent;
}

// Fills the first buffer and ignores others. 0 means nothing is waiting, which ends the loop in
// receive_incoming_commands; -1 is an error.
int enet_socket_receive(ENetSocket p_socket, ENetAddress *r_address, ENetBuffer *p_buffers, size_t p_buffer_count) {
	if (p_buffer_count < 1) {
		return -1;
	}
	IP_Address ip;
	int read = 0;
	Error err = static_cast<ENetQuovenSocket *>(p_socket)->recvfrom(static_cast<uint8_t *>(p_buffers[0].data), int(p_buffers[0].dataLength), read, ip, r_address->port);
	if (err == ERR_BUSY) {
		return 0;
	}
	if (err != OK) {
		return -1;
	}
	enet_address_set_ip(*r_address, ip);
	return read;
}

void enet_socket_destroy(ENetSocket p_socket) {
	if (!p_socket) {
		return;
	}
	ENetQuovenSocket *s = static_cast<ENetQuovenSocket *>(p_socket);
	s->close();
	delete s;
}

// For the DTLS sockets the cast gives null and the call returns at once, so the wait applies to
// plain UDP.
void enet_socket_wait_input(ENetSocket p_socket, uint32_t p_timeout) {
	ENetUDP *udp = dynamic_cast<ENetUDP *>(static_cast<ENetQuovenSocket *>(p_socket));
	if (udp) {
		udp->wait_input(int(p_timeout));
	}
}

// ENetUDP

ENetUDP::ENetUDP() {
	sock = NetSocket::create();
	if (sock.is_valid()) {
		IP::Type type = IP::TYPE_ANY;
		sock->open(NetSocket::TYPE_UDP, type);
	}
}

ENetUDP::~ENetUDP() {
	close();
}

// The socket factory may have made no socket: each use below would then
// call through a null reference and crash.
Error ENetUDP::bind(IP_Address p_ip, uint16_t p_port) {
	// Recorded before the socket is checked or bound, because the DTLS constructors read these
	// fields to listen on the same address and port. They survive close(), which touches just the
	// socket.
	local_address = p_ip;
	local_port = p_port;
	bound = true;
	ERR_FAIL_COND_V(sock.is_null(), ERR_UNCONFIGURED);
	return sock->bind(p_ip, p_port);
}

Error ENetUDP::sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) {
	ERR_FAIL_COND_V(sock.is_null(), ERR_UNCONFIGURED);
	return sock->sendto(p_buffer, p_len, r_sent, p_ip, p_port);
}

Error ENetUDP::recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port) {
	ERR_FAIL_COND_V(sock.is_null(), ERR_UNCONFIGURED);
	Error err = sock->poll(NetSocket::POLL_TYPE_IN, 0);
	if (err != OK) {
		return err;
	}
	return sock->recvfrom(p_buffer, p_len, r_read, r_ip, r_port);
}

void ENetUDP::wait_input(int p_msec) const {
	if (sock.is_valid() && sock->is_open()) {
		sock->poll(NetSocket::POLL_TYPE_IN, p_msec);
	}
}

// Returns -1 without a socket or for an option not listed. ENet asks for non-blocking and the
// engine for blocking, hence the inverted test in the first case.
int ENetUDP::set_option(ENetSocketOption p_option, int p_value) {
	if (sock.is_null()) {
		return -1;
	}
	switch (p_option) {
		case ENET_SOCKOPT_NONBLOCK:
			sock->set_blocking_enabled(p_value == 0);
			return 0;
		case ENET_SOCKOPT_BROADCAST:
			sock->set_broadcasting_enabled(p_value != 0);
			return 0;
		case ENET_SOCKOPT_REUSEADDR:
			sock->set_reuse_address_enabled(p_value != 0);
			return 0;
		case ENET_SOCKOPT_NODELAY:
			sock->set_tcp_no_delay_enabled(p_value != 0);
			return 0;
		default:
			return -1;
	}
}

void ENetUDP::close() {
	if (sock.is_valid()) {
		sock->close();
	}
}

// ENetDTLSClient

ENetDTLSClient::ENetDTLSClient(ENetUDP *p_base, Ref<X509Certificate> p_cert, bool p_verify, const String &p_for_hostname) {
	udp.instance();
	dtls = Ref<PacketPeerDTLS>(PacketPeerDTLS::create());
	// Closed first to free the port, which the new UDP peer then listens on if the base was bound.
	// An unbound base leaves it without a listen call.
	p_base->close();
	if (p_base->bound) {
		udp->listen(p_base->local_port, p_base->local_address, 65536);
	}
	verify = p_verify;
	for_hostname = p_for_hostname;
	cert = p_cert;
}

ENetDTLSClient::~ENetDTLSClient() {
	close();
}

Error ENetDTLSClient::bind(IP_Address p_ip, uint16_t p_port) {
	return udp->listen(p_port, p_ip, 65536);
}

Error ENetDTLSClient::sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) {
	// Without a TLS back end there is no secure connection to make.
	ERR_FAIL_COND_V(dtls.is_null(), ERR_UNAVAILABLE);
	// The remote address is first known here, so the connection starts with the first datagram.
	// The address arguments of later calls are ignored, as the flag stays set. Until the handshake
	// is done each call polls it forward and reports busy.
	if (!connected) {
		udp->connect_to_host(p_ip, p_port);
		dtls->connect_to_peer(udp, verify, for_hostname, cert);
		connected = true;
	}
	dtls->poll();
	PacketPeerDTLS::Status status = dtls->get_status();
	if (status == PacketPeerDTLS::STATUS_HANDSHAKING) {
		return ERR_BUSY;
	}
	if (status != PacketPeerDTLS::STATUS_CONNECTED) {
		return FAILED;
	}
	r_sent = p_len;
	return dtls->put_packet(p_buffer, p_len);
}

Error ENetDTLSClient::recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port) {
	ERR_FAIL_COND_V(dtls.is_null(), ERR_UNAVAILABLE);
	dtls->poll();
	PacketPeerDTLS::Status status = dtls->get_status();
	if (status == PacketPeerDTLS::STATUS_HANDSHAKING) {
		return ERR_BUSY;
	}
	if (status != PacketPeerDTLS::STATUS_CONNECTED) {
		return FAILED;
	}
	int count = dtls->get_available_packet_count();
	if (count == 0) {
		return ERR_BUSY;
	}
	if (count < 0) {
		return FAILED;
	}
	const uint8_t *buffer;
	Error err = dtls->get_packet(&buffer, r_read);
	ERR_FAIL_COND_V(err != OK, err);
	// A packet too big for the caller's buffer is an error; it is not cut short.
	ERR_FAIL_COND_V(p_len < r_read, ERR_OUT_OF_MEMORY);
	memcpy(p_buffer, buffer, r_read);
	r_ip = udp->get_packet_address();
	r_port = uint16_t(udp->get_packet_port());
	return OK;
}

void ENetDTLSClient::close() {
	if (dtls.is_valid()) {
		// The DTLS session ends before the UDP peer below it is closed, so a closing message can
		// still be sent.
		dtls->disconnect_from_peer();
	}
	if (udp.is_valid()) {
		udp->close();
	}
}

// ENetDTLSServer

static String peer_key(const IP_Address &p_ip, uint16_t p_port) {
	// The port comes last, so recvfrom can split at the last colon: port 7000 ends the key in
	// ":7000", and colons inside an IPv6 address stay in the first part.
	return String(p_ip) + ":" + itos(p_port);
}

ENetDTLSServer::ENetDTLSServer(ENetUDP *p_base, Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert) {
	udp_server.instance();
	p_base->close();
	if (p_base->bound) {
		udp_server->listen(p_base->local_port, p_base->local_address);
	}
	dtls_server = Ref<DTLSServer>(DTLSServer::create());
	if (dtls_server.is_valid()) {
		dtls_server->setup(p_key, p_cert);
	}
}

ENetDTLSServer::~ENetDTLSServer() {
	close();
}

Error ENetDTLSServer::bind(IP_Address p_ip, uint16_t p_port) {
	return udp_server->listen(p_port, p_ip);
}

// Limits connections still waiting to be taken; peers already in the map are untouched.
void ENetDTLSServer::set_refuse_new_connections(bool p_refuse) {
	udp_server->set_max_pending_connections(p_refuse ? 0 : 16);
}

Error ENetDTLSServer::sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) {
	String key = peer_key(p_ip, p_port);
	// A peer gets into the map through recvfrom, so the server can answer a remote but cannot open
	// a connection to one.
	ERR_FAIL_COND_V(!peers.has(key), ERR_UNAVAILABLE);
	Error err = peers[key]->put_packet(p_buffer, p_len);
	r_sent = err == OK ? p_len : (err == ERR_BUSY ? 0 : -1);
	return err;
}

Error ENetDTLSServer::recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port) {
	ERR_FAIL_COND_V(dtls_server.is_null(), ERR_UNAVAILABLE);
	udp_server->poll();
	// Takes at most one new connection per call. It is stored even while handshaking, because the
	// loop below polls the handshake to its end.
	if (udp_server->is_connection_available()) {
		Ref<PacketPeerUDP> udp = udp_server->take_connection();
		IP_Address peer_ip = udp->get_packet_address();
		int peer_port = udp->get_packet_port();
		Ref<PacketPeerDTLS> peer = dtls_server->take_connection(udp);
		PacketPeerDTLS::Status status = peer.is_valid() ? peer->get_status() : PacketPeerDTLS::STATUS_ERROR;
		if (status == PacketPeerDTLS::STATUS_HANDSHAKING || status == PacketPeerDTLS::STATUS_CONNECTED) {
			peers[peer_key(peer_ip, uint16_t(peer_port))] = peer;
		}
	}
	Error err = ERR_BUSY;
	// Keys are collected and erased after the loop, since erasing the current element would break
	// the iteration.
	Vector<String> remove;
	for (Map<String, Ref<PacketPeerDTLS>>::Element *E = peers.front(); E; E = E->next()) {
		Ref<PacketPeerDTLS> peer = E->value();
		peer->poll();
		PacketPeerDTLS::Status status = peer->get_status();
		if (status == PacketPeerDTLS::STATUS_HANDSHAKING) {
			continue;
		}
		if (status != PacketPeerDTLS::STATUS_CONNECTED) {
			remove.push_back(E->key());
			continue;
		}
		if (peer->get_available_packet_count() <= 0) {
			continue;
		}
		const uint8_t *buffer;
		err = peer->get_packet(&buffer, r_read);
		if (err != OK || p_len < r_read) {
			remove.push_back(E->key());
			// The scan goes on to the other peers. The failure is what the caller sees unless a
			// later peer delivers a packet, which sets err again.
			err = FAILED;
			continue;
		}
		Vector<String> s = E->key().rsplit(":", false, 1);
		ERR_CONTINUE(s.size() != 2);
		memcpy(p_buffer, buffer, r_read);
		r_ip = IP_Address(s[0]);
		r_port = uint16_t(s[1].to_int());
		break;
	}
	for (int i = 0; i < remove.size(); i++) {
		peers.erase(remove[i]);
	}
	return err;
}

void ENetDTLSServer::close() {
	for (Map<String, Ref<PacketPeerDTLS>>::Element *E = peers.front(); E; E = E->next()) {
		E->value()->disconnect_from_peer();
	}
	peers.clear();
	if (udp_server.is_valid()) {
		udp_server->stop();
	}
	if (dtls_server.is_valid()) {
		dtls_server->stop();
	}
}

// Host entry points

// The host's socket as the plain UDP one the DTLS layer wraps; null when it
// is something else (a host already set up for DTLS), which the set-ups
// refuse rather than wrap a socket that is not there and crash.
static ENetUDP *host_udp(ENetHost *p_host) {
	return dynamic_cast<ENetUDP *>(static_cast<ENetQuovenSocket *>(p_host->socket));
}

// p_key and p_cert must point to valid Ref objects, as both are dereferenced unchecked. The new
// socket is built before the old one is destroyed because its constructor reads from base, which
// is that same old socket.
int enet_host_dtls_server_setup(ENetHost *p_host, void *p_key, void *p_cert) {
	ENetUDP *base = host_udp(p_host);
	ERR_FAIL_COND_V(!base, -1);
	ENetDTLSServer *sock = new ENetDTLSServer(base, *static_cast<Ref<CryptoKey> *>(p_key), *static_cast<Ref<X509Certificate> *>(p_cert));
	enet_socket_destroy(p_host->socket);
	p_host->socket = sock;
	return 0;
}

int enet_host_dtls_client_setup(ENetHost *p_host, void *p_cert, uint8_t p_verify, const char *p_for_hostname) {
	ENetUDP *base = host_udp(p_host);
	ERR_FAIL_COND_V(!base, -1);
	String hostname;
	// The name arrives as UTF-8 and is handed to connect_to_peer with the verify flag at the first
	// send.
	hostname.parse_utf8(p_for_hostname);
	ENetDTLSClient *sock = new ENetDTLSClient(base, *static_cast<Ref<X509Certificate> *>(p_cert), p_verify != 0, hostname);
	enet_socket_destroy(p_host->socket);
	p_host->socket = sock;
	return 0;
}

void enet_host_refuse_new_connections(ENetHost *host, bool p_refuse) {
	ERR_FAIL_COND(!host->socket);
	static_cast<ENetQuovenSocket *>(host->socket)->set_refuse_new_connections(p_refuse);
}
