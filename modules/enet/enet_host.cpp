/*
 * Creates and destroys a host with its socket and fixed array of peers, starts outgoing
 * connections, and shares bandwidth among connected peers. A peer is a slot: enet_host_connect
 * claims a disconnected one and enet_peer_reset frees it again. Commands are only queued on the
 * peer here and leave when the outgoing queues are sent, for instance by enet_host_flush. The
 * peers point back at their host and callers hold pointers into the array, so it must keep its
 * size after creation.
 */
#include "modules/enet/enet_internal.h"

#include <algorithm>
#include <cstdint>

ENetHost *enet_host_create(const ENetAddress *p_address, size_t p_peer_count, size_t p_channel_limit, uint32_t p_incoming_bandwidth, uint32_t p_outgoing_bandwidth) {
	// A peer's id is its index, so with this bound the highest id stays below
	// ENET_PROTOCOL_MAXIMUM_PEER_ID, which enet_peer_reset uses as the outgoing id of a slot
	// without a remote side.
	if (p_peer_count > ENET_PROTOCOL_MAXIMUM_PEER_ID) {
		return nullptr;
	}
	ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
	if (!socket) {
		return nullptr;
	}
	// Without an address the socket is left unbound, which is enough for a host that only connects
	// out.
	if (p_address && enet_socket_bind(socket, p_address) < 0) {
		enet_socket_destroy(socket);
		return nullptr;
	}
	enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
	enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1);
	enet_socket_set_option(socket, ENET_SOCKOPT_RCVBUF, ENET_HOST_RECEIVE_BUFFER_SIZE);
	enet_socket_set_option(socket, ENET_SOCKOPT_SNDBUF, ENET_HOST_SEND_BUFFER_SIZE);

	ENetHost *host = new ENetHost;
	host->socket = socket;
	if (p_address) {
		host->address = *p_address;
	}
	if (!p_channel_limit || p_channel_limit > ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT) {
		p_channel_limit = ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT;
	}
	host->channelLimit = std::max<size_t>(p_channel_limit, ENET_PROTOCOL_MINIMUM_CHANNEL_COUNT);
	// Connect ids come from this seed: mix the clock-based seed with the
	// host's address so two hosts made in the same second differ.
	uint32_t seed = uint32_t(reinterpret_cast<uintptr_t>(host)) + enet_host_random_seed();
	// Swaps the halves: 0x12345678 becomes 0x56781234. enet_host_connect increments the result for
	// each connect id it hands out.
	host->randomSeed = (seed << 16) | (seed >> 16);
	host->incomingBandwidth = p_incoming_bandwidth;
	host->outgoingBandwidth = p_outgoing_bandwidth;
	host->peerCount = p_peer_count;
	host->peers.resize(p_peer_count);
	for (size_t i = 0; i < p_peer_count; i++) {
		ENetPeer &peer = host->peers[i];
		// The back pointer has to be set before enet_peer_reset, which reads the host's mtu and
		// may touch its counters and dispatch queue.
		peer.host = host;
		peer.incomingPeerID = uint16_t(i);
		peer.outgoingSessionID = peer.incomingSessionID = 0xFF;
		enet_peer_reset(&peer);
	}
	return host;
}

void enet_host_destroy(ENetHost *p_host) {
	if (!p_host) {
		return;
	}
	enet_socket_destroy(p_host->socket);
	// Resetting releases the packets still queued and goes through each peer's host pointer, so it
	// has to come before the delete.
	for (ENetPeer &peer : p_host->peers) {
		enet_peer_reset(&peer);
	}
	if (p_host->compressor.context && p_host->compressor.destroy) {
		p_host->compressor.destroy(p_host->compressor.context);
	}
	delete p_host;
}

// Claims the first disconnected slot and queues a connect command on it; null means that all slots
// are taken. The returned peer is still connecting, and enet_peer_send refuses it until its state
// is connected.
ENetPeer *enet_host_connect(ENetHost *p_host, const ENetAddress *p_address, size_t p_channel_count, uint32_t p_data) {
	p_channel_count = std::clamp<size_t>(p_channel_count, ENET_PROTOCOL_MINIMUM_CHANNEL_COUNT, ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT);
	ENetPeer *peer = nullptr;
	for (ENetPeer &p : p_host->peers) {
		if (p.state == ENET_PEER_STATE_DISCONNECTED) {
			peer = &p;
			break;
		}
	}
	if (!peer) {
		return nullptr;
	}
	peer->channels.assign(p_channel_count, ENetChannel());
	peer->channelCount = p_channel_count;
	peer->state = ENET_PEER_STATE_CONNECTING;
	peer->address = *p_address;
	// Incremented before use, so successive attempts of one host carry different ids.
	peer->connectID = ++p_host->randomSeed;
	peer->windowSize = p_host->outgoingBandwidth == 0 ? uint32_t(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE) : enet_window_size_for(p_host->outgoingBandwidth, 0);

	ENetCommand c;
	c.command = ENET_PROTOCOL_COMMAND_CONNECT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
	// 0xFF marks a command of the connection itself: it is numbered on the peer and not on a
	// channel.
	c.channel_id = 0xFF;
	// The slot index travels to the remote side, which uses it to address this peer.
	c.outgoing_peer_id = peer->incomingPeerID;
	c.incoming_session_id = peer->incomingSessionID;
	c.outgoing_session_id = peer->outgoingSessionID;
	c.mtu = peer->mtu;
	c.window_size = peer->windowSize;
	c.channel_count = uint32_t(p_channel_count);
	c.incoming_bandwidth = p_host->incomingBandwidth;
	c.outgoing_bandwidth = p_host->outgoingBandwidth;
	c.packet_throttle_interval = peer->packetThrottleInterval;
	c.packet_throttle_acceleration = peer->packetThrottleAcceleration;
	c.packet_throttle_deceleration = peer->packetThrottleDeceleration;
	c.connect_id = peer->connectID;
	c.data = p_data;
	enet_peer_queue_outgoing_command(peer, c, nullptr, 0, 0);
	return peer;
}

