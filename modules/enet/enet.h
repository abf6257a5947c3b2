#ifndef QV_ENET_H
#define QV_ENET_H

// The engine's reliable-UDP layer: hosts, peers, channels and packets that
// speak ENet 1.3's protocol on the wire (enet_wire.h), so engine games and
// programs built on stock ENet connect to each other. It differs from
// stock ENet where the engine needs it: an address holds a 16-byte host in
// IPv6 form plus a wildcard flag, a socket is an engine object
// (enet_socket.h) and the host has entry points for DTLS and for refusing
// new connections.
//
// Contract: single-threaded; everything happens inside the owner's calls
// (service, flush, send, connect, disconnect). Every byte that comes from
// the network is bounded before use: counts, channel and peer ids, fragment
// numbers, offsets and lengths, command sizes; a datagram that breaks a
// bound is dropped from that command on, never trusted.

#include "modules/enet/enet_wire.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

// An untyped pointer to the engine socket (ENetQuovenSocket); null: none.
typedef void *ENetSocket;

enum ENetSocketType {
	ENET_SOCKET_TYPE_STREAM = 1,
	ENET_SOCKET_TYPE_DATAGRAM = 2
};

enum ENetSocketOption {
	ENET_SOCKOPT_NONBLOCK = 1,
	ENET_SOCKOPT_BROADCAST = 2,
	ENET_SOCKOPT_RCVBUF = 3,
	ENET_SOCKOPT_SNDBUF = 4,
	ENET_SOCKOPT_REUSEADDR = 5,
	ENET_SOCKOPT_RCVTIMEO = 6,
	ENET_SOCKOPT_SNDTIMEO = 7,
	ENET_SOCKOPT_ERROR = 8,
	ENET_SOCKOPT_NODELAY = 9
};

struct ENetAddress {
	uint8_t host[16] = {}; // IPv6 form; IPv4 as ::ffff:a.b.c.d
	uint16_t port = 0; // machine byte order
	uint8_t wildcard = 0; // non-zero: any local address (binding only)
};

// Same host bytes and port; the wildcard flag is not compared.
bool enet_address_equal(const ENetAddress &p_a, const ENetAddress &p_b);

struct ENetBuffer {
	void *data;
	size_t dataLength;
};

enum ENetPacketFlag {
	ENET_PACKET_FLAG_RELIABLE = 1 << 0,
	ENET_PACKET_FLAG_UNSEQUENCED = 1 << 1,
	ENET_PACKET_FLAG_NO_ALLOCATE = 1 << 2,
	ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT = 1 << 3,
	ENET_PACKET_FLAG_SENT = 1 << 8
};

struct ENetPacket;
typedef void (*ENetPacketFreeCallback)(ENetPacket *);

struct ENetPacket {
	size_t referenceCount; // queued commands holding it; freed at 0 by the queue
	uint32_t flags; // ENetPacketFlag bits
	uint8_t *data; // dataLength bytes; not owned with NO_ALLOCATE
	size_t dataLength;
	ENetPacketFreeCallback freeCallback; // called before the packet is freed
	void *userData;
};

struct ENetOutgoingCommand {
	uint16_t reliableSequenceNumber = 0;
	uint16_t unreliableSequenceNumber = 0;
	uint32_t sentTime = 0; // service time of the last send
	uint32_t roundTripTimeout = 0; // 0 until first sent; doubles per resend
	uint32_t roundTripTimeoutLimit = 0;
	uint32_t fragmentOffset = 0;
	uint16_t fragmentLength = 0; // packet bytes this command carries
	uint16_t sendAttempts = 0;
	ENetCommand command;
	ENetPacket *packet = nullptr; // one reference held while queued
};

struct ENetIncomingCommand {
	uint16_t reliableSequenceNumber = 0;
	uint16_t unreliableSequenceNumber = 0;
	ENetCommand command;
	uint32_t fragmentCount = 0;
	uint32_t fragmentsRemaining = 0; // 0: the packet is complete
	std::vector<uint32_t> fragments; // one bit per fragment received
	ENetPacket *packet = nullptr; // one reference held while queued
};

