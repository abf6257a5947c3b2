#ifndef QV_ENET_INTERNAL_H
#define QV_ENET_INTERNAL_H

// What the host, peer and protocol units of the ENet layer share and the
// application does not call: command queues, state changes and the
// datagram reader. Times are 32-bit milliseconds that wrap; a difference
// of more than a day means "before".

#include "modules/enet/enet.h"

constexpr uint32_t ENET_TIME_OVERFLOW = 86400000;

inline bool enet_time_less(uint32_t p_a, uint32_t p_b) {
	return p_a - p_b >= ENET_TIME_OVERFLOW;
}
inline bool enet_time_greater_equal(uint32_t p_a, uint32_t p_b) {
	return !enet_time_less(p_a, p_b);
}
inline uint32_t enet_time_difference(uint32_t p_a, uint32_t p_b) {
	return p_a - p_b >= ENET_TIME_OVERFLOW ? p_b - p_a : p_a - p_b;
}

// Window size for a pair of bandwidths (0: unlimited), clamped to the
// protocol's range.
uint32_t enet_window_size_for(uint32_t p_a, uint32_t p_b);

// Queues a command of the peer; the packet, when given, gains a reference.
ENetOutgoingCommand *enet_peer_queue_outgoing_command(ENetPeer *p_peer, const ENetCommand &p_command, ENetPacket *p_packet, uint32_t p_offset, uint16_t p_length);
void enet_peer_queue_acknowledgement(ENetPeer *p_peer, const ENetCommand &p_command, uint16_t p_sent_time);
void enet_peer_reset_queues(ENetPeer *p_peer);
void enet_peer_on_connect(ENetPeer *p_peer);
void enet_peer_on_disconnect(ENetPeer *p_peer);
int enet_peer_throttle(ENetPeer *p_peer, uint32_t p_rtt);

enum ENetQueueResult {
	ENET_QUEUE_STORED, // r_command is the stored command
	ENET_QUEUE_DISCARDED, // a duplicate or out of window: ignore, keep reading
	ENET_QUEUE_FAILED, // a protocol or resource failure: stop reading the datagram
};
// Stores an incoming send command (data may be null: a fragment start).
ENetQueueResult enet_peer_queue_incoming_command(ENetPeer *p_peer, const ENetCommand &p_command, const uint8_t *p_data, size_t p_length, uint32_t p_flags, uint32_t p_fragment_count, ENetIncomingCommand **r_command);
void enet_peer_dispatch_incoming_reliable_commands(ENetPeer *p_peer, ENetChannel *p_channel);
void enet_peer_dispatch_incoming_unreliable_commands(ENetPeer *p_peer, ENetChannel *p_channel);

// Whether a reliable sequence number lies in the channel's receive window.
bool enet_channel_in_window(const ENetChannel &p_channel, uint16_t p_sequence);

void enet_protocol_change_state(ENetHost *p_host, ENetPeer *p_peer, ENetPeerState p_state);
void enet_protocol_dispatch_state(ENetHost *p_host, ENetPeer *p_peer, ENetPeerState p_state);
void enet_protocol_notify_connect(ENetHost *p_host, ENetPeer *p_peer, ENetEvent *r_event);
void enet_protocol_notify_disconnect(ENetHost *p_host, ENetPeer *p_peer, ENetEvent *r_event);

// Reads the datagram in host->receivedData from host->receivedAddress:
// 1 with an event in r_event, 0 otherwise (dropped commands included).
int enet_protocol_handle_incoming_commands(ENetHost *p_host, ENetEvent *r_event);
// Sends what every peer has queued; 1 with an event (a timeout), -1 when the
// socket failed.
int enet_protocol_send_outgoing_commands(ENetHost *p_host, ENetEvent *r_event, bool p_check_for_timeouts);
int enet_protocol_dispatch_incoming_commands(ENetHost *p_host, ENetEvent *r_event);

// Reads one datagram as if the socket had delivered it (the reader's entry
// for the fuzzer); at most one MTU of it is taken.
int enet_host_receive_datagram(ENetHost *p_host, const ENetAddress &p_from, const uint8_t *p_data, size_t p_length, ENetEvent *r_event);

#endif // QV_ENET_INTERNAL_H
