/*
 * Turns queued commands into datagrams and drives a host's service loop. enet_host_service hands
 * out queued events first, then sends, receives and sends again until there is an event, an error
 * or the deadline. For each live peer a send pass resets the host's shared scratch (commandData,
 * buffers, packetSize, headerFlags), fills it and sends it, so one datagram must be finished
 * before the next is begun. Reliable commands move from the outgoing list to the sent list and
 * come back when they time out; unreliable ones are released right after the send.
 */
#include "modules/enet/enet_internal.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// Datagram assembly: per peer, acknowledgements first, then reliable
// commands within the send window, then unreliable ones under the packet
// throttle, at most 32 commands and one MTU per datagram. Commands are
// encoded into the host's scratch and packet bytes are referenced in place;
// the socket gathers the buffers into one datagram.

static void add_command(ENetHost *p_host, const ENetCommand &p_command) {
	uint8_t *dst = p_host->commandData[p_host->commandCount++];
	size_t size = enet_command_encode(p_command, dst);
	p_host->buffers[p_host->bufferCount++] = ENetBuffer{ dst, size };
	p_host->packetSize += size;
}

// Adds a pointer into the packet, not a copy, so the packet has to outlive the socket send. That
// is why a sent unreliable command keeps its reference until remove_sent_unreliable_commands runs.
static void add_payload(ENetHost *p_host, const ENetOutgoingCommand &p_command) {
	p_host->buffers[p_host->bufferCount++] = ENetBuffer{ p_command.packet->data + p_command.fragmentOffset, p_command.fragmentLength };
	p_host->packetSize += p_command.fragmentLength;
}

// Whether the datagram has room for a command (and its payload).
static bool has_room(ENetHost *p_host, ENetPeer *p_peer, size_t p_command_size, size_t p_payload) {
	return p_host->commandCount < ENET_PROTOCOL_MAXIMUM_PACKET_COMMANDS && p_host->bufferCount + 2 <= ENET_BUFFER_MAXIMUM &&
			p_host->packetSize + p_command_size + p_payload <= p_peer->mtu;
}

static void send_acknowledgements(ENetHost *p_host, ENetPeer *p_peer) {
	const size_t size = enet_protocol_command_size(ENET_PROTOCOL_COMMAND_ACKNOWLEDGE);
	while (!p_peer->acknowledgements.empty()) {
		if (!has_room(p_host, p_peer, size, 0)) {
			p_host->continueSending = true;
			break;
		}
		const ENetAcknowledgement &ack = p_peer->acknowledgements.front();
		ENetCommand c;
		c.command = ENET_PROTOCOL_COMMAND_ACKNOWLEDGE;
		c.channel_id = ack.command.channel_id;
		c.reliable_sequence_number = ack.command.reliable_sequence_number;
		c.received_reliable_sequence_number = ack.command.reliable_sequence_number;
		c.received_sent_time = uint16_t(ack.sentTime);
		add_command(p_host, c);
		// Read before pop_front, which destroys the entry that ack refers to. The send loop tests
		// the peer's state before it calls this function, so the datagram with this
		// acknowledgement can still go out in the same pass.
		bool disconnect = ack.command.number() == ENET_PROTOCOL_COMMAND_DISCONNECT;
		p_peer->acknowledgements.pop_front();
		if (disconnect) {
			enet_protocol_dispatch_state(p_host, p_peer, ENET_PEER_STATE_ZOMBIE);
		}
	}
}