struct ENetAcknowledgement {
	uint32_t sentTime; // the sender's 16-bit sent time of the command
	ENetCommand command;
};

enum : uint32_t {
	ENET_PEER_RELIABLE_WINDOWS = 16,
	ENET_PEER_RELIABLE_WINDOW_SIZE = 0x1000,
	ENET_PEER_FREE_RELIABLE_WINDOWS = 8,
	ENET_PEER_UNSEQUENCED_WINDOW_SIZE = 1024,
	ENET_PEER_FREE_UNSEQUENCED_WINDOWS = 32,
	// Commands one channel queue holds while they wait for a predecessor:
	// each arrival is placed by a walk of its queue, so a longer queue lets
	// a peer that sends its numbers backwards cost quadratic time.
	ENET_CHANNEL_MAXIMUM_WAITING_COMMANDS = 2048,
	// What a stored incoming command costs beyond its packet bytes (queue
	// node, command and packet records), charged to the peer's waiting
	// data so empty packets cannot pile up free of charge.
	ENET_INCOMING_COMMAND_COST = 256,
};

struct ENetChannel {
	uint16_t outgoingReliableSequenceNumber = 0;
	uint16_t outgoingUnreliableSequenceNumber = 0;
	uint16_t usedReliableWindows = 0; // bit per window with commands in flight
	uint16_t reliableWindows[ENET_PEER_RELIABLE_WINDOWS] = {}; // commands in flight per window
	uint16_t incomingReliableSequenceNumber = 0; // last one dispatched
	uint16_t incomingUnreliableSequenceNumber = 0;
	std::list<ENetIncomingCommand> incomingReliableCommands; // ascending sequence
	std::list<ENetIncomingCommand> incomingUnreliableCommands;
};

enum ENetPeerState {
	ENET_PEER_STATE_DISCONNECTED = 0,
	ENET_PEER_STATE_CONNECTING = 1,
	ENET_PEER_STATE_ACKNOWLEDGING_CONNECT = 2,
	ENET_PEER_STATE_CONNECTION_PENDING = 3,
	ENET_PEER_STATE_CONNECTION_SUCCEEDED = 4,
	ENET_PEER_STATE_CONNECTED = 5,
	ENET_PEER_STATE_DISCONNECT_LATER = 6,
	ENET_PEER_STATE_DISCONNECTING = 7,
	ENET_PEER_STATE_ACKNOWLEDGING_DISCONNECT = 8,
	ENET_PEER_STATE_ZOMBIE = 9
};

struct ENetHost;

