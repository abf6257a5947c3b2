/*
 * Runs the life of a single peer: its state, its command queues, and the ordering of packets in
 * both directions. Outgoing packets pass from enet_peer_send, in fragments if too large, to
 * enet_peer_queue_outgoing_command, which numbers them and takes a packet reference. Incoming
 * commands are sorted into their channel's queue, move to dispatchedCommands once they are
 * complete and in order, and are handed out by enet_peer_receive. Each stored incoming packet is
 * charged to totalWaitingData until it is received or dropped. State changes must keep the host's
 * connected counters in step, so enet_peer_on_disconnect runs before the state is overwritten.
 */
#include "modules/enet/enet_internal.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// A queued command drops its reference; the last one frees the packet.
static void release_packet(ENetPacket *p_packet) {
	// Commands without a payload, such as pings, carry a null packet.
	if (p_packet && --p_packet->referenceCount == 0) {
		enet_packet_destroy(p_packet);
	}
}

static void release_outgoing(std::list<ENetOutgoingCommand> &r_list) {
	for (ENetOutgoingCommand &c : r_list) {
		release_packet(c.packet);
	}
	r_list.clear();
}

// What a stored incoming command weighs against the peer's waiting data.
static size_t incoming_charge(const ENetPacket *p_packet) {
	// The fixed cost makes empty packets count too, so a flood of them still reaches the waiting
	// data limit.
	return p_packet->dataLength + ENET_INCOMING_COMMAND_COST;
}

// Drops a stored command that will never be delivered, with its charge.
static void drop_incoming(ENetPeer *p_peer, std::list<ENetIncomingCommand> &r_list, std::list<ENetIncomingCommand>::iterator p_it) {
	// The charge is read from the packet, so it has to be taken off before the release may free
	// it.
	p_peer->totalWaitingData -= std::min(p_peer->totalWaitingData, incoming_charge(p_it->packet));
	release_packet(p_it->packet);
	r_list.erase(p_it);
}

// Leaves totalWaitingData alone; the caller has to correct it, as enet_peer_reset_queues does by
// setting it to zero.
static void release_incoming(std::list<ENetIncomingCommand> &r_list) {
	for (ENetIncomingCommand &c : r_list) {
		release_packet(c.packet);
	}
	r_list.clear();
}