// Resends what the remote has not acknowledged in time, or gives the peer
// up: after timeoutMaximum ms, or once a command's resend limit is reached
// and timeoutMinimum ms have passed. 1 when the peer timed out.
static int check_timeouts(ENetHost *p_host, ENetPeer *p_peer, ENetEvent *r_event) {
	auto it = p_peer->sentReliableCommands.begin();
	// Fixed before the loop: expired commands are spliced in front of what was first then, so they
	// are resent ahead of newer ones and keep their own order.
	auto insert_at = p_peer->outgoingReliableCommands.begin();
	while (it != p_peer->sentReliableCommands.end()) {
		auto next = std::next(it);
		if (enet_time_difference(p_host->serviceTime, it->sentTime) < it->roundTripTimeout) {
			it = next;
			continue;
		}
		// Zero stands for no timeout seen yet. The value survives resends, which refresh sentTime,
		// so the wait below is measured from the earliest lost send and not from the latest try.
		if (p_peer->earliestTimeout == 0 || enet_time_less(it->sentTime, p_peer->earliestTimeout)) {
			p_peer->earliestTimeout = it->sentTime;
		}
		uint32_t waited = enet_time_difference(p_host->serviceTime, p_peer->earliestTimeout);
		if (p_peer->earliestTimeout != 0 && (waited >= p_peer->timeoutMaximum || (it->roundTripTimeout >= it->roundTripTimeoutLimit && waited >= p_peer->timeoutMinimum))) {
			enet_protocol_notify_disconnect(p_host, p_peer, r_event);
			return 1;
		}
		if (it->packet) {
			// The data stops counting as in flight until it is resent and added again. The min
			// keeps the unsigned counter from wrapping below zero.
			p_peer->reliableDataInTransit -= std::min<uint32_t>(p_peer->reliableDataInTransit, it->fragmentLength);
		}
		++p_peer->packetsLost;
		// Backs off: 200 ms becomes 400, then 800, until it reaches the roundTripTimeoutLimit
		// tested above.
		it->roundTripTimeout *= 2;
		p_peer->outgoingReliableCommands.splice(insert_at, p_peer->sentReliableCommands, it);
		if (!p_peer->sentReliableCommands.empty() && next == p_peer->sentReliableCommands.begin()) {
			const ENetOutgoingCommand &first = p_peer->sentReliableCommands.front();
			p_peer->nextTimeout = first.sentTime + first.roundTripTimeout;
		}
		it = next;
	}
	return 0;
}

// A reliable command may not start a new sequence window while the
// previous one is full or the windows ahead are still in use, so numbers
// never wrap onto commands in flight.
static bool window_blocked(const ENetChannel &p_channel, const ENetOutgoingCommand &p_command) {
	uint32_t window = p_command.reliableSequenceNumber / ENET_PEER_RELIABLE_WINDOW_SIZE;
	if (p_command.sendAttempts >= 1 || (p_command.reliableSequenceNumber % ENET_PEER_RELIABLE_WINDOW_SIZE) != 0) {
		return false;
	}
	uint32_t span = (1u << (ENET_PEER_FREE_RELIABLE_WINDOWS + 2)) - 1;
	// Marks this window and those after it, with the right shift supplying the part that wraps
	// round to window 0. With 16 windows of which 8 are free, span is 0x3FF; for window 10 the
	// left shift covers bits 10 to 19, of which 10 to 15 matter, and 0x3FF >> 6 = 0xF adds windows
	// 0 to 3.
	uint32_t used = (span << window) | (span >> (ENET_PEER_RELIABLE_WINDOWS - window));
	return p_channel.reliableWindows[(window + ENET_PEER_RELIABLE_WINDOWS - 1) % ENET_PEER_RELIABLE_WINDOWS] >= ENET_PEER_RELIABLE_WINDOW_SIZE ||
			(p_channel.usedReliableWindows & used) != 0;
}

