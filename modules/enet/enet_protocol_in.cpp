/*
 * Turns one received datagram, held in the ENetHost, into peer state changes, queued packets and
 * acknowledgements. Control enters at enet_protocol_handle_incoming_commands, which finds the
 * peer, unpacks and verifies the body, then decodes commands in a loop and passes each to
 * handle_command. The handlers share one read offset, and those that carry a payload move it past
 * their bytes. A connection is made by handle_connect on the accepting side, handle_verify_connect
 * on the requesting side, and handle_acknowledge back on the accepting side. When there is no
 * event to fill, the peer goes onto the host's dispatchQueue instead.
 */
#include "modules/enet/enet_internal.h"

#include <algorithm>
#include <cstring>

// The datagram reader. Everything here comes from strangers: the header's
// peer id and session are checked against the peer it names, each command
// must fit what is left of the datagram, channel ids against the
// connection's channel count, and fragment fields against each other and
// the host's packet size limit. A command that fails a check stops the
// reading of its datagram; the commands before it stand.

void enet_protocol_change_state(ENetHost *p_host, ENetPeer *p_peer, ENetPeerState p_state) {
	(void)p_host;
	// The hook runs while p_peer->state still holds the old state, so it can see where the peer is
	// coming from; assigning the state first would take that away. Every target but these two
	// counts as not connected, the handshake states included.
	if (p_state == ENET_PEER_STATE_CONNECTED || p_state == ENET_PEER_STATE_DISCONNECT_LATER) {
		enet_peer_on_connect(p_peer);
	} else {
		enet_peer_on_disconnect(p_peer);
	}
	p_peer->state = p_state;
}

// needsDispatch keeps a peer in the queue at most once. A second change before the queue is read
// only updates the state, so the reader finds the latest one.
void enet_protocol_dispatch_state(ENetHost *p_host, ENetPeer *p_peer, ENetPeerState p_state) {
	enet_protocol_change_state(p_host, p_peer, p_state);
	if (!p_peer->needsDispatch) {
		p_host->dispatchQueue.push_back(p_peer);
		p_peer->needsDispatch = true;
	}
}

// With an event to fill, the peer becomes CONNECTED at once. Without one it waits in the queue, as
// CONNECTION_SUCCEEDED if this side asked for the connection and CONNECTION_PENDING if the remote
// did.
void enet_protocol_notify_connect(ENetHost *p_host, ENetPeer *p_peer, ENetEvent *r_event) {
	p_host->recalculateBandwidthLimits = true;
	if (r_event) {
		enet_protocol_change_state(p_host, p_peer, ENET_PEER_STATE_CONNECTED);
		r_event->type = ENET_EVENT_TYPE_CONNECT;
		r_event->peer = p_peer;
		r_event->data = p_peer->eventData;
	} else {
		enet_protocol_dispatch_state(p_host, p_peer, p_peer->state == ENET_PEER_STATE_CONNECTING ? ENET_PEER_STATE_CONNECTION_SUCCEEDED : ENET_PEER_STATE_CONNECTION_PENDING);
	}
}

// The comparisons rely on the order of the ENetPeerState values. A peer still short of
// CONNECTION_SUCCEEDED is reset without a report, because the application has not been told of it;
// CONNECTING is the exception, since the local side started that attempt and needs to learn that
// it failed.
void enet_protocol_notify_disconnect(ENetHost *p_host, ENetPeer *p_peer, ENetEvent *r_event) {
	if (p_peer->state >= ENET_PEER_STATE_CONNECTION_PENDING) {
		p_host->recalculateBandwidthLimits = true;
	}
	if (p_peer->state != ENET_PEER_STATE_CONNECTING && p_peer->state < ENET_PEER_STATE_CONNECTION_SUCCEEDED) {
		enet_peer_reset(p_peer);
	} else if (r_event) {
		r_event->type = ENET_EVENT_TYPE_DISCONNECT;
		r_event->peer = p_peer;
		r_event->data = 0;
		enet_peer_reset(p_peer);
	} else {
		p_peer->eventData = 0;
		enet_protocol_dispatch_state(p_host, p_peer, ENET_PEER_STATE_ZOMBIE);
	}
}