// With one side unlimited the other side's bandwidth decides, and with two limits the smaller one
// does. Each full ENET_PEER_WINDOW_SIZE_SCALE of bandwidth is worth one minimum window, so three
// and a half scales give three. Less than one scale divides to 0, which the clamp raises to one
// minimum window.
uint32_t enet_window_size_for(uint32_t p_a, uint32_t p_b) {
	uint32_t window;
	if (p_a == 0 && p_b == 0) {
		window = ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE;
	} else if (p_a == 0 || p_b == 0) {
		window = (std::max(p_a, p_b) / ENET_PEER_WINDOW_SIZE_SCALE) * ENET_PROTOCOL_MINIMUM_WINDOW_SIZE;
	} else {
		window = (std::min(p_a, p_b) / ENET_PEER_WINDOW_SIZE_SCALE) * ENET_PROTOCOL_MINIMUM_WINDOW_SIZE;
	}
	return std::clamp<uint32_t>(window, ENET_PROTOCOL_MINIMUM_WINDOW_SIZE, ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
}

// Compares window indexes, not single numbers. A number below the channel's current one is taken
// as having wrapped, so its index moves up by a full round. If there were 16 windows with 8 free,
// a channel in window 15 would accept window 0 as 16, while an older number in window 15 itself
// would become 31 and be refused.
bool enet_channel_in_window(const ENetChannel &p_channel, uint16_t p_sequence) {
	uint32_t window = p_sequence / ENET_PEER_RELIABLE_WINDOW_SIZE;
	uint32_t current = p_channel.incomingReliableSequenceNumber / ENET_PEER_RELIABLE_WINDOW_SIZE;
	if (p_sequence < p_channel.incomingReliableSequenceNumber) {
		window += ENET_PEER_RELIABLE_WINDOWS;
	}
	return window >= current && window < current + ENET_PEER_FREE_RELIABLE_WINDOWS - 1;
}

// Call this before the state changes to connected: it looks at the old state so that a peer
// already counted is not counted twice.
void enet_peer_on_connect(ENetPeer *p_peer) {
	if (p_peer->state != ENET_PEER_STATE_CONNECTED && p_peer->state != ENET_PEER_STATE_DISCONNECT_LATER) {
		if (p_peer->incomingBandwidth != 0) {
			++p_peer->host->bandwidthLimitedPeers;
		}
		++p_peer->host->connectedPeers;
	}
}

// The counterpart of enet_peer_on_connect. It needs the old state and the incomingBandwidth that
// was counted, so both must still be in place when it runs.
void enet_peer_on_disconnect(ENetPeer *p_peer) {
	if (p_peer->state == ENET_PEER_STATE_CONNECTED || p_peer->state == ENET_PEER_STATE_DISCONNECT_LATER) {
		if (p_peer->incomingBandwidth != 0) {
			--p_peer->host->bandwidthLimitedPeers;
		}
		--p_peer->host->connectedPeers;
	}
}

// Adapts the share of unreliable packets sent to how the round trip moves
// against the last epoch's best: faster opens the throttle, much slower
// (beyond twice the variance) closes it.
int enet_peer_throttle(ENetPeer *p_peer, uint32_t p_rtt) {
	// When the variance is as large as the round trip itself, the comparison says nothing, and the
	// throttle goes straight to its limit. Otherwise, with a last round trip of 100 and a variance
	// of 10, a sample of 95 opens the throttle, 115 leaves it alone and 121 closes it a step.
	if (p_peer->lastRoundTripTime <= p_peer->lastRoundTripTimeVariance) {
		p_peer->packetThrottle = p_peer->packetThrottleLimit;
	} else if (p_rtt <= p_peer->lastRoundTripTime) {
		p_peer->packetThrottle = std::min(p_peer->packetThrottle + p_peer->packetThrottleAcceleration, p_peer->packetThrottleLimit);
		return 1;
	} else if (p_rtt > p_peer->lastRoundTripTime + 2 * p_peer->lastRoundTripTimeVariance) {
		// Tested before subtracting, since the unsigned value would wrap below zero.
		p_peer->packetThrottle = p_peer->packetThrottle > p_peer->packetThrottleDeceleration ? p_peer->packetThrottle - p_peer->packetThrottleDeceleration : 0;
		return -1;
	}
	return 0;
}

// Changes the settings here and sends them to the remote side in an acknowledged command, so that
// both ends use the same ones.
void enet_peer_throttle_configure(ENetPeer *p_peer, uint32_t p_interval, uint32_t p_acceleration, uint32_t p_deceleration) {
	p_peer->packetThrottleInterval = p_interval;
	p_peer->packetThrottleAcceleration = p_acceleration;
	p_peer->packetThrottleDeceleration = p_deceleration;
	ENetCommand c;
	c.command = ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
	c.channel_id = 0xFF;
	c.packet_throttle_interval = p_interval;
	c.packet_throttle_acceleration = p_acceleration;
	c.packet_throttle_deceleration = p_deceleration;
	enet_peer_queue_outgoing_command(p_peer, c, nullptr, 0, 0);
}

// Fragments of one packet: reliable ones each take a reliable sequence
// number; unreliable ones share the next unreliable sequence number.
static int send_fragments(ENetPeer *p_peer, uint8_t p_channel_id, ENetPacket *p_packet, size_t p_fragment_length) {
	ENetChannel &channel = p_peer->channels[p_channel_id];
	// Rounds up: 2500 bytes in pieces of 1000 make 3 fragments, the last of 500.
	uint32_t fragment_count = uint32_t((p_packet->dataLength + p_fragment_length - 1) / p_fragment_length);
	if (fragment_count > ENET_PROTOCOL_MAXIMUM_FRAGMENT_COUNT) {
		return -1;
	}
	uint8_t command;
	uint16_t start;
	// The reliable flag wins over the unreliable fragment flag. A channel whose unreliable count
	// has reached 0xFFFF also falls back to reliable fragments, because the next number would wrap
	// to 0; sending reliably starts that count again.
	if ((p_packet->flags & (ENET_PACKET_FLAG_RELIABLE | ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT)) == ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT &&
			channel.outgoingUnreliableSequenceNumber < 0xFFFF) {
		command = ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT;
		start = uint16_t(channel.outgoingUnreliableSequenceNumber + 1);
	} else {
		command = ENET_PROTOCOL_COMMAND_SEND_FRAGMENT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
		// This predicts the number that setup_outgoing_command gives the first fragment, so
		// nothing else may be queued on the channel before the loop below. All fragments carry it
		// as the name of their group.
		start = uint16_t(channel.outgoingReliableSequenceNumber + 1);
	}
	uint32_t offset = 0;
	for (uint32_t n = 0; offset < p_packet->dataLength; n++) {
		uint16_t length = uint16_t(std::min<size_t>(p_fragment_length, p_packet->dataLength - offset));
		ENetCommand c;
		c.command = command;
		c.channel_id = p_channel_id;
		c.sequence_number = start;
		c.data_length = length;
		c.fragment_count = fragment_count;
		c.fragment_number = n;
		c.total_length = uint32_t(p_packet->dataLength);
		c.fragment_offset = offset;
		// Each fragment takes its own reference, so the shared packet lives until the last of them
		// is released.
		enet_peer_queue_outgoing_command(p_peer, c, p_packet, offset, length);
		offset += length;
	}
	return 0;
}

// Returns 0 once the packet is queued and -1 if it is refused. A refused packet gains no
// reference, so it still belongs to the caller.
int enet_peer_send(ENetPeer *p_peer, uint8_t p_channel_id, ENetPacket *p_packet) {
	// The channel test also protects the index below: channelCount is 0 after a reset, when the
	// channel list is empty.
	if (p_peer->state != ENET_PEER_STATE_CONNECTED || p_channel_id >= p_peer->channelCount || p_packet->dataLength > p_peer->host->maximumPacketSize) {
		return -1;
	}
	ENetChannel &channel = p_peer->channels[p_channel_id];
	// What one datagram can carry beside the header and the fragment command. The same bound
	// decides whether a packet is split at all.
	size_t fragment_length = p_peer->mtu - ENET_PROTOCOL_HEADER_SIZE - enet_protocol_command_size(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT);
	if (p_peer->host->checksum) {
		fragment_length -= sizeof(uint32_t);
	}
	if (p_packet->dataLength > fragment_length) {
		return send_fragments(p_peer, p_channel_id, p_packet, fragment_length);
	}
	ENetCommand c;
	c.channel_id = p_channel_id;
	c.data_length = uint16_t(p_packet->dataLength);
	// Reliable overrides unsequenced when both flags are set. As with fragments, an exhausted
	// unreliable count turns a plain packet into a reliable one, which sets the count back to 0.
	if ((p_packet->flags & (ENET_PACKET_FLAG_RELIABLE | ENET_PACKET_FLAG_UNSEQUENCED)) == ENET_PACKET_FLAG_UNSEQUENCED) {
		c.command = ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED | ENET_PROTOCOL_COMMAND_FLAG_UNSEQUENCED;
	} else if ((p_packet->flags & ENET_PACKET_FLAG_RELIABLE) || channel.outgoingUnreliableSequenceNumber >= 0xFFFF) {
		c.command = ENET_PROTOCOL_COMMAND_SEND_RELIABLE | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
	} else {
		c.command = ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE;
	}
	return enet_peer_queue_outgoing_command(p_peer, c, p_packet, 0, uint16_t(p_packet->dataLength)) ? 0 : -1;
}

// Hands out the oldest dispatched packet, or null if none waits. The queue's reference is dropped
// without freeing, so the caller becomes the owner and has to call enet_packet_destroy.
ENetPacket *enet_peer_receive(ENetPeer *p_peer, uint8_t *r_channel_id) {
	if (p_peer->dispatchedCommands.empty()) {
		return nullptr;
	}
	ENetIncomingCommand &c = p_peer->dispatchedCommands.front();
	if (r_channel_id) {
		*r_channel_id = c.command.channel_id;
	}
	// Copied out first, because pop_front destroys the command that c refers to.
	ENetPacket *packet = c.packet;
	--packet->referenceCount;
	p_peer->dispatchedCommands.pop_front();
	// Done before the caller gets the packet: the charge depends on its length, which must still
	// be the one it was stored with.
	p_peer->totalWaitingData -= std::min(p_peer->totalWaitingData, incoming_charge(packet));
	return packet;
}

void enet_peer_reset_queues(ENetPeer *p_peer) {
	// The host's dispatch queue holds plain peer pointers; without this a reset peer would stay
	// listed there.
	if (p_peer->needsDispatch) {
		p_peer->host->dispatchQueue.remove(p_peer);
		p_peer->needsDispatch = false;
	}
	p_peer->acknowledgements.clear();
	release_outgoing(p_peer->sentReliableCommands);
	release_outgoing(p_peer->sentUnreliableCommands);
	release_outgoing(p_peer->outgoingReliableCommands);
	release_outgoing(p_peer->outgoingUnreliableCommands);
	release_incoming(p_peer->dispatchedCommands);
	for (ENetChannel &ch : p_peer->channels) {
		release_incoming(ch.incomingReliableCommands);
		release_incoming(ch.incomingUnreliableCommands);
	}
	// The channels go only after their queues have released their packets. With channelCount at 0,
	// enet_peer_send refuses every channel until a new connection sets them up.
	p_peer->channels.clear();
	p_peer->channelCount = 0;
	p_peer->totalWaitingData = 0; // nothing stored is left
}

void enet_peer_reset(ENetPeer *p_peer) {
	// Has to come first, since the lines below overwrite the state and the bandwidth it reads.
	enet_peer_on_disconnect(p_peer);
	p_peer->outgoingPeerID = ENET_PROTOCOL_MAXIMUM_PEER_ID;
	p_peer->connectID = 0;
	p_peer->state = ENET_PEER_STATE_DISCONNECTED;
	p_peer->incomingBandwidth = 0;
	p_peer->outgoingBandwidth = 0;
	p_peer->incomingBandwidthThrottleEpoch = 0;
	p_peer->outgoingBandwidthThrottleEpoch = 0;
	p_peer->incomingDataTotal = 0;
	p_peer->outgoingDataTotal = 0;
	p_peer->lastSendTime = 0;
	p_peer->lastReceiveTime = 0;
	p_peer->nextTimeout = 0;
	p_peer->earliestTimeout = 0;
	p_peer->packetLossEpoch = 0;
	p_peer->packetsSent = 0;
	p_peer->packetsLost = 0;
	p_peer->packetLoss = 0;
	p_peer->packetLossVariance = 0;
	p_peer->packetThrottle = ENET_PEER_DEFAULT_PACKET_THROTTLE;
	p_peer->packetThrottleLimit = ENET_PEER_PACKET_THROTTLE_SCALE;
	p_peer->packetThrottleCounter = 0;
	p_peer->packetThrottleEpoch = 0;
	p_peer->packetThrottleAcceleration = ENET_PEER_PACKET_THROTTLE_ACCELERATION;
	p_peer->packetThrottleDeceleration = ENET_PEER_PACKET_THROTTLE_DECELERATION;
	p_peer->packetThrottleInterval = ENET_PEER_PACKET_THROTTLE_INTERVAL;
	p_peer->pingInterval = ENET_PEER_PING_INTERVAL;
	p_peer->timeoutLimit = ENET_PEER_TIMEOUT_LIMIT;
	p_peer->timeoutMinimum = ENET_PEER_TIMEOUT_MINIMUM;
	p_peer->timeoutMaximum = ENET_PEER_TIMEOUT_MAXIMUM;
	p_peer->lastRoundTripTime = ENET_PEER_DEFAULT_ROUND_TRIP_TIME;
	p_peer->lowestRoundTripTime = ENET_PEER_DEFAULT_ROUND_TRIP_TIME;
	p_peer->lastRoundTripTimeVariance = 0;
	p_peer->highestRoundTripTimeVariance = 0;
	p_peer->roundTripTime = ENET_PEER_DEFAULT_ROUND_TRIP_TIME;
	p_peer->roundTripTimeVariance = 0;
	p_peer->mtu = p_peer->host->mtu;
	p_peer->reliableDataInTransit = 0;
	p_peer->outgoingReliableSequenceNumber = 0;
	p_peer->windowSize = ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE;
	p_peer->incomingUnsequencedGroup = 0;
	p_peer->outgoingUnsequencedGroup = 0;
	p_peer->eventData = 0;
	p_peer->totalWaitingData = 0;
	memset(p_peer->unsequencedWindow, 0, sizeof(p_peer->unsequencedWindow));
	enet_peer_reset_queues(p_peer);
}

// Queues an acknowledged command without payload; peers that are not connected are left alone.
void enet_peer_ping(ENetPeer *p_peer) {
	if (p_peer->state != ENET_PEER_STATE_CONNECTED) {
		return;
	}
	ENetCommand c;
	c.command = ENET_PROTOCOL_COMMAND_PING | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
	c.channel_id = 0xFF;
	enet_peer_queue_outgoing_command(p_peer, c, nullptr, 0, 0);
}

void enet_peer_ping_interval(ENetPeer *p_peer, uint32_t p_interval) {
	// Zero restores the default, here and for each value of enet_peer_timeout.
	p_peer->pingInterval = p_interval ? p_interval : uint32_t(ENET_PEER_PING_INTERVAL);
}

void enet_peer_timeout(ENetPeer *p_peer, uint32_t p_limit, uint32_t p_minimum, uint32_t p_maximum) {
	p_peer->timeoutLimit = p_limit ? p_limit : uint32_t(ENET_PEER_TIMEOUT_LIMIT);
	p_peer->timeoutMinimum = p_minimum ? p_minimum : uint32_t(ENET_PEER_TIMEOUT_MINIMUM);
	p_peer->timeoutMaximum = p_maximum ? p_maximum : uint32_t(ENET_PEER_TIMEOUT_MAXIMUM);
}

static void queue_disconnect(ENetPeer *p_peer, uint32_t p_data, uint8_t p_flag) {
	ENetCommand c;
	c.command = ENET_PROTOCOL_COMMAND_DISCONNECT | p_flag;
	// The connection's own channel id lets this work after enet_peer_reset_queues has removed the
	// channels.
	c.channel_id = 0xFF;
	c.data = p_data;
	enet_peer_queue_outgoing_command(p_peer, c, nullptr, 0, 0);
}

// Ends the connection without waiting for an answer: one unacknowledged notice is flushed and the
// slot is reset at once. Peers already disconnecting, and zombies, are reset without a notice.
void enet_peer_disconnect_now(ENetPeer *p_peer, uint32_t p_data) {
	if (p_peer->state == ENET_PEER_STATE_DISCONNECTED) {
		return;
	}
	if (p_peer->state != ENET_PEER_STATE_ZOMBIE && p_peer->state != ENET_PEER_STATE_DISCONNECTING) {
		enet_peer_reset_queues(p_peer);
		queue_disconnect(p_peer, p_data, ENET_PROTOCOL_COMMAND_FLAG_UNSEQUENCED);
		// The flush must precede the reset, which would throw the queued notice away.
		enet_host_flush(p_peer->host);
	}
	enet_peer_reset(p_peer);
}

// Drops everything still queued and tells the remote side. A connected peer stays in the
// disconnecting state with an acknowledged command queued; one that was still connecting gets a
// single unacknowledged notice and is reset right away. Calls on a peer already closing or closed
// do nothing.
void enet_peer_disconnect(ENetPeer *p_peer, uint32_t p_data) {
	ENetPeerState s = p_peer->state;
	if (s == ENET_PEER_STATE_DISCONNECTING || s == ENET_PEER_STATE_DISCONNECTED || s == ENET_PEER_STATE_ACKNOWLEDGING_DISCONNECT || s == ENET_PEER_STATE_ZOMBIE) {
		return;
	}
	enet_peer_reset_queues(p_peer);
	bool connected = s == ENET_PEER_STATE_CONNECTED || s == ENET_PEER_STATE_DISCONNECT_LATER;
	queue_disconnect(p_peer, p_data, connected ? ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE : ENET_PROTOCOL_COMMAND_FLAG_UNSEQUENCED);
	if (connected) {
		// Leaves the host's counters while the state still says connected. The later
		// enet_peer_reset then finds a disconnecting peer and does not subtract it a second time.
		enet_peer_on_disconnect(p_peer);
		p_peer->state = ENET_PEER_STATE_DISCONNECTING;
	} else {
		enet_host_flush(p_peer->host);
		enet_peer_reset(p_peer);
	}
}

// Lets queued packets and unacknowledged reliable ones finish first. The data is kept in eventData
// meanwhile; with nothing pending, or without a connection, this is a plain enet_peer_disconnect.
void enet_peer_disconnect_later(ENetPeer *p_peer, uint32_t p_data) {
	bool connected = p_peer->state == ENET_PEER_STATE_CONNECTED || p_peer->state == ENET_PEER_STATE_DISCONNECT_LATER;
	bool busy = !p_peer->outgoingReliableCommands.empty() || !p_peer->outgoingUnreliableCommands.empty() || !p_peer->sentReliableCommands.empty();
	if (connected && busy) {
		p_peer->state = ENET_PEER_STATE_DISCONNECT_LATER;
		p_peer->eventData = p_data;
	} else {
		enet_peer_disconnect(p_peer, p_data);
	}
}

void enet_peer_queue_acknowledgement(ENetPeer *p_peer, const ENetCommand &p_command, uint16_t p_sent_time) {
	// Commands with a channel id outside the peer's channels, such as the connection's own 0xFF,
	// skip the window test and are acknowledged.
	if (p_command.channel_id < p_peer->channelCount) {
		const ENetChannel &channel = p_peer->channels[p_command.channel_id];
		uint32_t window = p_command.reliable_sequence_number / ENET_PEER_RELIABLE_WINDOW_SIZE;
		uint32_t current = channel.incomingReliableSequenceNumber / ENET_PEER_RELIABLE_WINDOW_SIZE;
		// Same wrap handling as enet_channel_in_window. Old numbers land beyond the range refused
		// below, so a repeated command is acknowledged again, which stops a sender whose first
		// acknowledgement was lost.
		if (p_command.reliable_sequence_number < channel.incomingReliableSequenceNumber) {
			window += ENET_PEER_RELIABLE_WINDOWS;
		}
		// Too far ahead: the sender is still waiting on older windows.
		if (window >= current + ENET_PEER_FREE_RELIABLE_WINDOWS - 1 && window <= current + ENET_PEER_FREE_RELIABLE_WINDOWS) {
			return;
		}
	}
	// Acknowledgements count as traffic too; the host's bandwidth throttle works from this total.
	p_peer->outgoingDataTotal += uint32_t(enet_protocol_command_size(ENET_PROTOCOL_COMMAND_ACKNOWLEDGE));
	p_peer->acknowledgements.push_back(ENetAcknowledgement{ p_sent_time, p_command });
}

// Sequence numbers: the connection's own commands count on the peer,
// reliable ones on their channel (resetting its unreliable count), and
// unreliable ones under the channel's last reliable number.
static void setup_outgoing_command(ENetPeer *p_peer, ENetOutgoingCommand &r_command) {
	ENetCommand &c = r_command.command;
	p_peer->outgoingDataTotal += uint32_t(enet_protocol_command_size(c.command)) + r_command.fragmentLength;
	if (c.channel_id == 0xFF) {
		++p_peer->outgoingReliableSequenceNumber;
		r_command.reliableSequenceNumber = p_peer->outgoingReliableSequenceNumber;
		r_command.unreliableSequenceNumber = 0;
	} else if (c.command & ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE) {
		ENetChannel &channel = p_peer->channels[c.channel_id];
		++channel.outgoingReliableSequenceNumber;
		channel.outgoingUnreliableSequenceNumber = 0;
		r_command.reliableSequenceNumber = channel.outgoingReliableSequenceNumber;
		r_command.unreliableSequenceNumber = 0;
	} else if (c.command & ENET_PROTOCOL_COMMAND_FLAG_UNSEQUENCED) {
		++p_peer->outgoingUnsequencedGroup;
		r_command.reliableSequenceNumber = 0;
		r_command.unreliableSequenceNumber = 0;
	} else {
		ENetChannel &channel = p_peer->channels[c.channel_id];
		// Only the first fragment advances the count, so the rest of the packet shares its number.
		// Unfragmented packets have offset 0 and advance it each time.
		if (r_command.fragmentOffset == 0) {
			++channel.outgoingUnreliableSequenceNumber;
		}
		r_command.reliableSequenceNumber = channel.outgoingReliableSequenceNumber;
		r_command.unreliableSequenceNumber = channel.outgoingUnreliableSequenceNumber;
	}
	r_command.sendAttempts = 0;
	r_command.sentTime = 0;
	r_command.roundTripTimeout = 0;
	r_command.roundTripTimeoutLimit = 0;
	c.reliable_sequence_number = r_command.reliableSequenceNumber;
	// Fragments keep the sequence_number that send_fragments filled in, the start of their group;
	// only these two kinds get it here.
	switch (c.number()) {
		case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
			c.sequence_number = r_command.unreliableSequenceNumber;
			break;
		case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
			c.sequence_number = p_peer->outgoingUnsequencedGroup;
			break;
		default:
			break;
	}
}

// The returned pointer stays valid while the command is queued, since list nodes do not move.
ENetOutgoingCommand *enet_peer_queue_outgoing_command(ENetPeer *p_peer, const ENetCommand &p_command, ENetPacket *p_packet, uint32_t p_offset, uint16_t p_length) {
	ENetOutgoingCommand oc;
	oc.command = p_command;
	oc.fragmentOffset = p_offset;
	oc.fragmentLength = p_length;
	oc.packet = p_packet;
	if (p_packet) {
		++p_packet->referenceCount;
	}
	// Numbers are given at queueing, so the order of calls is the order the remote side restores.
	// This runs before the push because the list stores a copy.
	setup_outgoing_command(p_peer, oc);
	// The acknowledge flag alone picks the queue; an unsequenced disconnect therefore goes with
	// the unreliable commands.
	std::list<ENetOutgoingCommand> &list = (p_command.command & ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE) ? p_peer->outgoingReliableCommands : p_peer->outgoingUnreliableCommands;
	list.push_back(oc);
	return &list.back();
}

static void queue_for_dispatch(ENetPeer *p_peer) {
	// The flag keeps a peer from being listed twice in the host's queue, however many packets it
	// has ready.
	if (!p_peer->needsDispatch) {
		p_peer->host->dispatchQueue.push_back(p_peer);
		p_peer->needsDispatch = true;
	}
}

// Moves to dispatchedCommands what can be delivered under the channel's current reliable number. A
// complete packet is passed on even if an older one still lacks fragments, and that older one is
// then given up. Commands under a later reliable number stay queued, and those outside the window
// are dropped.
void enet_peer_dispatch_incoming_unreliable_commands(ENetPeer *p_peer, ENetChannel *p_channel) {
	std::list<ENetIncomingCommand> &in = p_channel->incomingUnreliableCommands;
	bool dispatched = false;
	auto it = in.begin();
	auto kept_begin = in.end(); // first incomplete command of the current reliable number
	while (it != in.end()) {
		// Taken before the command is spliced or erased, after which its iterator no longer leads
		// through this list.
		auto next = std::next(it);
		if (it->command.number() == ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED) {
			p_peer->dispatchedCommands.splice(p_peer->dispatchedCommands.end(), in, it);
			dispatched = true;
		} else if (it->reliableSequenceNumber == p_channel->incomingReliableSequenceNumber) {
			if (it->fragmentsRemaining == 0) {
				// From here on, enet_peer_queue_incoming_command discards unreliable commands up
				// to this number as late.
				p_channel->incomingUnreliableSequenceNumber = it->unreliableSequenceNumber;
				// Older unfinished packets can no longer be delivered in order.
				if (kept_begin != in.end()) {
					for (auto k = kept_begin; k != it;) {
						auto kn = std::next(k);
						if (k->command.number() != ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED) {
							drop_incoming(p_peer, in, k);
						}
						k = kn;
					}
					kept_begin = in.end();
				}
				p_peer->dispatchedCommands.splice(p_peer->dispatchedCommands.end(), in, it);
				dispatched = true;
			} else if (kept_begin == in.end()) {
				kept_begin = it;
			}
		} else if (enet_channel_in_window(*p_channel, it->reliableSequenceNumber)) {
			break; // waits for its reliable predecessor
		} else {
			drop_incoming(p_peer, in, it);
		}
		it = next;
	}
	if (dispatched) {
		queue_for_dispatch(p_peer);
	}
}

// Delivers the unbroken run at the head of the queue and stops at the first gap or incomplete
// packet. With 10 delivered and 11, 12 and 14 queued, it passes on 11 and 12, and 14 waits for 13.
void enet_peer_dispatch_incoming_reliable_commands(ENetPeer *p_peer, ENetChannel *p_channel) {
	std::list<ENetIncomingCommand> &in = p_channel->incomingReliableCommands;
	auto it = in.begin();
	for (; it != in.end(); ++it) {
		// The cast matters at the wrap: after 65535 the sum is the int 65536, which would never
		// equal the expected 0.
		if (it->fragmentsRemaining > 0 || it->reliableSequenceNumber != uint16_t(p_channel->incomingReliableSequenceNumber + 1)) {
			break;
		}
		p_channel->incomingReliableSequenceNumber = it->reliableSequenceNumber;
		if (it->fragmentCount > 0) {
			// Each reliable fragment used up a number of its own: a packet of 3 fragments starting
			// at 11 moves the channel to 13, and 14 comes next.
			p_channel->incomingReliableSequenceNumber += uint16_t(it->fragmentCount - 1);
		}
	}
	if (it == in.begin()) {
		return;
	}
	// The sender restarts its unreliable count with each reliable command, so the receiver has to
	// do the same or it would discard the new low numbers as late.
	p_channel->incomingUnreliableSequenceNumber = 0;
	p_peer->dispatchedCommands.splice(p_peer->dispatchedCommands.end(), in, in.begin(), it);
	queue_for_dispatch(p_peer);
	// Unreliable packets may have been waiting for exactly the reliable number just reached.
	if (!p_channel->incomingUnreliableCommands.empty()) {
		enet_peer_dispatch_incoming_unreliable_commands(p_peer, p_channel);
	}
}

// Insert position in a channel's reliable queue (ascending, across the
// sequence wrap); end() when the number is already queued.
static std::list<ENetIncomingCommand>::iterator reliable_position(ENetChannel &p_channel, uint16_t p_sequence, bool &r_duplicate) {
	std::list<ENetIncomingCommand> &in = p_channel.incomingReliableCommands;
	uint16_t base = p_channel.incomingReliableSequenceNumber;
	auto pos = in.end();
	r_duplicate = false;
	// Walks from the back, so a command arriving in order is placed after one comparison.
	while (pos != in.begin()) {
		auto cur = std::prev(pos);
		// Numbers below base have wrapped and sort after those above it. With base 65530 and 65531
		// and 2 queued, 65533 steps over 2 and lands before it, while a new 1 would stop right
		// behind 65531.
		if (p_sequence >= base) {
			if (cur->reliableSequenceNumber < base) {
				pos = cur;
				continue;
			}
		} else if (cur->reliableSequenceNumber >= base) {
			break;
		}
		if (cur->reliableSequenceNumber <= p_sequence) {
			// For a match, r_duplicate is set and the position returned is the one just after it.
			r_duplicate = cur->reliableSequenceNumber == p_sequence;
			break;
		}
		pos = cur;
	}
	return pos;
}

// Insert position in a channel's unreliable queue, ordered by reliable number, with the same wrap
// rule as reliable_position, and then by unreliable number. Unsequenced commands in the queue have
// no place in that order and are stepped over. A duplicate needs both numbers to match.
static std::list<ENetIncomingCommand>::iterator unreliable_position(ENetChannel &p_channel, uint16_t p_reliable, uint16_t p_unreliable, bool &r_duplicate) {
	std::list<ENetIncomingCommand> &in = p_channel.incomingUnreliableCommands;
	uint16_t base = p_channel.incomingReliableSequenceNumber;
	auto pos = in.end();
	r_duplicate = false;
	while (pos != in.begin()) {
		auto cur = std::prev(pos);
		if (cur->command.number() == ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED) {
			pos = cur;
			continue;
		}
		if (p_reliable >= base) {
			if (cur->reliableSequenceNumber < base) {
				pos = cur;
				continue;
			}
		} else if (cur->reliableSequenceNumber >= base) {
			break;
		}
		if (cur->reliableSequenceNumber < p_reliable) {
			break;
		}
		if (cur->reliableSequenceNumber > p_reliable) {
			pos = cur;
			continue;
		}
		if (cur->unreliableSequenceNumber <= p_unreliable) {
			r_duplicate = cur->unreliableSequenceNumber == p_unreliable;
			break;
		}
		pos = cur;
	}
	return pos;
}

// Checks an incoming command against state, window, queue length, duplicates and waiting data,
// then stores it in order and dispatches whatever it made deliverable. The tests come before the
// packet is allocated, so a refused command leaves nothing to undo. The channel id must already be
// valid, since it is used as an index at once.
ENetQueueResult enet_peer_queue_incoming_command(ENetPeer *p_peer, const ENetCommand &p_command, const uint8_t *p_data, size_t p_length, uint32_t p_flags, uint32_t p_fragment_count, ENetIncomingCommand **r_command) {
	// A discarded fragment start cannot be ignored: its fragments would
	// have nowhere to go.
	const ENetQueueResult discard = p_fragment_count > 0 ? ENET_QUEUE_FAILED : ENET_QUEUE_DISCARDED;
	ENetChannel &channel = p_peer->channels[p_command.channel_id];
	uint8_t number = p_command.number();
	uint16_t reliable = p_command.reliable_sequence_number;
	uint16_t unreliable = 0;
	if (p_peer->state == ENET_PEER_STATE_DISCONNECT_LATER) {
		return discard;
	}
	if (number != ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED && !enet_channel_in_window(channel, reliable)) {
		return discard;
	}
	// A full queue refuses before it is walked; a reliable command refused
	// (here or over the waiting data) is not acknowledged, so its sender
	// tries it again later.
	const std::list<ENetIncomingCommand> &queue = number == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT || number == ENET_PROTOCOL_COMMAND_SEND_RELIABLE ? channel.incomingReliableCommands : channel.incomingUnreliableCommands;
	if (queue.size() >= ENET_CHANNEL_MAXIMUM_WAITING_COMMANDS) {
		return ENET_QUEUE_FAILED;
	}
	std::list<ENetIncomingCommand> *list = nullptr;
	std::list<ENetIncomingCommand>::iterator pos;
	bool duplicate = false;
	switch (number) {
		case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
		case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
			// The window test lets the current number through, so a repeat of the last reliable
			// command delivered has to be caught here.
			if (reliable == channel.incomingReliableSequenceNumber) {
				return discard;
			}
			list = &channel.incomingReliableCommands;
			pos = reliable_position(channel, reliable, duplicate);
			break;
		case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
		case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
			unreliable = p_command.sequence_number;
			// Under the current reliable number, anything at or below the last unreliable number
			// delivered came too late. Under a later one, the count will have started again, so
			// nothing can be said yet.
			if (reliable == channel.incomingReliableSequenceNumber && unreliable <= channel.incomingUnreliableSequenceNumber) {
				return discard;
			}
			list = &channel.incomingUnreliableCommands;
			pos = unreliable_position(channel, reliable, unreliable, duplicate);
			break;
		case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
			list = &channel.incomingUnreliableCommands;
			pos = list->end();
			break;
		default:
			return discard;
	}
	if (duplicate) {
		return discard;
	}
	// Compares what already waits, without the new packet.
	if (p_peer->totalWaitingData >= p_peer->host->maximumWaitingData) {
		return ENET_QUEUE_FAILED;
	}
	ENetIncomingCommand ic;
	ic.reliableSequenceNumber = reliable;
	ic.unreliableSequenceNumber = unreliable;
	ic.command = p_command;
	ic.fragmentCount = p_fragment_count;
	ic.fragmentsRemaining = p_fragment_count;
	if (p_fragment_count > 0) {
		// One bit per fragment in 32-bit words, rounded up: 33 fragments need 2 words.
		ic.fragments.assign((p_fragment_count + 31) / 32, 0);
	}
	ic.packet = enet_packet_create(p_data, p_length, p_flags);
	if (!p_data) {
		// A fragment start: the fragments need not cover the packet (their
		// slices are only checked against its size), and the bytes they
		// leave must not be what the allocator had there before.
		memset(ic.packet->data, 0, p_length);
	}
	// The queue's own reference, which enet_peer_receive gives up when it hands the packet over.
	ic.packet->referenceCount = 1;
	p_peer->totalWaitingData += incoming_charge(ic.packet);
	// Inserted before dispatching, because the new command may be the one that closes a gap and
	// frees others queued behind it.
	auto stored = list->insert(pos, std::move(ic));
	if (r_command) {
		*r_command = &*stored;
	}
	if (number == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT || number == ENET_PROTOCOL_COMMAND_SEND_RELIABLE) {
		enet_peer_dispatch_incoming_reliable_commands(p_peer, &channel);
	} else {
		enet_peer_dispatch_incoming_unreliable_commands(p_peer, &channel);
	}
	return ENET_QUEUE_STORED;
}