// Returns whether nothing reliable went out (a ping may then be added).
static bool send_reliable_outgoing_commands(ENetHost *p_host, ENetPeer *p_peer) {
	bool can_ping = true;
	bool window_exceeded = false;
	bool window_wrap = false;
	auto it = p_peer->outgoingReliableCommands.begin();
	while (it != p_peer->outgoingReliableCommands.end()) {
		ENetOutgoingCommand &oc = *it;
		ENetChannel *channel = oc.command.channel_id < p_peer->channelCount ? &p_peer->channels[oc.command.channel_id] : nullptr;
		if (channel) {
			// The flag is sticky and shared by the channels: after one blocked command, later
			// channel commands in this call are skipped too and stay queued in order. Commands
			// without a valid channel still pass.
			window_wrap = window_wrap || window_blocked(*channel, oc);
			if (window_wrap) {
				++it;
				continue;
			}
		}
		if (oc.packet) {
			// The throttle scales the window: at half of ENET_PEER_PACKET_THROTTLE_SCALE, a
			// windowSize of 65536 allows 32768 bytes in flight. The max with mtu below still lets
			// one MTU of data through when the throttle is at zero.
			uint32_t window = (p_peer->packetThrottle * p_peer->windowSize) / ENET_PEER_PACKET_THROTTLE_SCALE;
			window_exceeded = window_exceeded || p_peer->reliableDataInTransit + oc.fragmentLength > std::max(window, p_peer->mtu);
			if (window_exceeded) {
				++it;
				continue;
			}
		}
		can_ping = false;
		size_t size = enet_protocol_command_size(oc.command.command);
		if (!has_room(p_host, p_peer, size, oc.packet ? oc.fragmentLength : 0)) {
			p_host->continueSending = true;
			break;
		}
		// A resend was already counted in its window at the first attempt; a second count would
		// inflate what window_blocked reads.
		if (channel && oc.sendAttempts < 1) {
			uint32_t window = oc.reliableSequenceNumber / ENET_PEER_RELIABLE_WINDOW_SIZE;
			channel->usedReliableWindows |= uint16_t(1u << window);
			++channel->reliableWindows[window];
		}
		++oc.sendAttempts;
		// Set on the first send, so a resend keeps its doubled timeout. With roundTripTime 100,
		// variance 25 and timeoutLimit 32, the timeout is 200 ms and the limit 6400, reached after
		// five doublings.
		if (oc.roundTripTimeout == 0) {
			oc.roundTripTimeout = p_peer->roundTripTime + 4 * p_peer->roundTripTimeVariance;
			oc.roundTripTimeoutLimit = p_peer->timeoutLimit * oc.roundTripTimeout;
		}
		if (p_peer->sentReliableCommands.empty()) {
			p_peer->nextTimeout = p_host->serviceTime + oc.roundTripTimeout;
		}
		oc.sentTime = p_host->serviceTime;
		p_host->headerFlags |= ENET_PROTOCOL_HEADER_FLAG_SENT_TIME;
		add_command(p_host, oc.command);
		if (oc.packet) {
			add_payload(p_host, oc);
			p_peer->reliableDataInTransit += oc.fragmentLength;
		}
		++p_peer->packetsSent;
		auto next = std::next(it);
		p_peer->sentReliableCommands.splice(p_peer->sentReliableCommands.end(), p_peer->outgoingReliableCommands, it);
		it = next;
	}
	return can_ping;
}

static void drop_unreliable(ENetPeer *p_peer, std::list<ENetOutgoingCommand>::iterator p_it) {
	if (p_it->packet && --p_it->packet->referenceCount == 0) {
		enet_packet_destroy(p_it->packet);
	}
	p_peer->outgoingUnreliableCommands.erase(p_it);
}

static void send_unreliable_outgoing_commands(ENetHost *p_host, ENetPeer *p_peer) {
	std::list<ENetOutgoingCommand> &out = p_peer->outgoingUnreliableCommands;
	auto it = out.begin();
	while (it != out.end()) {
		size_t size = enet_protocol_command_size(it->command.command);
		if (!has_room(p_host, p_peer, size, it->packet ? it->fragmentLength : 0)) {
			p_host->continueSending = true;
			break;
		}
		if (it->packet && it->fragmentOffset == 0) {
			// Decided once per packet, at its first fragment. The counter stays below
			// ENET_PEER_PACKET_THROTTLE_SCALE, so a throttle at the scale drops nothing, while a
			// lower one drops the packets whose counter lands above it.
			p_peer->packetThrottleCounter = (p_peer->packetThrottleCounter + ENET_PEER_PACKET_THROTTLE_COUNTER) % ENET_PEER_PACKET_THROTTLE_SCALE;
			if (p_peer->packetThrottleCounter > p_peer->packetThrottle) {
				// Throttled: the packet goes, with all its fragments.
				uint16_t reliable = it->reliableSequenceNumber;
				uint16_t unreliable = it->unreliableSequenceNumber;
				do {
					auto next = std::next(it);
					drop_unreliable(p_peer, it);
					it = next;
				} while (it != out.end() && it->reliableSequenceNumber == reliable && it->unreliableSequenceNumber == unreliable);
				continue;
			}
		}
		add_command(p_host, it->command);
		if (it->packet) {
			add_payload(p_host, *it);
		}
		auto next = std::next(it);
		p_peer->sentUnreliableCommands.splice(p_peer->sentUnreliableCommands.end(), out, it);
		it = next;
	}
	// The postponed disconnect needs these four lists empty. A command moved to the sent list
	// above holds it back for this call.
	if (p_peer->state == ENET_PEER_STATE_DISCONNECT_LATER && p_peer->outgoingReliableCommands.empty() && out.empty() &&
			p_peer->sentReliableCommands.empty() && p_peer->sentUnreliableCommands.empty()) {
		enet_peer_disconnect(p_peer, p_peer->eventData);
	}
}