// Drops a reliable command the remote acknowledged; returns its number, or
// NONE when it was not in flight.
static uint8_t remove_sent_reliable_command(ENetPeer *p_peer, uint16_t p_sequence, uint8_t p_channel_id) {
	bool was_sent = true;
	auto match = [&](const ENetOutgoingCommand &c) {
		return c.reliableSequenceNumber == p_sequence && c.command.channel_id == p_channel_id;
	};
	std::list<ENetOutgoingCommand> *list = &p_peer->sentReliableCommands;
	auto it = std::find_if(list->begin(), list->end(), match);
	if (it == list->end()) {
		// A command may be back in the outgoing list, waiting to be sent again, when its
		// acknowledgement arrives. The sendAttempts test leaves out commands that never went out,
		// so an acknowledgement cannot remove those.
		list = &p_peer->outgoingReliableCommands;
		it = std::find_if(list->begin(), list->end(), [&](const ENetOutgoingCommand &c) { return c.sendAttempts > 0 && match(c); });
		if (it == list->end()) {
			return ENET_PROTOCOL_COMMAND_NONE;
		}
		was_sent = false;
	}
	// Connection-level commands use channel 0xFF, which has no ENetChannel, so they skip the
	// window accounting. For the others, the window's bit is cleared once its last outstanding
	// command is gone.
	if (p_channel_id < p_peer->channelCount) {
		ENetChannel &channel = p_peer->channels[p_channel_id];
		uint32_t window = p_sequence / ENET_PEER_RELIABLE_WINDOW_SIZE;
		if (channel.reliableWindows[window] > 0 && --channel.reliableWindows[window] == 0) {
			channel.usedReliableWindows &= ~(1 << window);
		}
	}
	// Copied now because erasing the list entry below invalidates the iterator.
	uint8_t number = it->command.number();
	if (it->packet) {
		// Only a command found in the sent list is taken off the bytes in transit; one waiting for
		// a resend is not. The min keeps the unsigned counter from wrapping below zero.
		if (was_sent) {
			p_peer->reliableDataInTransit -= std::min<uint32_t>(p_peer->reliableDataInTransit, it->fragmentLength);
		}
		// The fragments of one packet share it through referenceCount, so it is marked sent and
		// destroyed only when the last reference goes.
		if (--it->packet->referenceCount == 0) {
			it->packet->flags |= ENET_PACKET_FLAG_SENT;
			enet_packet_destroy(it->packet);
		}
	}
	list->erase(it);
	// The removed command may have been the one that set nextTimeout, so it is derived again from
	// the new front. With an empty list the old value stays.
	if (!p_peer->sentReliableCommands.empty()) {
		const ENetOutgoingCommand &first = p_peer->sentReliableCommands.front();
		p_peer->nextTimeout = first.sentTime + first.roundTripTimeout;
	}
	return number;
}

// Session ids run 0..3 and skip the value the other direction uses, so a
// datagram of an earlier connection from the same address is told apart.
static uint8_t next_session(uint8_t p_proposed, uint8_t p_fallback, uint8_t p_avoid) {
	const uint8_t mask = ENET_PROTOCOL_HEADER_SESSION_MASK >> ENET_PROTOCOL_HEADER_SESSION_SHIFT;
	// 0xFF means the remote proposed nothing, and the stored id is used. Proposing 0 while 1 is to
	// be avoided gives 1, then 2; proposing 3 while 0 is to be avoided wraps to 0, then gives 1.
	uint8_t s = p_proposed == 0xFF ? p_fallback : p_proposed;
	s = (s + 1) & mask;
	if (s == p_avoid) {
		s = (s + 1) & mask;
	}
	return s;
}

// Sets up a free peer slot for a connection request and queues the VERIFY_CONNECT answer. Null
// means refused, and every refusal comes before a slot is touched.
static ENetPeer *handle_connect(ENetHost *p_host, const ENetCommand &p_command) {
	uint32_t channel_count = p_command.channel_count;
	if (channel_count < ENET_PROTOCOL_MINIMUM_CHANNEL_COUNT || channel_count > ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT) {
		return nullptr;
	}
	ENetPeer *peer = nullptr;
	size_t duplicates = 0;
	// The loop runs on after finding a free slot, because it also counts the peers already held by
	// the same host address. With duplicatePeers at 2, a third connection from that address is
	// refused.
	for (ENetPeer &p : p_host->peers) {
		if (p.state == ENET_PEER_STATE_DISCONNECTED) {
			if (!peer) {
				peer = &p;
			}
		} else if (p.state != ENET_PEER_STATE_CONNECTING && memcmp(p.address.host, p_host->receivedAddress.host, 16) == 0) {
			// A repeated request of a connection already made.
			if (p.address.port == p_host->receivedAddress.port && p.connectID == p_command.connect_id) {
				return nullptr;
			}
			++duplicates;
		}
	}
	if (!peer || duplicates >= p_host->duplicatePeers) {
		return nullptr;
	}
	channel_count = std::min<uint32_t>(channel_count, uint32_t(p_host->channelLimit));
	peer->channels.assign(channel_count, ENetChannel());
	peer->channelCount = channel_count;
	// Assigned directly, so neither the connect nor the disconnect hook runs here. The peer
	// becomes connected only when the VERIFY_CONNECT is acknowledged.
	peer->state = ENET_PEER_STATE_ACKNOWLEDGING_CONNECT;
	peer->connectID = p_command.connect_id;
	peer->address = p_host->receivedAddress;
	peer->outgoingPeerID = p_command.outgoing_peer_id;
	peer->incomingBandwidth = p_command.incoming_bandwidth;
	peer->outgoingBandwidth = p_command.outgoing_bandwidth;
	peer->packetThrottleInterval = p_command.packet_throttle_interval;
	peer->packetThrottleAcceleration = p_command.packet_throttle_acceleration;
	peer->packetThrottleDeceleration = p_command.packet_throttle_deceleration;
	peer->eventData = p_command.data;

	// The names are from the remote's point of view: its incoming session is the one this side
	// sends with, so it is stored as outgoingSessionID, and the other way round below.
	uint8_t incoming_session = next_session(p_command.incoming_session_id, peer->outgoingSessionID, peer->outgoingSessionID);
	peer->outgoingSessionID = incoming_session;
	uint8_t outgoing_session = next_session(p_command.outgoing_session_id, peer->incomingSessionID, peer->incomingSessionID);
	peer->incomingSessionID = outgoing_session;

	peer->mtu = std::clamp<uint32_t>(p_command.mtu, ENET_PROTOCOL_MINIMUM_MTU, ENET_PROTOCOL_MAXIMUM_MTU);
	peer->windowSize = enet_window_size_for(p_host->outgoingBandwidth, peer->incomingBandwidth);
	// peer->windowSize bounds what this host sends; this window is the one offered to the remote.
	// It is the smaller of what the host's incoming bandwidth allows and what was asked for. The
	// clamp comes last, so a request below the minimum is still answered with the minimum.
	uint32_t window = p_host->incomingBandwidth == 0 ? uint32_t(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE) : enet_window_size_for(p_host->incomingBandwidth, 0);
	window = std::min(window, p_command.window_size);
	window = std::clamp<uint32_t>(window, ENET_PROTOCOL_MINIMUM_WINDOW_SIZE, ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);

	// The throttle values and connect_id go back as they were received, because
	// handle_verify_connect on the other side compares them with what it sent.
	ENetCommand v;
	v.command = ENET_PROTOCOL_COMMAND_VERIFY_CONNECT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
	v.channel_id = 0xFF;
	v.outgoing_peer_id = peer->incomingPeerID;
	v.incoming_session_id = incoming_session;
	v.outgoing_session_id = outgoing_session;
	v.mtu = peer->mtu;
	v.window_size = window;
	v.channel_count = channel_count;
	v.incoming_bandwidth = p_host->incomingBandwidth;
	v.outgoing_bandwidth = p_host->outgoingBandwidth;
	v.packet_throttle_interval = peer->packetThrottleInterval;
	v.packet_throttle_acceleration = peer->packetThrottleAcceleration;
	v.packet_throttle_deceleration = peer->packetThrottleDeceleration;
	v.connect_id = peer->connectID;
	enet_peer_queue_outgoing_command(peer, v, nullptr, 0, 0);
	return peer;
}