struct ENetPeer {
	ENetHost *host = nullptr;
	uint16_t outgoingPeerID = ENET_PROTOCOL_MAXIMUM_PEER_ID; // the remote's index of us
	uint16_t incomingPeerID = 0; // our index in host->peers
	uint32_t connectID = 0; // raw bytes chosen by the connecting side
	uint8_t outgoingSessionID = 0xFF;
	uint8_t incomingSessionID = 0xFF;
	ENetAddress address;
	void *data = nullptr; // the application's slot
	ENetPeerState state = ENET_PEER_STATE_DISCONNECTED;
	std::vector<ENetChannel> channels;
	size_t channelCount = 0;
	uint32_t incomingBandwidth = 0; // the remote's, bytes/s; 0 unlimited
	uint32_t outgoingBandwidth = 0;
	uint32_t incomingBandwidthThrottleEpoch = 0;
	uint32_t outgoingBandwidthThrottleEpoch = 0;
	uint32_t incomingDataTotal = 0;
	uint32_t outgoingDataTotal = 0;
	uint32_t lastSendTime = 0;
	uint32_t lastReceiveTime = 0;
	uint32_t nextTimeout = 0;
	uint32_t earliestTimeout = 0;
	uint32_t packetLossEpoch = 0;
	uint32_t packetsSent = 0;
	uint32_t packetsLost = 0;
	uint32_t packetLoss = 0; // mean, scaled by ENET_PEER_PACKET_LOSS_SCALE
	uint32_t packetLossVariance = 0;
	uint32_t packetThrottle = 0; // of ENET_PEER_PACKET_THROTTLE_SCALE unreliable packets sent
	uint32_t packetThrottleLimit = 0;
	uint32_t packetThrottleCounter = 0;
	uint32_t packetThrottleEpoch = 0;
	uint32_t packetThrottleAcceleration = 0;
	uint32_t packetThrottleDeceleration = 0;
	uint32_t packetThrottleInterval = 0;
	uint32_t pingInterval = 0;
	uint32_t timeoutLimit = 0;
	uint32_t timeoutMinimum = 0;
	uint32_t timeoutMaximum = 0;
	uint32_t lastRoundTripTime = 0;
	uint32_t lowestRoundTripTime = 0;
	uint32_t lastRoundTripTimeVariance = 0;
	uint32_t highestRoundTripTimeVariance = 0;
	uint32_t roundTripTime = 0; // smoothed, ms
	uint32_t roundTripTimeVariance = 0;
	uint32_t mtu = 0;
	uint32_t windowSize = 0; // reliable bytes in flight allowed
	uint32_t reliableDataInTransit = 0;
	uint16_t outgoingReliableSequenceNumber = 0; // channel 0xFF commands
	std::list<ENetAcknowledgement> acknowledgements;
	std::list<ENetOutgoingCommand> sentReliableCommands; // oldest first
	std::list<ENetOutgoingCommand> sentUnreliableCommands; // released after the datagram went out
	std::list<ENetOutgoingCommand> outgoingReliableCommands;
	std::list<ENetOutgoingCommand> outgoingUnreliableCommands;
	std::list<ENetIncomingCommand> dispatchedCommands; // complete, in delivery order
	bool needsDispatch = false; // queued in host->dispatchQueue
	uint16_t incomingUnsequencedGroup = 0;
	uint16_t outgoingUnsequencedGroup = 0;
	uint32_t unsequencedWindow[ENET_PEER_UNSEQUENCED_WINDOW_SIZE / 32] = {};
	uint32_t eventData = 0; // data of the coming connect or disconnect event
	size_t totalWaitingData = 0; // incoming commands stored and not yet received: packet bytes plus ENET_INCOMING_COMMAND_COST each
};

enum {
	ENET_HOST_RECEIVE_BUFFER_SIZE = 256 * 1024,
	ENET_HOST_SEND_BUFFER_SIZE = 256 * 1024,
	ENET_HOST_BANDWIDTH_THROTTLE_INTERVAL = 1000,
	ENET_HOST_DEFAULT_MTU = 1392,
	ENET_HOST_DEFAULT_MAXIMUM_PACKET_SIZE = 32 * 1024 * 1024,
	ENET_HOST_DEFAULT_MAXIMUM_WAITING_DATA = 32 * 1024 * 1024,

	ENET_PEER_DEFAULT_ROUND_TRIP_TIME = 500,
	ENET_PEER_DEFAULT_PACKET_THROTTLE = 32,
	ENET_PEER_PACKET_THROTTLE_SCALE = 32,
	ENET_PEER_PACKET_THROTTLE_COUNTER = 7,
	ENET_PEER_PACKET_THROTTLE_ACCELERATION = 2,
	ENET_PEER_PACKET_THROTTLE_DECELERATION = 2,
	ENET_PEER_PACKET_THROTTLE_INTERVAL = 5000,
	ENET_PEER_PACKET_LOSS_SCALE = 1 << 16,
	ENET_PEER_PACKET_LOSS_INTERVAL = 10000,
	ENET_PEER_WINDOW_SIZE_SCALE = 64 * 1024,
	ENET_PEER_TIMEOUT_LIMIT = 32,
	ENET_PEER_TIMEOUT_MINIMUM = 5000,
	ENET_PEER_TIMEOUT_MAXIMUM = 30000,
	ENET_PEER_PING_INTERVAL = 500,
};