static void remove_sent_unreliable_commands(ENetPeer *p_peer) {
	for (ENetOutgoingCommand &c : p_peer->sentUnreliableCommands) {
		if (c.packet && --c.packet->referenceCount == 0) {
			c.packet->flags |= ENET_PACKET_FLAG_SENT;
			enet_packet_destroy(c.packet);
		}
	}
	p_peer->sentUnreliableCommands.clear();
}

static void update_packet_loss(ENetHost *p_host, ENetPeer *p_peer) {
	if (p_peer->packetLossEpoch == 0) {
		p_peer->packetLossEpoch = p_host->serviceTime;
		return;
	}
	if (enet_time_difference(p_host->serviceTime, p_peer->packetLossEpoch) < ENET_PEER_PACKET_LOSS_INTERVAL || p_peer->packetsSent == 0) {
		return;
	}
	uint32_t loss = uint32_t((uint64_t(p_peer->packetsLost) * ENET_PEER_PACKET_LOSS_SCALE) / p_peer->packetsSent);
	uint32_t diff = loss > p_peer->packetLoss ? loss - p_peer->packetLoss : p_peer->packetLoss - loss;
	// Both are moving averages that favour the old value, 3 to 1 and 7 to 1. Starting from zero, a
	// measured loss of 800 gives a variance of 200 and a packetLoss of 100.
	p_peer->packetLossVariance = (p_peer->packetLossVariance * 3 + diff) / 4;
	p_peer->packetLoss = (p_peer->packetLoss * 7 + loss) / 8;
	p_peer->packetLossEpoch = p_host->serviceTime;
	p_peer->packetsSent = 0;
	p_peer->packetsLost = 0;
}

// Header, checksum and compression of the datagram built in the host's
// buffers, then the send. -1 when the socket failed.
static int send_datagram(ENetHost *p_host, ENetPeer *p_peer) {
	uint8_t header[ENET_PROTOCOL_HEADER_SIZE + sizeof(uint32_t)];
	size_t header_size = 2;
	if (p_host->headerFlags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) {
		header[2] = uint8_t(p_host->serviceTime >> 8);
		header[3] = uint8_t(p_host->serviceTime);
		header_size = ENET_PROTOCOL_HEADER_SIZE;
	}
	size_t compressed = 0;
	if (p_host->compressor.context && p_host->compressor.compress) {
		// The header stays uncompressed, so its size is taken off. The result goes to
		// packetData[1], as receiving uses packetData[0], and counts only when it is smaller than
		// the original.
		size_t original = p_host->packetSize - ENET_PROTOCOL_HEADER_SIZE;
		size_t size = p_host->compressor.compress(p_host->compressor.context, &p_host->buffers[1], p_host->bufferCount - 1, original, p_host->packetData[1], original);
		if (size > 0 && size < original) {
			p_host->headerFlags |= ENET_PROTOCOL_HEADER_FLAG_COMPRESSED;
			compressed = size;
		}
	}
	uint16_t peer_id = p_peer->outgoingPeerID;
	if (p_peer->outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID) {
		p_host->headerFlags |= uint16_t(p_peer->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT);
	}
	peer_id |= p_host->headerFlags;
	header[0] = uint8_t(peer_id >> 8);
	header[1] = uint8_t(peer_id);
	p_host->buffers[0] = ENetBuffer{ header, header_size };
	if (p_host->checksum) {
		// The checksum field holds this seed while the sum is taken and is then overwritten with
		// the result. The sum covers the uncompressed body, so buffers[1] may be swapped for the
		// compressed data only afterwards.
		uint32_t seed = p_peer->outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID ? p_peer->connectID : 0;
		memcpy(header + header_size, &seed, 4);
		p_host->buffers[0].dataLength += 4;
		uint32_t sum = p_host->checksum(p_host->buffers, p_host->bufferCount);
		memcpy(header + header_size, &sum, 4);
	}
	if (compressed > 0) {
		p_host->buffers[1] = ENetBuffer{ p_host->packetData[1], compressed };
		p_host->bufferCount = 2;
	}
	p_peer->lastSendTime = p_host->serviceTime;
	int sent = enet_socket_send(p_host->socket, &p_peer->address, p_host->buffers, p_host->bufferCount);
	// Done on failure too, since unreliable commands are not tried again.
	remove_sent_unreliable_commands(p_peer);
	if (sent < 0) {
		return -1;
	}
	p_host->totalSentData += uint32_t(sent);
	p_host->totalSentPackets++;
	return 0;
}