// Completes a connection this side asked for. In any other state the command is ignored without an
// error, so a repeated answer does not stop the rest of the datagram from being read.
static int handle_verify_connect(ENetHost *p_host, ENetEvent *r_event, ENetPeer *p_peer, const ENetCommand &p_command) {
	if (p_peer->state != ENET_PEER_STATE_CONNECTING) {
		return 0;
	}
	uint32_t channel_count = p_command.channel_count;
	// An answer that does not echo the request cannot belong to this attempt, so the peer becomes
	// a zombie and is queued for dispatch with no event data.
	if (channel_count < ENET_PROTOCOL_MINIMUM_CHANNEL_COUNT || channel_count > ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT ||
			p_command.packet_throttle_interval != p_peer->packetThrottleInterval ||
			p_command.packet_throttle_acceleration != p_peer->packetThrottleAcceleration ||
			p_command.packet_throttle_deceleration != p_peer->packetThrottleDeceleration ||
			p_command.connect_id != p_peer->connectID) {
		p_peer->eventData = 0;
		enet_protocol_dispatch_state(p_host, p_peer, ENET_PEER_STATE_ZOMBIE);
		return -1;
	}
	// The CONNECT was this peer's first reliable command, number 1 on channel 0xFF. The answer
	// proves it arrived, so it is dropped here without waiting for an acknowledgement and is not
	// sent again.
	remove_sent_reliable_command(p_peer, 1, 0xFF);
	// The answer can lower the channel count, and below it the MTU and window, but it cannot raise
	// them above what this side already had.
	if (channel_count < p_peer->channelCount) {
		p_peer->channels.resize(channel_count);
		p_peer->channelCount = channel_count;
	}
	p_peer->outgoingPeerID = p_command.outgoing_peer_id;
	p_peer->incomingSessionID = p_command.incoming_session_id;
	p_peer->outgoingSessionID = p_command.outgoing_session_id;
	uint32_t mtu = std::clamp<uint32_t>(p_command.mtu, ENET_PROTOCOL_MINIMUM_MTU, ENET_PROTOCOL_MAXIMUM_MTU);
	p_peer->mtu = std::min(p_peer->mtu, mtu);
	uint32_t window = std::clamp<uint32_t>(p_command.window_size, ENET_PROTOCOL_MINIMUM_WINDOW_SIZE, ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
	p_peer->windowSize = std::min(p_peer->windowSize, window);
	p_peer->incomingBandwidth = p_command.incoming_bandwidth;
	p_peer->outgoingBandwidth = p_command.outgoing_bandwidth;
	enet_protocol_notify_connect(p_host, p_peer, r_event);
	return 0;
}

// Updates the round trip estimate, removes the acknowledged command, then moves the state on if
// the peer was waiting for that command.
static int handle_acknowledge(ENetHost *p_host, ENetEvent *r_event, ENetPeer *p_peer, const ENetCommand &p_command) {
	if (p_peer->state == ENET_PEER_STATE_DISCONNECTED || p_peer->state == ENET_PEER_STATE_ZOMBIE) {
		return 0;
	}
	// The 16-bit echo of our send time, widened against the current time.
	uint32_t sent = p_command.received_sent_time | (p_host->serviceTime & 0xFFFF0000u);
	if ((sent & 0x8000) > (p_host->serviceTime & 0x8000)) {
		sent -= 0x10000;
	}
	if (enet_time_less(p_host->serviceTime, sent)) {
		return 0;
	}
	uint32_t rtt = std::max<uint32_t>(enet_time_difference(p_host->serviceTime, sent), 1);
	// Later samples are smoothed: the mean moves an eighth of the way, and the variance loses a
	// quarter and gains a quarter of the difference. With a mean of 100 and a variance of 20, a
	// sample of 140 gives 105 and 25. The first sample has nothing to blend with and is taken as
	// it is.
	if (p_peer->lastReceiveTime > 0) {
		enet_peer_throttle(p_peer, rtt);
		p_peer->roundTripTimeVariance -= p_peer->roundTripTimeVariance / 4;
		if (rtt >= p_peer->roundTripTime) {
			uint32_t diff = rtt - p_peer->roundTripTime;
			p_peer->roundTripTimeVariance += diff / 4;
			p_peer->roundTripTime += diff / 8;
		} else {
			uint32_t diff = p_peer->roundTripTime - rtt;
			p_peer->roundTripTimeVariance += diff / 4;
			p_peer->roundTripTime -= diff / 8;
		}
	} else {
		p_peer->roundTripTime = rtt;
		p_peer->roundTripTimeVariance = (rtt + 1) / 2;
	}
	p_peer->lowestRoundTripTime = std::min(p_peer->lowestRoundTripTime, p_peer->roundTripTime);
	p_peer->highestRoundTripTimeVariance = std::max(p_peer->highestRoundTripTimeVariance, p_peer->roundTripTimeVariance);
	// Once per throttle interval the best mean and worst variance seen become the last values, and
	// tracking restarts from the current ones. An epoch of 0 means no interval has begun.
	if (p_peer->packetThrottleEpoch == 0 || enet_time_difference(p_host->serviceTime, p_peer->packetThrottleEpoch) >= p_peer->packetThrottleInterval) {
		p_peer->lastRoundTripTime = p_peer->lowestRoundTripTime;
		p_peer->lastRoundTripTimeVariance = std::max<uint32_t>(p_peer->highestRoundTripTimeVariance, 1);
		p_peer->lowestRoundTripTime = p_peer->roundTripTime;
		p_peer->highestRoundTripTimeVariance = p_peer->roundTripTimeVariance;
		p_peer->packetThrottleEpoch = p_host->serviceTime;
	}
	// Kept at 1 or more because 0 is read above as no acknowledgement received yet.
	p_peer->lastReceiveTime = std::max<uint32_t>(p_host->serviceTime, 1);
	p_peer->earliestTimeout = 0;

	uint8_t number = remove_sent_reliable_command(p_peer, p_command.received_reliable_sequence_number, p_command.channel_id);
	// During a handshake or a disconnect only the awaited command may be acknowledged; any other
	// number is an error. In DISCONNECT_LATER the real disconnect starts once all three outgoing
	// lists are empty, so data queued earlier is delivered first.
	switch (p_peer->state) {
		case ENET_PEER_STATE_ACKNOWLEDGING_CONNECT:
			if (number != ENET_PROTOCOL_COMMAND_VERIFY_CONNECT) {
				return -1;
			}
			enet_protocol_notify_connect(p_host, p_peer, r_event);
			break;
		case ENET_PEER_STATE_DISCONNECTING:
			if (number != ENET_PROTOCOL_COMMAND_DISCONNECT) {
				return -1;
			}
			enet_protocol_notify_disconnect(p_host, p_peer, r_event);
			break;
		case ENET_PEER_STATE_DISCONNECT_LATER:
			if (p_peer->outgoingReliableCommands.empty() && p_peer->outgoingUnreliableCommands.empty() && p_peer->sentReliableCommands.empty()) {
				enet_peer_disconnect(p_peer, p_peer->eventData);
			}
			break;
		default:
			break;
	}
	return 0;
}

// Queued traffic is dropped first, then the old state decides the rest. A connected peer that
// asked for an acknowledgement stays in ACKNOWLEDGING_DISCONNECT so the reply can be sent; a peer
// not yet reported as connected is simply reset.
static int handle_disconnect(ENetHost *p_host, ENetPeer *p_peer, const ENetCommand &p_command) {
	ENetPeerState s = p_peer->state;
	if (s == ENET_PEER_STATE_DISCONNECTED || s == ENET_PEER_STATE_ZOMBIE || s == ENET_PEER_STATE_ACKNOWLEDGING_DISCONNECT) {
		return 0;
	}
	enet_peer_reset_queues(p_peer);
	if (s == ENET_PEER_STATE_CONNECTION_SUCCEEDED || s == ENET_PEER_STATE_DISCONNECTING || s == ENET_PEER_STATE_CONNECTING) {
		enet_protocol_dispatch_state(p_host, p_peer, ENET_PEER_STATE_ZOMBIE);
	} else if (s != ENET_PEER_STATE_CONNECTED && s != ENET_PEER_STATE_DISCONNECT_LATER) {
		if (s == ENET_PEER_STATE_CONNECTION_PENDING) {
			p_host->recalculateBandwidthLimits = true;
		}
		enet_peer_reset(p_peer);
	} else if (p_command.command & ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE) {
		enet_protocol_change_state(p_host, p_peer, ENET_PEER_STATE_ACKNOWLEDGING_DISCONNECT);
	} else {
		enet_protocol_dispatch_state(p_host, p_peer, ENET_PEER_STATE_ZOMBIE);
	}
	// A peer that was reset is a free slot again and must not keep the remote's disconnect data.
	if (p_peer->state != ENET_PEER_STATE_DISCONNECTED) {
		p_peer->eventData = p_command.data;
	}
	return 0;
}

// Reserves the packet bytes behind a send command; false when they run
// past the datagram or the host's packet size limit.
static bool take_payload(ENetHost *p_host, size_t &r_offset, size_t p_length) {
	// Requires r_offset to be no greater than receivedDataLength. Comparing with the remaining
	// bytes, instead of adding p_length to the offset, means a huge length cannot overflow the sum
	// and pass.
	if (p_length > p_host->maximumPacketSize || p_length > p_host->receivedDataLength - r_offset) {
		return false;
	}
	r_offset += p_length;
	return true;
}

static bool can_receive(const ENetPeer *p_peer, const ENetCommand &p_command) {
	return p_command.channel_id < p_peer->channelCount && (p_peer->state == ENET_PEER_STATE_CONNECTED || p_peer->state == ENET_PEER_STATE_DISCONNECT_LATER);
}

static int handle_send(ENetHost *p_host, ENetPeer *p_peer, const ENetCommand &p_command, size_t &r_offset, uint32_t p_flags) {
	if (!can_receive(p_peer, p_command)) {
		return -1;
	}
	// Taken before take_payload moves the offset, so it points at the first payload byte.
	const uint8_t *data = p_host->receivedData + r_offset;
	if (!take_payload(p_host, r_offset, p_command.data_length)) {
		return -1;
	}
	return enet_peer_queue_incoming_command(p_peer, p_command, data, p_command.data_length, p_flags, 0, nullptr) == ENET_QUEUE_FAILED ? -1 : 0;
}

static int handle_send_unsequenced(ENetHost *p_host, ENetPeer *p_peer, const ENetCommand &p_command, size_t &r_offset) {
	if (!can_receive(p_peer, p_command)) {
		return -1;
	}
	const uint8_t *data = p_host->receivedData + r_offset;
	if (!take_payload(p_host, r_offset, p_command.data_length)) {
		return -1;
	}
	uint32_t group = p_command.sequence_number;
	uint32_t index = group % ENET_PEER_UNSEQUENCED_WINDOW_SIZE;
	// Group numbers are 16 bits and wrap, so a smaller number is treated as lying ahead. With
	// incomingUnsequencedGroup at 0xFC00, group 5 becomes 0x10005 for the distance test and is
	// masked back to 5 afterwards.
	if (group < p_peer->incomingUnsequencedGroup) {
		group += 0x10000;
	}
	// Too far ahead to be a new group, so it is taken as an old one and dropped. Returning 0 lets
	// the commands after it be read.
	if (group >= uint32_t(p_peer->incomingUnsequencedGroup) + ENET_PEER_FREE_UNSEQUENCED_WINDOWS * ENET_PEER_UNSEQUENCED_WINDOW_SIZE) {
		return 0;
	}
	group &= 0xFFFF;
	// incomingUnsequencedGroup holds the first group of the current window. A group from another
	// window moves it there and clears the bitmap, whose bits belonged to the old window.
	if (group - index != p_peer->incomingUnsequencedGroup) {
		p_peer->incomingUnsequencedGroup = uint16_t(group - index);
		memset(p_peer->unsequencedWindow, 0, sizeof(p_peer->unsequencedWindow));
	} else if (p_peer->unsequencedWindow[index / 32] & (1u << (index % 32))) {
		return 0; // seen already
	}
	if (enet_peer_queue_incoming_command(p_peer, p_command, data, p_command.data_length, ENET_PACKET_FLAG_UNSEQUENCED, 0, nullptr) == ENET_QUEUE_FAILED) {
		return -1;
	}
	// Marked only after queueing worked, so a group that failed is not taken for a duplicate
	// later. Group index 70 is bit 6 of word 2.
	p_peer->unsequencedWindow[index / 32] |= 1u << (index % 32);
	return 0;
}

// Fragment fields must describe one slice of one packet: number below the
// count, slice inside the total, total within the host's limit.
static bool fragment_fields_valid(const ENetHost *p_host, const ENetCommand &p_command) {
	// The order matters: the offset is known to be below the total before it is subtracted, so the
	// difference cannot wrap. With a total of 3000 and an offset of 2800, a slice of 200 passes
	// and 201 fails. A count of 0 fails too, since no number is below it.
	return p_command.fragment_count <= ENET_PROTOCOL_MAXIMUM_FRAGMENT_COUNT && p_command.fragment_number < p_command.fragment_count &&
			p_command.total_length <= p_host->maximumPacketSize && p_command.total_length >= p_command.fragment_count &&
			p_command.fragment_offset < p_command.total_length && p_command.data_length <= p_command.total_length - p_command.fragment_offset;
}

// Copies one slice into the packet being assembled. The bitmap makes a repeated fragment a no-op;
// without it a duplicate would lower fragmentsRemaining twice and deliver a packet with a hole.
// Fragment 37 is bit 5 of word 1. The last missing fragment triggers dispatch on the channel. The
// caller must have validated the fields, as the copy has no bounds check.
static void store_fragment(ENetPeer *p_peer, ENetChannel &p_channel, ENetIncomingCommand *p_start, const ENetCommand &p_command, const uint8_t *p_data, bool p_reliable) {
	uint32_t n = p_command.fragment_number;
	if (p_start->fragments[n / 32] & (1u << (n % 32))) {
		return;
	}
	--p_start->fragmentsRemaining;
	p_start->fragments[n / 32] |= 1u << (n % 32);
	memcpy(p_start->packet->data + p_command.fragment_offset, p_data, p_command.data_length);
	if (p_start->fragmentsRemaining == 0) {
		if (p_reliable) {
			enet_peer_dispatch_incoming_reliable_commands(p_peer, &p_channel);
		} else {
			enet_peer_dispatch_incoming_unreliable_commands(p_peer, &p_channel);
		}
	}
}

// Every fragment carries the sequence number of the packet's first one, and that number finds the
// command under assembly.
static int handle_send_fragment(ENetHost *p_host, ENetPeer *p_peer, const ENetCommand &p_command, size_t &r_offset) {
	if (!can_receive(p_peer, p_command)) {
		return -1;
	}
	const uint8_t *data = p_host->receivedData + r_offset;
	if (!take_payload(p_host, r_offset, p_command.data_length)) {
		return -1;
	}
	ENetChannel &channel = p_peer->channels[p_command.channel_id];
	uint16_t start = p_command.sequence_number;
	if (start == channel.incomingReliableSequenceNumber || !enet_channel_in_window(channel, start)) {
		return 0; // delivered already, or too far ahead
	}
	if (!fragment_fields_valid(p_host, p_command)) {
		return -1;
	}
	ENetIncomingCommand *start_command = nullptr;
	// Searched from the newest end, where a packet still arriving is likely to be. A match must
	// agree on kind, total length and fragment count, because the packet buffer and bitmap were
	// sized from the first fragment seen.
	for (auto it = channel.incomingReliableCommands.rbegin(); it != channel.incomingReliableCommands.rend(); ++it) {
		if (it->reliableSequenceNumber == start) {
			if (it->command.number() != ENET_PROTOCOL_COMMAND_SEND_FRAGMENT || p_command.total_length != it->packet->dataLength || p_command.fragment_count != it->fragmentCount) {
				return -1;
			}
			start_command = &*it;
			break;
		}
	}
	if (!start_command) {
		// The first fragment to arrive, whichever its number, creates the entry for the whole
		// packet. The copy gets the starting sequence number, so the entry is ordered by the
		// packet's start and not by this fragment's own number.
		ENetCommand host_command = p_command;
		host_command.reliable_sequence_number = start;
		if (enet_peer_queue_incoming_command(p_peer, host_command, nullptr, p_command.total_length, ENET_PACKET_FLAG_RELIABLE, p_command.fragment_count, &start_command) != ENET_QUEUE_STORED) {
			return -1;
		}
	}
	store_fragment(p_peer, channel, start_command, p_command, data, true);
	return 0;
}

// Follows handle_send_fragment, but a packet is identified by two numbers: the reliable number it
// was sent after and its own unreliable start number.
static int handle_send_unreliable_fragment(ENetHost *p_host, ENetPeer *p_peer, const ENetCommand &p_command, size_t &r_offset) {
	if (!can_receive(p_peer, p_command)) {
		return -1;
	}
	const uint8_t *data = p_host->receivedData + r_offset;
	if (!take_payload(p_host, r_offset, p_command.data_length)) {
		return -1;
	}
	ENetChannel &channel = p_peer->channels[p_command.channel_id];
	uint16_t reliable = p_command.reliable_sequence_number;
	uint16_t start = p_command.sequence_number;
	if (reliable != channel.incomingReliableSequenceNumber && !enet_channel_in_window(channel, reliable)) {
		return 0;
	}
	// Under the current reliable number, a start at or below the last unreliable number is late
	// and is dropped without an error.
	if (reliable == channel.incomingReliableSequenceNumber && start <= channel.incomingUnreliableSequenceNumber) {
		return 0;
	}
	if (!fragment_fields_valid(p_host, p_command)) {
		return -1;
	}
	ENetIncomingCommand *start_command = nullptr;
	for (auto it = channel.incomingUnreliableCommands.rbegin(); it != channel.incomingUnreliableCommands.rend(); ++it) {
		// Unsequenced commands share this list but are not ordered by these numbers, so they must
		// not be matched.
		if (it->command.number() == ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED || it->reliableSequenceNumber != reliable) {
			continue;
		}
		if (it->unreliableSequenceNumber == start) {
			if (it->command.number() != ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT || p_command.total_length != it->packet->dataLength || p_command.fragment_count != it->fragmentCount) {
				return -1;
			}
			start_command = &*it;
			break;
		}
	}
	if (!start_command) {
		if (enet_peer_queue_incoming_command(p_peer, p_command, nullptr, p_command.total_length, ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT, p_command.fragment_count, &start_command) != ENET_QUEUE_STORED) {
			return -1;
		}
	}
	store_fragment(p_peer, channel, start_command, p_command, data, false);
	return 0;
}

static int handle_bandwidth_limit(ENetHost *p_host, ENetPeer *p_peer, const ENetCommand &p_command) {
	if (p_peer->state != ENET_PEER_STATE_CONNECTED && p_peer->state != ENET_PEER_STATE_DISCONNECT_LATER) {
		return -1;
	}
	// bandwidthLimitedPeers counts peers with a nonzero incoming bandwidth. The old value is taken
	// out before the new one is counted, so going from limited to limited leaves the total
	// unchanged.
	if (p_peer->incomingBandwidth != 0) {
		--p_host->bandwidthLimitedPeers;
	}
	p_peer->incomingBandwidth = p_command.incoming_bandwidth;
	p_peer->outgoingBandwidth = p_command.outgoing_bandwidth;
	if (p_peer->incomingBandwidth != 0) {
		++p_host->bandwidthLimitedPeers;
	}
	p_peer->windowSize = enet_window_size_for(p_peer->incomingBandwidth, p_host->outgoingBandwidth);
	return 0;
}

static int handle_throttle_configure(ENetPeer *p_peer, const ENetCommand &p_command) {
	if (p_peer->state != ENET_PEER_STATE_CONNECTED && p_peer->state != ENET_PEER_STATE_DISCONNECT_LATER) {
		return -1;
	}
	p_peer->packetThrottleInterval = p_command.packet_throttle_interval;
	p_peer->packetThrottleAcceleration = p_command.packet_throttle_acceleration;
	p_peer->packetThrottleDeceleration = p_command.packet_throttle_deceleration;
	return 0;
}

// Returns 0 to go on reading and -1 to stop. r_peer may be null only for CONNECT, which sets it on
// success; the caller ensures this, since the other cases use the peer unchecked.
static int handle_command(ENetHost *p_host, ENetEvent *r_event, ENetPeer *&r_peer, const ENetCommand &p_command, size_t &r_offset) {
	switch (p_command.number()) {
		case ENET_PROTOCOL_COMMAND_ACKNOWLEDGE:
			return handle_acknowledge(p_host, r_event, r_peer, p_command);
		case ENET_PROTOCOL_COMMAND_CONNECT:
			// A datagram addressed to an existing peer cannot open a connection, and neither can a
			// second CONNECT in the same datagram.
			if (r_peer) {
				return -1;
			}
			r_peer = handle_connect(p_host, p_command);
			return r_peer ? 0 : -1;
		case ENET_PROTOCOL_COMMAND_VERIFY_CONNECT:
			return handle_verify_connect(p_host, r_event, r_peer, p_command);
		case ENET_PROTOCOL_COMMAND_DISCONNECT:
			return handle_disconnect(p_host, r_peer, p_command);
		case ENET_PROTOCOL_COMMAND_PING:
			return (r_peer->state == ENET_PEER_STATE_CONNECTED || r_peer->state == ENET_PEER_STATE_DISCONNECT_LATER) ? 0 : -1;
		case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
			return handle_send(p_host, r_peer, p_command, r_offset, ENET_PACKET_FLAG_RELIABLE);
		case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
			return handle_send(p_host, r_peer, p_command, r_offset, 0);
		case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
			return handle_send_unsequenced(p_host, r_peer, p_command, r_offset);
		case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
			return handle_send_fragment(p_host, r_peer, p_command, r_offset);
		case ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT:
			return handle_bandwidth_limit(p_host, r_peer, p_command);
		case ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE:
			return handle_throttle_configure(r_peer, p_command);
		case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
			return handle_send_unreliable_fragment(p_host, r_peer, p_command, r_offset);
		default:
			return -1;
	}
}

// The peer a datagram's header names, or null for a connection request;
// false when the datagram is to be dropped.
static bool find_peer(ENetHost *p_host, uint16_t p_peer_id, uint8_t p_session, ENetPeer *&r_peer) {
	r_peer = nullptr;
	if (p_peer_id == ENET_PROTOCOL_MAXIMUM_PEER_ID) {
		return true;
	}
	if (p_peer_id >= p_host->peerCount) {
		return false;
	}
	ENetPeer *peer = &p_host->peers[p_peer_id];
	// The session is compared only once the remote's peer id is known. Until VERIFY_CONNECT
	// supplies both, the requesting side has no agreed session to check.
	if (peer->state == ENET_PEER_STATE_DISCONNECTED || peer->state == ENET_PEER_STATE_ZOMBIE ||
			!enet_address_equal(p_host->receivedAddress, peer->address) ||
			(peer->outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID && p_session != peer->incomingSessionID)) {
		return false;
	}
	r_peer = peer;
	return true;
}

// Replaces a compressed body by its decompressed form in packetData[1].
static bool decompress_body(ENetHost *p_host, size_t p_header_size) {
	if (!p_host->compressor.context || !p_host->compressor.decompress) {
		return false;
	}
	// The header is kept uncompressed in front of the body, so its size comes off the room left
	// for the output.
	size_t capacity = sizeof(p_host->packetData[1]) - p_header_size;
	size_t size = p_host->compressor.decompress(p_host->compressor.context, p_host->receivedData + p_header_size, p_host->receivedDataLength - p_header_size, p_host->packetData[1] + p_header_size, capacity);
	if (size == 0 || size > capacity) {
		return false;
	}
	// The header moves along with the body because the checksum field inside it is read next
	// through receivedData.
	memmove(p_host->packetData[1], p_host->receivedData, p_header_size);
	p_host->receivedData = p_host->packetData[1];
	p_host->receivedDataLength = p_header_size + size;
	return true;
}

// The checksum was computed with the connect id in its own field, or 0 without a peer, so that
// value is put there before summing. This overwrites the field in the buffer. It covers the
// decompressed data, so it must run after decompress_body.
static bool checksum_matches(ENetHost *p_host, ENetPeer *p_peer, size_t p_header_size) {
	uint8_t *field = p_host->receivedData + p_header_size - sizeof(uint32_t);
	uint32_t desired;
	memcpy(&desired, field, 4);
	uint32_t seed = p_peer ? p_peer->connectID : 0;
	memcpy(field, &seed, 4);
	ENetBuffer buffer{ p_host->receivedData, p_host->receivedDataLength };
	return p_host->checksum(&buffer, 1) == desired;
}

int enet_protocol_handle_incoming_commands(ENetHost *p_host, ENetEvent *r_event) {
	if (p_host->receivedDataLength < 2) {
		return 0;
	}
	const uint8_t *raw = p_host->receivedData;
	// The first two bytes, high byte first, pack the flags, the session and the peer id. The flags
	// and session must be taken out before the masks leave the bare id.
	uint16_t peer_id = uint16_t((raw[0] << 8) | raw[1]);
	uint8_t session = uint8_t((peer_id & ENET_PROTOCOL_HEADER_SESSION_MASK) >> ENET_PROTOCOL_HEADER_SESSION_SHIFT);
	uint16_t flags = peer_id & ENET_PROTOCOL_HEADER_FLAG_MASK;
	peer_id &= ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
	size_t header_size = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? ENET_PROTOCOL_HEADER_SIZE : 2;
	if (p_host->checksum) {
		header_size += sizeof(uint32_t);
	}
	if (p_host->receivedDataLength < header_size) {
		return 0;
	}
	// Meaningful only when the SENT_TIME flag is set, which the loop tests before it queues an
	// acknowledgement.
	uint16_t sent_time = header_size >= ENET_PROTOCOL_HEADER_SIZE ? uint16_t((raw[2] << 8) | raw[3]) : 0;
	ENetPeer *peer;
	if (!find_peer(p_host, peer_id, session, peer)) {
		return 0;
	}
	if ((flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) && !decompress_body(p_host, header_size)) {
		return 0;
	}
	if (p_host->checksum && !checksum_matches(p_host, peer, header_size)) {
		return 0;
	}
	if (peer) {
		peer->address = p_host->receivedAddress;
		// Counts the size after decompression, header included.
		peer->incomingDataTotal += uint32_t(p_host->receivedDataLength);
	}

	size_t offset = header_size;
	while (offset < p_host->receivedDataLength) {
		ENetCommand command;
		size_t command_size;
		if (!enet_command_decode(p_host->receivedData + offset, p_host->receivedDataLength - offset, command, command_size)) {
			break;
		}
		// Moved before the handler runs, since a send handler expects the offset at its payload
		// and advances it further.
		offset += command_size;
		if (!peer && command.number() != ENET_PROTOCOL_COMMAND_CONNECT) {
			break;
		}
		if (handle_command(p_host, r_event, peer, command, offset) != 0) {
			break;
		}
		if (!peer || !(command.command & ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE)) {
			continue;
		}
		if (!(flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME)) {
			break; // an acknowledgement needs the sender's time
		}
		// Uses the state left by the handler, which may have changed it. A fresh CONNECT is not
		// acknowledged, as VERIFY_CONNECT is its answer; a closing peer acknowledges only the
		// DISCONNECT itself.
		switch (peer->state) {
			case ENET_PEER_STATE_DISCONNECTING:
			case ENET_PEER_STATE_ACKNOWLEDGING_CONNECT:
			case ENET_PEER_STATE_DISCONNECTED:
			case ENET_PEER_STATE_ZOMBIE:
				break;
			case ENET_PEER_STATE_ACKNOWLEDGING_DISCONNECT:
				if (command.number() == ENET_PROTOCOL_COMMAND_DISCONNECT) {
					enet_peer_queue_acknowledgement(peer, command, sent_time);
				}
				break;
			default:
				enet_peer_queue_acknowledgement(peer, command, sent_time);
				break;
		}
	}
	// Reports whether the event was filled; a peer put on the dispatch queue does not count here.
	return (r_event && r_event->type != ENET_EVENT_TYPE_NONE) ? 1 : 0;
}