// Checksum over a datagram's buffers, its checksum field holding the
// connect id (0 before the connection has one). Both ends must agree.
typedef uint32_t (*ENetChecksumCallback)(const ENetBuffer *p_buffers, size_t p_buffer_count);

struct ENetCompressor {
	void *context = nullptr; // null: no compressor
	// Compressed size of in_limit bytes into out_data, or 0 to send as is.
	size_t (*compress)(void *context, const ENetBuffer *inBuffers, size_t inBufferCount, size_t inLimit, uint8_t *outData, size_t outLimit) = nullptr;
	// Decompressed size, or 0 to drop the datagram.
	size_t (*decompress)(void *context, const uint8_t *inData, size_t inLimit, uint8_t *outData, size_t outLimit) = nullptr;
	void (*destroy)(void *context) = nullptr;
};

enum ENetEventType {
	ENET_EVENT_TYPE_NONE = 0,
	ENET_EVENT_TYPE_CONNECT = 1,
	ENET_EVENT_TYPE_DISCONNECT = 2,
	ENET_EVENT_TYPE_RECEIVE = 3
};

struct ENetEvent {
	ENetEventType type = ENET_EVENT_TYPE_NONE;
	ENetPeer *peer = nullptr;
	uint8_t channelID = 0;
	uint32_t data = 0;
	ENetPacket *packet = nullptr; // receive: the caller owns it
};

// Largest datagram: the protocol's largest MTU.
constexpr size_t ENET_HOST_PACKET_DATA_SIZE = ENET_PROTOCOL_MAXIMUM_MTU;
constexpr size_t ENET_BUFFER_MAXIMUM = 1 + 2 * ENET_PROTOCOL_MAXIMUM_PACKET_COMMANDS;

struct ENetHost {
	ENetSocket socket = nullptr;
	ENetAddress address;
	uint32_t incomingBandwidth = 0; // bytes/s; 0 unlimited
	uint32_t outgoingBandwidth = 0;
	uint32_t bandwidthThrottleEpoch = 0;
	uint32_t mtu = ENET_HOST_DEFAULT_MTU;
	uint32_t randomSeed = 0;
	bool recalculateBandwidthLimits = false;
	std::vector<ENetPeer> peers; // fixed at creation: peers are addressed by pointer
	size_t peerCount = 0;
	size_t channelLimit = 0;
	uint32_t serviceTime = 0;
	std::list<ENetPeer *> dispatchQueue; // peers with events waiting
	bool continueSending = false;
	size_t packetSize = 0; // bytes of the datagram being built
	uint16_t headerFlags = 0;
	size_t commandCount = 0;
	uint8_t commandData[ENET_PROTOCOL_MAXIMUM_PACKET_COMMANDS][48]; // encoded commands of the datagram being built
	ENetBuffer buffers[ENET_BUFFER_MAXIMUM];
	size_t bufferCount = 0;
	ENetChecksumCallback checksum = nullptr;
	ENetCompressor compressor;
	uint8_t packetData[2][ENET_HOST_PACKET_DATA_SIZE]; // received; decompressed or compressed
	ENetAddress receivedAddress;
	uint8_t *receivedData = nullptr;
	size_t receivedDataLength = 0;
	uint32_t totalSentData = 0;
	uint32_t totalSentPackets = 0;
	uint32_t totalReceivedData = 0;
	uint32_t totalReceivedPackets = 0;
	size_t connectedPeers = 0;
	size_t bandwidthLimitedPeers = 0;
	size_t duplicatePeers = ENET_PROTOCOL_MAXIMUM_PEER_ID; // peers per remote host address
	size_t maximumPacketSize = ENET_HOST_DEFAULT_MAXIMUM_PACKET_SIZE;
	size_t maximumWaitingData = ENET_HOST_DEFAULT_MAXIMUM_WAITING_DATA;
};

