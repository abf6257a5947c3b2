/*
 * Wraps a libenet host behind plain integers and byte vectors, so callers never handle a library
 * type. Peers are named by their index in the host's peer array, which connect() and service()
 * return and send() and disconnect() take back.
 */
#include "tests/modules/enet/stock_enet_peer.h"

#include <enet/enet.h>

static ENetHost *H(void *p) {
	return static_cast<ENetHost *>(p);
}

std::unique_ptr<StockENetHost> StockENetHost::create(uint16_t p_port, int p_peers, int p_channels, bool p_checksum) {
	// A static initializer runs once, so later hosts share the first call's result, a failure
	// included.
	static bool ready = enet_initialize() == 0;
	if (!ready) {
		return nullptr;
	}
	ENetAddress address;
	enet_address_set_host_ip(&address, "127.0.0.1");
	address.port = p_port;
	ENetHost *host = enet_host_create(&address, size_t(p_peers), size_t(p_channels), 0, 0);
	if (!host) {
		return nullptr;
	}
	if (p_checksum) {
		host->checksum = enet_crc32;
	}
	std::unique_ptr<StockENetHost> h(new StockENetHost);
	h->host = host;
	return h;
}

StockENetHost::~StockENetHost() {
	enet_host_destroy(H(host));
}

uint16_t StockENetHost::port() const {
	ENetAddress address;
	// Asks the socket rather than repeating create()'s argument, because with port 0 only the
	// system knows the number.
	enet_socket_get_address(H(host)->socket, &address);
	return address.port;
}

int StockENetHost::connect(uint16_t p_port, int p_channels, uint32_t p_data) {
	ENetAddress address;
	enet_address_set_host_ip(&address, "127.0.0.1");
	address.port = p_port;
	ENetPeer *peer = enet_host_connect(H(host), &address, size_t(p_channels), p_data);
	return peer ? int(peer - H(host)->peers) : -1;
}

StockENetHost::Event StockENetHost::service(uint32_t p_timeout_ms) {
	Event e;
	ENetEvent ev;
	// A time-out (0) and an error (negative) both return the default event: type NONE, peer -1.
	if (enet_host_service(H(host), &ev, p_timeout_ms) <= 0) {
		return e;
	}
	e.peer = int(ev.peer - H(host)->peers);
	e.channel = ev.channelID;
	e.data = ev.data;
	switch (ev.type) {
		case ENET_EVENT_TYPE_CONNECT:
			e.type = Event::CONNECT;
			break;
		case ENET_EVENT_TYPE_DISCONNECT:
			e.type = Event::DISCONNECT;
			break;
		case ENET_EVENT_TYPE_RECEIVE:
			e.type = Event::RECEIVE;
			e.packet.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
			e.packet_flags = ev.packet->flags;
			// A received packet belongs to the caller, so it is freed here, after its bytes were
			// copied out.
			enet_packet_destroy(ev.packet);
			break;
		default:
			break;
	}
	return e;
}

bool StockENetHost::send(int p_peer, int p_channel, const std::vector<uint8_t> &p_data, uint32_t p_flags) {
	ENetPacket *packet = enet_packet_create(p_data.data(), p_data.size(), p_flags);
	// The library takes the packet over only when queuing succeeds; on failure it must be
	// destroyed here or it leaks.
	if (enet_peer_send(&H(host)->peers[p_peer], uint8_t(p_channel), packet) != 0) {
		enet_packet_destroy(packet);
		return false;
	}
	return true;
}

void StockENetHost::flush() {
	enet_host_flush(H(host));
}

void StockENetHost::disconnect(int p_peer, uint32_t p_data) {
	enet_peer_disconnect(&H(host)->peers[p_peer], p_data);
}

uint16_t StockENetHost::peer_remote_id(int p_peer) const {
	return H(host)->peers[p_peer].outgoingPeerID;
}
