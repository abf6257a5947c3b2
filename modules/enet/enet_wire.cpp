/*
 * Turns command headers and bodies between wire bytes and ENetCommand, driven by tables instead of
 * a case per command. A field list gives the width and struct offset of each body field in wire
 * order, and LAYOUTS ties a command number to its list and total size. enet_command_decode and
 * enet_command_encode walk the same lists in opposite directions, so changing a list changes
 * reading and writing together. Nothing is kept between calls.
 */
#include "modules/enet/enet_wire.h"

#include <cstring>

namespace {

// One field of a command body: its width on the wire and where it lives in
// ENetCommand. Raw fields are copied as bytes, never swapped.
struct WireField {
	// Bytes on the wire: 1, 2 or 4, the widths that decode and encode branch on.
	uint8_t width;
	uint16_t offset;
	bool raw = false;
};

// Takes the width from the member's own type, so widening a member of ENetCommand also changes the
// wire format.
#define ENET_FIELD(m) \
	WireField { sizeof(ENetCommand::m), offsetof(ENetCommand, m) }

constexpr WireField ACK_FIELDS[] = { ENET_FIELD(received_reliable_sequence_number), ENET_FIELD(received_sent_time) };
// The order is the wire order. Data must stay last, because verify-connect reuses the first 12
// entries.
constexpr WireField CONNECT_FIELDS[] = {
	ENET_FIELD(outgoing_peer_id),
	ENET_FIELD(incoming_session_id),
	ENET_FIELD(outgoing_session_id),
	ENET_FIELD(mtu),
	ENET_FIELD(window_size),
	ENET_FIELD(channel_count),
	ENET_FIELD(incoming_bandwidth),
	ENET_FIELD(outgoing_bandwidth),
	ENET_FIELD(packet_throttle_interval),
	ENET_FIELD(packet_throttle_acceleration),
	ENET_FIELD(packet_throttle_deceleration),
	WireField{ 4, offsetof(ENetCommand, connect_id), true },
	ENET_FIELD(data),
};
constexpr WireField DISCONNECT_FIELDS[] = { ENET_FIELD(data) };
constexpr WireField RELIABLE_FIELDS[] = { ENET_FIELD(data_length) };
constexpr WireField UNRELIABLE_FIELDS[] = { ENET_FIELD(sequence_number), ENET_FIELD(data_length) };
constexpr WireField FRAGMENT_FIELDS[] = {
	ENET_FIELD(sequence_number),
	ENET_FIELD(data_length),
	ENET_FIELD(fragment_count),
	ENET_FIELD(fragment_number),
	ENET_FIELD(total_length),
	ENET_FIELD(fragment_offset),
};
constexpr WireField BANDWIDTH_FIELDS[] = { ENET_FIELD(incoming_bandwidth), ENET_FIELD(outgoing_bandwidth) };
constexpr WireField THROTTLE_FIELDS[] = {
	ENET_FIELD(packet_throttle_interval),
	ENET_FIELD(packet_throttle_acceleration),
	ENET_FIELD(packet_throttle_deceleration),
};
#undef ENET_FIELD

struct CommandLayout {
	const WireField *fields;
	uint8_t field_count;
	// Must equal 4 plus the widths in fields: a fragment has 4 + 2 + 2 + 4 * 4 = 24. Decode checks
	// the datagram against this number alone before it reads the fields.
	uint8_t size; // header included
};

template <size_t N>
constexpr CommandLayout layout(const WireField (&p_fields)[N], uint8_t p_size) {
	return CommandLayout{ p_fields, uint8_t(N), p_size };
}

// Indexed by command number. Verify-connect is connect without its data.
constexpr CommandLayout LAYOUTS[ENET_PROTOCOL_COMMAND_COUNT] = {
	{ nullptr, 0, 0 },
	layout(ACK_FIELDS, 8),
	layout(CONNECT_FIELDS, 48),
	CommandLayout{ CONNECT_FIELDS, 12, 44 },
	layout(DISCONNECT_FIELDS, 8),
	{ nullptr, 0, 4 },
	layout(RELIABLE_FIELDS, 6),
	layout(UNRELIABLE_FIELDS, 8),
	layout(FRAGMENT_FIELDS, 24),
	layout(UNRELIABLE_FIELDS, 8),
	layout(BANDWIDTH_FIELDS, 12),
	layout(THROTTLE_FIELDS, 16),
	layout(FRAGMENT_FIELDS, 24),
};

// Shifts the earlier bytes up as each new one arrives: 0x01 0x02 gives 0x0102, or 258, whatever
// the host's byte order.
uint32_t read_be(const uint8_t *p_data, int p_width) {
	uint32_t v = 0;
	for (int i = 0; i < p_width; i++) {
		v = (v << 8) | p_data[i];
	}
	return v;
}

// Fills from the last byte backwards, taking the low 8 bits each time; 258 in two bytes becomes
// 0x01 0x02.
void write_be(uint8_t *r_data, int p_width, uint32_t p_value) {
	for (int i = p_width - 1; i >= 0; i--) {
		r_data[i] = uint8_t(p_value);
		p_value >>= 8;
	}
}

} // namespace