// Platform interface (enet_socket.cpp).
int enet_initialize();
void enet_deinitialize();
uint32_t enet_time_get();
uint32_t enet_host_random_seed();
ENetSocket enet_socket_create(ENetSocketType p_type);
int enet_socket_bind(ENetSocket p_socket, const ENetAddress *p_address);
int enet_socket_set_option(ENetSocket p_socket, ENetSocketOption p_option, int p_value);
int enet_socket_send(ENetSocket p_socket, const ENetAddress *p_address, const ENetBuffer *p_buffers, size_t p_buffer_count);
int enet_socket_receive(ENetSocket p_socket, ENetAddress *r_address, ENetBuffer *p_buffers, size_t p_buffer_count);
void enet_socket_destroy(ENetSocket p_socket);
// Waits up to p_timeout ms for a datagram; only service calls with a
// time-out use it.
void enet_socket_wait_input(ENetSocket p_socket, uint32_t p_timeout);

// Packets.
ENetPacket *enet_packet_create(const void *p_data, size_t p_length, uint32_t p_flags);
void enet_packet_destroy(ENetPacket *p_packet);
int enet_packet_resize(ENetPacket *p_packet, size_t p_length);
uint32_t enet_crc32(const ENetBuffer *p_buffers, size_t p_buffer_count);

// Hosts.
ENetHost *enet_host_create(const ENetAddress *p_address, size_t p_peer_count, size_t p_channel_limit, uint32_t p_incoming_bandwidth, uint32_t p_outgoing_bandwidth);
void enet_host_destroy(ENetHost *p_host);
ENetPeer *enet_host_connect(ENetHost *p_host, const ENetAddress *p_address, size_t p_channel_count, uint32_t p_data);
int enet_host_check_events(ENetHost *p_host, ENetEvent *r_event);
int enet_host_service(ENetHost *p_host, ENetEvent *r_event, uint32_t p_timeout);
void enet_host_flush(ENetHost *p_host);
void enet_host_broadcast(ENetHost *p_host, uint8_t p_channel_id, ENetPacket *p_packet);
void enet_host_compress(ENetHost *p_host, const ENetCompressor *p_compressor);
int enet_host_compress_with_range_coder(ENetHost *p_host);
void enet_host_channel_limit(ENetHost *p_host, size_t p_channel_limit);
void enet_host_bandwidth_limit(ENetHost *p_host, uint32_t p_incoming, uint32_t p_outgoing);
void enet_host_bandwidth_throttle(ENetHost *p_host);

// Peers.
int enet_peer_send(ENetPeer *p_peer, uint8_t p_channel_id, ENetPacket *p_packet);
ENetPacket *enet_peer_receive(ENetPeer *p_peer, uint8_t *r_channel_id);
void enet_peer_ping(ENetPeer *p_peer);
void enet_peer_ping_interval(ENetPeer *p_peer, uint32_t p_interval);
void enet_peer_timeout(ENetPeer *p_peer, uint32_t p_limit, uint32_t p_minimum, uint32_t p_maximum);
void enet_peer_reset(ENetPeer *p_peer);
void enet_peer_disconnect(ENetPeer *p_peer, uint32_t p_data);
void enet_peer_disconnect_now(ENetPeer *p_peer, uint32_t p_data);
void enet_peer_disconnect_later(ENetPeer *p_peer, uint32_t p_data);
void enet_peer_throttle_configure(ENetPeer *p_peer, uint32_t p_interval, uint32_t p_acceleration, uint32_t p_deceleration);

// Range coder (enet_range_coder.cpp).
void *enet_range_coder_create();
void enet_range_coder_destroy(void *p_context);
size_t enet_range_coder_compress(void *p_context, const ENetBuffer *p_in_buffers, size_t p_in_buffer_count, size_t p_in_limit, uint8_t *r_out_data, size_t p_out_limit);
size_t enet_range_coder_decompress(void *p_context, const uint8_t *p_in_data, size_t p_in_limit, uint8_t *r_out_data, size_t p_out_limit);

#endif // QV_ENET_H