// Returns 1 for an event, 0 when done and -1 on a socket error. Each pass of the outer loop sends
// at most one datagram per peer, so a peer with a long queue takes turns with the others.
int enet_protocol_send_outgoing_commands(ENetHost *p_host, ENetEvent *r_event, bool p_check_for_timeouts) {
	p_host->continueSending = true;
	while (p_host->continueSending) {
		p_host->continueSending = false;
		for (ENetPeer &peer : p_host->peers) {
			if (peer.state == ENET_PEER_STATE_DISCONNECTED || peer.state == ENET_PEER_STATE_ZOMBIE) {
				continue;
			}
			p_host->headerFlags = 0;
			p_host->commandCount = 0;
			p_host->bufferCount = 1;
			p_host->packetSize = ENET_PROTOCOL_HEADER_SIZE;
			if (!peer.acknowledgements.empty()) {
				send_acknowledgements(p_host, &peer);
			}
			// Timeouts come before the reliable commands, so those that expired are back in the
			// outgoing list and can go in this same datagram.
			if (p_check_for_timeouts && !peer.sentReliableCommands.empty() && enet_time_greater_equal(p_host->serviceTime, peer.nextTimeout) &&
					check_timeouts(p_host, &peer, r_event) == 1) {
				if (r_event && r_event->type != ENET_EVENT_TYPE_NONE) {
					return 1;
				}
				continue;
			}
			bool can_ping = peer.outgoingReliableCommands.empty() || send_reliable_outgoing_commands(p_host, &peer);
			// Pings a peer that has been silent for pingInterval while nothing reliable is in
			// flight. The ping goes through the reliable path, so a peer that does not answer ends
			// up in check_timeouts.
			if (can_ping && peer.sentReliableCommands.empty() && enet_time_difference(p_host->serviceTime, peer.lastReceiveTime) >= peer.pingInterval &&
					peer.mtu - p_host->packetSize >= enet_protocol_command_size(ENET_PROTOCOL_COMMAND_PING)) {
				enet_peer_ping(&peer);
				send_reliable_outgoing_commands(p_host, &peer);
			}
			if (!peer.outgoingUnreliableCommands.empty()) {
				send_unreliable_outgoing_commands(p_host, &peer);
			}
			if (p_host->commandCount == 0) {
				continue;
			}
			update_packet_loss(p_host, &peer);
			if (send_datagram(p_host, &peer) < 0) {
				return -1;
			}
		}
	}
	return 0;
}

// Returns 1 with r_event filled, or 0 once the queue is empty; r_event must not be null.
// needsDispatch mirrors membership in the queue, so it is cleared on removal and set again when a
// peer with more packets goes to the back.
int enet_protocol_dispatch_incoming_commands(ENetHost *p_host, ENetEvent *r_event) {
	while (!p_host->dispatchQueue.empty()) {
		ENetPeer *peer = p_host->dispatchQueue.front();
		p_host->dispatchQueue.pop_front();
		peer->needsDispatch = false;
		switch (peer->state) {
			case ENET_PEER_STATE_CONNECTION_PENDING:
			case ENET_PEER_STATE_CONNECTION_SUCCEEDED:
				enet_protocol_change_state(p_host, peer, ENET_PEER_STATE_CONNECTED);
				r_event->type = ENET_EVENT_TYPE_CONNECT;
				r_event->peer = peer;
				r_event->data = peer->eventData;
				return 1;
			case ENET_PEER_STATE_ZOMBIE:
				p_host->recalculateBandwidthLimits = true;
				r_event->type = ENET_EVENT_TYPE_DISCONNECT;
				r_event->peer = peer;
				r_event->data = peer->eventData;
				enet_peer_reset(peer);
				return 1;
			case ENET_PEER_STATE_CONNECTED: {
				uint8_t channel = 0;
				ENetPacket *packet = enet_peer_receive(peer, &channel);
				if (!packet) {
					continue;
				}
				r_event->type = ENET_EVENT_TYPE_RECEIVE;
				r_event->peer = peer;
				r_event->channelID = channel;
				r_event->packet = packet;
				if (!peer->dispatchedCommands.empty()) {
					peer->needsDispatch = true;
					p_host->dispatchQueue.push_back(peer);
				}
				return 1;
			}
			default:
				break;
		}
	}
	return 0;
}