// Takes over a packet nobody references yet. Each queued command adds a reference, so an
// unfragmented packet accepted by two of three peers ends with a count of 2 and is freed when the
// last command lets go. If no peer takes it, the count is still 0 and it is destroyed here, so the
// caller must not rely on it afterwards.
void enet_host_broadcast(ENetHost *p_host, uint8_t p_channel_id, ENetPacket *p_packet) {
	for (ENetPeer &peer : p_host->peers) {
		if (peer.state == ENET_PEER_STATE_CONNECTED) {
			enet_peer_send(&peer, p_channel_id, p_packet);
		}
	}
	if (p_packet->referenceCount == 0) {
		enet_packet_destroy(p_packet);
	}
}

// The host owns the installed context: it is destroyed on replacement and in enet_host_destroy.
// Null removes compression.
void enet_host_compress(ENetHost *p_host, const ENetCompressor *p_compressor) {
	if (p_host->compressor.context && p_host->compressor.destroy) {
		p_host->compressor.destroy(p_host->compressor.context);
	}
	p_host->compressor = p_compressor ? *p_compressor : ENetCompressor();
}

int enet_host_compress_with_range_coder(ENetHost *p_host) {
	ENetCompressor c;
	c.context = enet_range_coder_create();
	// On failure the compressor already installed stays in place.
	if (!c.context) {
		return -1;
	}
	c.compress = enet_range_coder_compress;
	c.decompress = enet_range_coder_decompress;
	c.destroy = enet_range_coder_destroy;
	enet_host_compress(p_host, &c);
	return 0;
}

void enet_host_channel_limit(ENetHost *p_host, size_t p_channel_limit) {
	// Zero asks for the maximum, as in enet_host_create. Peers that already have channels keep
	// them.
	if (!p_channel_limit || p_channel_limit > ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT) {
		p_channel_limit = ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT;
	}
	p_host->channelLimit = p_channel_limit;
}

void enet_host_bandwidth_limit(ENetHost *p_host, uint32_t p_incoming, uint32_t p_outgoing) {
	p_host->incomingBandwidth = p_incoming;
	p_host->outgoingBandwidth = p_outgoing;
	// The new values reach the peers from enet_host_bandwidth_throttle, once its interval has
	// passed.
	p_host->recalculateBandwidthLimits = true;
}

void enet_host_flush(ENetHost *p_host) {
	p_host->serviceTime = enet_time_get();
	enet_protocol_send_outgoing_commands(p_host, nullptr, false);
}

// These must stay the same two states that enet_peer_on_connect and enet_peer_on_disconnect count,
// since the loops below start from connectedPeers and subtract the peers they settle.
static bool is_connected(const ENetPeer &p_peer) {
	return p_peer.state == ENET_PEER_STATE_CONNECTED || p_peer.state == ENET_PEER_STATE_DISCONNECT_LATER;
}

