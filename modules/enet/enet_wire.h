#ifndef QV_ENET_WIRE_H
#define QV_ENET_WIRE_H

// The reliable-UDP wire format, byte for byte as ENet 1.3 peers speak it:
// a 2-byte header (peer id, session, flags), an optional 2-byte sent time,
// an optional 4-byte checksum, then up to 32 commands, each a 4-byte common
// header and a fixed body, with packet bytes following the send commands.
// Every multi-byte field is big-endian on the wire, except the connect id,
// which travels as the raw bytes the connecting side chose.
//
// ENetCommand is the decoded form: fields in host order, the body's bytes
// not yet checked against the datagram. enet_command_decode only reads a
// command whose fixed part is inside the datagram; the caller checks the
// packet bytes that follow against what is left.

#include <cstddef>
#include <cstdint>

enum : uint32_t {
	ENET_PROTOCOL_MINIMUM_MTU = 576,
	ENET_PROTOCOL_MAXIMUM_MTU = 4096,
	ENET_PROTOCOL_MAXIMUM_PACKET_COMMANDS = 32,
	ENET_PROTOCOL_MINIMUM_WINDOW_SIZE = 4096,
	ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE = 65536,
	ENET_PROTOCOL_MINIMUM_CHANNEL_COUNT = 1,
	ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT = 255,
	ENET_PROTOCOL_MAXIMUM_PEER_ID = 0xFFF,
	ENET_PROTOCOL_MAXIMUM_FRAGMENT_COUNT = 1024 * 1024,
};

enum ENetProtocolCommand : uint8_t {
	ENET_PROTOCOL_COMMAND_NONE = 0,
	ENET_PROTOCOL_COMMAND_ACKNOWLEDGE = 1,
	ENET_PROTOCOL_COMMAND_CONNECT = 2,
	ENET_PROTOCOL_COMMAND_VERIFY_CONNECT = 3,
	ENET_PROTOCOL_COMMAND_DISCONNECT = 4,
	ENET_PROTOCOL_COMMAND_PING = 5,
	ENET_PROTOCOL_COMMAND_SEND_RELIABLE = 6,
	ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE = 7,
	ENET_PROTOCOL_COMMAND_SEND_FRAGMENT = 8,
	ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED = 9,
	ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT = 10,
	ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE = 11,
	ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT = 12,
	ENET_PROTOCOL_COMMAND_COUNT = 13,
	ENET_PROTOCOL_COMMAND_MASK = 0x0F,
};

enum : uint16_t {
	ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE = 1 << 7,
	ENET_PROTOCOL_COMMAND_FLAG_UNSEQUENCED = 1 << 6,

	ENET_PROTOCOL_HEADER_FLAG_COMPRESSED = 1 << 14,
	ENET_PROTOCOL_HEADER_FLAG_SENT_TIME = 1 << 15,
	ENET_PROTOCOL_HEADER_FLAG_MASK = ENET_PROTOCOL_HEADER_FLAG_COMPRESSED | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME,
	ENET_PROTOCOL_HEADER_SESSION_MASK = 3 << 12,
	ENET_PROTOCOL_HEADER_SESSION_SHIFT = 12,
};

// The full header (peer id and sent time); a datagram without the sent-time
// flag carries only the first two bytes.
constexpr size_t ENET_PROTOCOL_HEADER_SIZE = 4;
constexpr size_t ENET_PROTOCOL_COMMAND_HEADER_SIZE = 4;

struct ENetCommand {
	uint8_t command = 0; // number and flags, as on the wire
	uint8_t channel_id = 0; // 0xFF: the connection's own commands
	uint16_t reliable_sequence_number = 0;

	// Acknowledge.
	uint16_t received_reliable_sequence_number = 0;
	uint16_t received_sent_time = 0;
	// Connect and verify-connect.
	uint16_t outgoing_peer_id = 0;
	uint8_t incoming_session_id = 0;
	uint8_t outgoing_session_id = 0;
	uint32_t mtu = 0;
	uint32_t window_size = 0;
	uint32_t channel_count = 0;
	uint32_t incoming_bandwidth = 0; // also bandwidth-limit
	uint32_t outgoing_bandwidth = 0;
	uint32_t packet_throttle_interval = 0; // also throttle-configure
	uint32_t packet_throttle_acceleration = 0;
	uint32_t packet_throttle_deceleration = 0;
	uint32_t connect_id = 0; // raw bytes, never swapped
	uint32_t data = 0; // connect and disconnect
	// Send commands.
	uint16_t sequence_number = 0; // unreliable sequence, unsequenced group or fragment start
	uint16_t data_length = 0; // packet bytes that follow the command
	uint32_t fragment_count = 0;
	uint32_t fragment_number = 0;
	uint32_t total_length = 0;
	uint32_t fragment_offset = 0;

	uint8_t number() const { return command & ENET_PROTOCOL_COMMAND_MASK; }
};

// Wire size of each command's fixed part; 0 for numbers that carry none.
size_t enet_protocol_command_size(uint8_t p_command);
// Reads one command; false when its number is unknown or its fixed part
// does not fit p_size. r_size is the fixed part's length.
bool enet_command_decode(const uint8_t *p_data, size_t p_size, ENetCommand &r_command, size_t &r_size);
// Writes the command's fixed part (enet_protocol_command_size bytes).
size_t enet_command_encode(const ENetCommand &p_command, uint8_t *r_data);

#endif // QV_ENET_WIRE_H