static int receive_incoming_commands(ENetHost *p_host, ENetEvent *r_event) {
	// The cap keeps a steady stream of datagrams from holding the service loop here; what is left
	// waits for a later round.
	for (int i = 0; i < 256; i++) {
		ENetBuffer buffer{ p_host->packetData[0], sizeof(p_host->packetData[0]) };
		int length = enet_socket_receive(p_host->socket, &p_host->receivedAddress, &buffer, 1);
		if (length < 0) {
			return -1;
		}
		if (length == 0) {
			return 0;
		}
		p_host->receivedData = p_host->packetData[0];
		p_host->receivedDataLength = size_t(length);
		p_host->totalReceivedData += uint32_t(length);
		p_host->totalReceivedPackets++;
		int r = enet_protocol_handle_incoming_commands(p_host, r_event);
		if (r != 0) {
			return r;
		}
	}
	return 0;
}

int enet_host_check_events(ENetHost *p_host, ENetEvent *r_event) {
	if (!r_event) {
		return -1;
	}
	*r_event = ENetEvent();
	return enet_protocol_dispatch_incoming_commands(p_host, r_event);
}

int enet_host_service(ENetHost *p_host, ENetEvent *r_event, uint32_t p_timeout) {
	if (r_event) {
		*r_event = ENetEvent();
		if (enet_protocol_dispatch_incoming_commands(p_host, r_event) == 1) {
			return 1;
		}
	}
	p_host->serviceTime = enet_time_get();
	uint32_t deadline = p_host->serviceTime + p_timeout;
	while (true) {
		if (enet_time_difference(p_host->serviceTime, p_host->bandwidthThrottleEpoch) >= ENET_HOST_BANDWIDTH_THROTTLE_INTERVAL) {
			enet_host_bandwidth_throttle(p_host);
		}
		int r = enet_protocol_send_outgoing_commands(p_host, r_event, true);
		if (r != 0) {
			return r;
		}
		r = receive_incoming_commands(p_host, r_event);
		if (r != 0) {
			return r;
		}
		// Sends again so that acknowledgements for what just arrived leave now instead of after
		// the wait.
		r = enet_protocol_send_outgoing_commands(p_host, r_event, true);
		if (r != 0) {
			return r;
		}
		if (r_event && enet_protocol_dispatch_incoming_commands(p_host, r_event) == 1) {
			return 1;
		}
		// With p_timeout 0 this ends the call after one round. Otherwise the remainder is waited
		// for: with a deadline of 1020 and a serviceTime of 1005, up to 15 ms.
		if (enet_time_greater_equal(p_host->serviceTime, deadline)) {
			return 0;
		}
		enet_socket_wait_input(p_host->socket, enet_time_difference(deadline, p_host->serviceTime));
		p_host->serviceTime = enet_time_get();
	}
}

// Handles a datagram that the caller supplies. Input longer than packetData[0] is cut to its size,
// and at length zero nothing is copied, so p_data may then be null. Neither serviceTime nor the
// receive totals change here.
int enet_host_receive_datagram(ENetHost *p_host, const ENetAddress &p_from, const uint8_t *p_data, size_t p_length, ENetEvent *r_event) {
	p_length = std::min(p_length, sizeof(p_host->packetData[0]));
	if (p_length > 0) {
		memcpy(p_host->packetData[0], p_data, p_length);
	}
	p_host->receivedAddress = p_from;
	p_host->receivedData = p_host->packetData[0];
	p_host->receivedDataLength = p_length;
	return enet_protocol_handle_incoming_commands(p_host, r_event);
}