size_t enet_protocol_command_size(uint8_t p_command) {
	// The flags share the byte with the number: 0x86 is number 6 with the acknowledge flag, giving
	// size 6. Numbers 13 to 15 fit the mask but have no table entry.
	uint8_t n = p_command & ENET_PROTOCOL_COMMAND_MASK;
	return n < ENET_PROTOCOL_COMMAND_COUNT ? LAYOUTS[n].size : 0;
}

bool enet_command_decode(const uint8_t *p_data, size_t p_size, ENetCommand &r_command, size_t &r_size) {
	if (p_size < ENET_PROTOCOL_COMMAND_HEADER_SIZE) {
		return false;
	}
	// Resets the members the command does not carry, so a reused r_command keeps nothing from the
	// last one.
	r_command = ENetCommand();
	r_command.command = p_data[0];
	uint8_t n = r_command.number();
	// Size 0 is the unused number 0. A ping passes with no fields, as its size is the 4-byte
	// header.
	if (n >= ENET_PROTOCOL_COMMAND_COUNT || LAYOUTS[n].size == 0 || LAYOUTS[n].size > p_size) {
		return false;
	}
	r_command.channel_id = p_data[1];
	r_command.reliable_sequence_number = uint16_t(read_be(p_data + 2, 2));
	const CommandLayout &l = LAYOUTS[n];
	const uint8_t *src = p_data + ENET_PROTOCOL_COMMAND_HEADER_SIZE;
	uint8_t *base = reinterpret_cast<uint8_t *>(&r_command);
	for (int i = 0; i < l.field_count; i++) {
		const WireField &f = l.fields[i];
		if (f.raw) {
			memcpy(base + f.offset, src, f.width);
		} else {
			uint32_t v = read_be(src, f.width);
			// Stored at the member's own width.
			if (f.width == 1) {
				base[f.offset] = uint8_t(v);
			} else if (f.width == 2) {
				uint16_t v16 = uint16_t(v);
				// Copied through a variable of the member's width, so the value lands in host
				// order on either endianness.
				memcpy(base + f.offset, &v16, 2);
			} else {
				memcpy(base + f.offset, &v, 4);
			}
		}
		src += f.width;
	}
	r_size = l.size;
	return true;
}

size_t enet_command_encode(const ENetCommand &p_command, uint8_t *r_data) {
	// The number must be one of the table's, and r_data must have room for the size of its fixed
	// part; neither is checked here.
	const CommandLayout &l = LAYOUTS[p_command.number()];
	r_data[0] = p_command.command;
	r_data[1] = p_command.channel_id;
	write_be(r_data + 2, 2, p_command.reliable_sequence_number);
	uint8_t *dst = r_data + ENET_PROTOCOL_COMMAND_HEADER_SIZE;
	const uint8_t *base = reinterpret_cast<const uint8_t *>(&p_command);
	for (int i = 0; i < l.field_count; i++) {
		const WireField &f = l.fields[i];
		if (f.raw) {
			memcpy(dst, base + f.offset, f.width);
		} else if (f.width == 1) {
			dst[0] = base[f.offset];
		} else if (f.width == 2) {
			uint16_t v16;
			memcpy(&v16, base + f.offset, 2);
			write_be(dst, 2, v16);
		} else {
			uint32_t v;
			memcpy(&v, base + f.offset, 4);
			write_be(dst, 4, v);
		}
		dst += f.width;
	}
	return l.size;
}