// Shares the host's outgoing bandwidth among the peers by lowering the
// unreliable throttle of those that send more than their share, first for
// peers whose own incoming limit is the tighter one.
static void throttle_outgoing(ENetHost *p_host, uint32_t p_now, uint32_t p_elapsed) {
	size_t remaining = p_host->connectedPeers;
	uint32_t data_total = UINT32_MAX;
	uint32_t bandwidth = UINT32_MAX;
	if (p_host->outgoingBandwidth != 0) {
		data_total = 0;
		// Bytes allowed in the elapsed time, computed in 64 bits: 100000 bytes per second over
		// 1500 ms give 150000.
		bandwidth = uint32_t((uint64_t(p_host->outgoingBandwidth) * p_elapsed) / 1000);
		for (ENetPeer &peer : p_host->peers) {
			if (is_connected(peer)) {
				data_total += peer.outgoingDataTotal;
			}
		}
	}
	// The share of the traffic that fits, in units of the throttle scale: 50 bytes allowed against
	// 200 queued give a quarter of the scale.
	auto throttle_of = [&]() -> uint32_t {
		return data_total <= bandwidth ? uint32_t(ENET_PEER_PACKET_THROTTLE_SCALE) : uint32_t((uint64_t(bandwidth) * ENET_PEER_PACKET_THROTTLE_SCALE) / data_total);
	};
	bool adjust = true;
	// Settling one peer changes what is left for the others, so the passes repeat until one
	// settles nobody.
	while (remaining > 0 && adjust) {
		adjust = false;
		uint32_t throttle = throttle_of();
		for (ENetPeer &peer : p_host->peers) {
			if (!is_connected(peer) || peer.incomingBandwidth == 0 || peer.outgoingBandwidthThrottleEpoch == p_now) {
				continue;
			}
			uint32_t peer_bandwidth = uint32_t((uint64_t(peer.incomingBandwidth) * p_elapsed) / 1000);
			if ((uint64_t(throttle) * peer.outgoingDataTotal) / ENET_PEER_PACKET_THROTTLE_SCALE <= peer_bandwidth) {
				continue;
			}
			// A peer that can take 1000 bytes but was sent 4000 gets a quarter of the scale. The
			// limit never drops below 1.
			peer.packetThrottleLimit = std::max<uint32_t>(1, uint32_t((uint64_t(peer_bandwidth) * ENET_PEER_PACKET_THROTTLE_SCALE) / std::max<uint32_t>(peer.outgoingDataTotal, 1)));
			peer.packetThrottle = std::min(peer.packetThrottle, peer.packetThrottleLimit);
			peer.outgoingBandwidthThrottleEpoch = p_now;
			peer.incomingDataTotal = 0;
			peer.outgoingDataTotal = 0;
			adjust = true;
			--remaining;
			// Capped subtraction keeps the unsigned values from wrapping below zero.
			bandwidth -= std::min(bandwidth, peer_bandwidth);
			data_total -= std::min(data_total, peer_bandwidth);
		}
	}
	if (remaining > 0) {
		uint32_t throttle = throttle_of();
		for (ENetPeer &peer : p_host->peers) {
			if (!is_connected(peer) || peer.outgoingBandwidthThrottleEpoch == p_now) {
				continue;
			}
			peer.packetThrottleLimit = throttle;
			peer.packetThrottle = std::min(peer.packetThrottle, peer.packetThrottleLimit);
			peer.incomingDataTotal = 0;
			peer.outgoingDataTotal = 0;
		}
	}
}

// Tells every peer how much it may send us: an equal share of our incoming
// bandwidth, except for peers that send less than that anyway.
static void recalculate_limits(ENetHost *p_host, uint32_t p_now) {
	p_host->recalculateBandwidthLimits = false;
	size_t remaining = p_host->connectedPeers;
	uint32_t bandwidth = p_host->incomingBandwidth;
	uint32_t limit = 0;
	bool adjust = bandwidth != 0;
	while (remaining > 0 && adjust) {
		adjust = false;
		// With 900 for three peers the share is 300; if one sends only 100 it is settled, and the
		// next pass offers the other two 800 / 2 = 400.
		limit = bandwidth / uint32_t(remaining);
		for (ENetPeer &peer : p_host->peers) {
			if (!is_connected(peer) || peer.incomingBandwidthThrottleEpoch == p_now) {
				continue;
			}
			if (peer.outgoingBandwidth > 0 && peer.outgoingBandwidth >= limit) {
				continue;
			}
			peer.incomingBandwidthThrottleEpoch = p_now;
			adjust = true;
			--remaining;
			bandwidth -= std::min(bandwidth, peer.outgoingBandwidth);
		}
	}
	for (ENetPeer &peer : p_host->peers) {
		if (!is_connected(peer)) {
			continue;
		}
		ENetCommand c;
		c.command = ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
		c.channel_id = 0xFF;
		c.outgoing_bandwidth = p_host->outgoingBandwidth;
		c.incoming_bandwidth = peer.incomingBandwidthThrottleEpoch == p_now ? peer.outgoingBandwidth : limit;
		enet_peer_queue_outgoing_command(&peer, c, nullptr, 0, 0);
	}
}

void enet_host_bandwidth_throttle(ENetHost *p_host) {
	uint32_t now = enet_time_get();
	// Unsigned subtraction stays right when the millisecond clock wraps.
	uint32_t elapsed = now - p_host->bandwidthThrottleEpoch;
	if (elapsed < ENET_HOST_BANDWIDTH_THROTTLE_INTERVAL) {
		return;
	}
	p_host->bandwidthThrottleEpoch = now;
	// Returning here leaves recalculateBandwidthLimits set, so limits changed while nobody is
	// connected are still announced later.
	if (p_host->connectedPeers == 0) {
		return;
	}
	throttle_outgoing(p_host, now, elapsed);
	if (p_host->recalculateBandwidthLimits) {
		recalculate_limits(p_host, now);
	}
}
