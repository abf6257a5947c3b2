#include "modules/enet/enet.h"

#include <cstdlib>
#include <cstring>

// Packets use the C allocator, as ENet's callers expect when they hand
// packets back and forth with enet_packet_destroy; a failed allocation
// aborts, since a half-made packet could not be reported through the
// protocol anyway.
static void *enet_malloc(size_t p_size) {
	void *p = malloc(p_size ? p_size : 1);
	if (!p) {
		abort();
	}
	return p;
}

ENetPacket *enet_packet_create(const void *p_data, size_t p_length, uint32_t p_flags) {
	ENetPacket *packet = static_cast<ENetPacket *>(enet_malloc(sizeof(ENetPacket)));
	if (p_flags & ENET_PACKET_FLAG_NO_ALLOCATE) {
		packet->data = static_cast<uint8_t *>(const_cast<void *>(p_data));
	} else {
		packet->data = static_cast<uint8_t *>(enet_malloc(p_length));
		if (p_data && p_length) {
			memcpy(packet->data, p_data, p_length);
		}
	}
	packet->referenceCount = 0;
	packet->flags = p_flags;
	packet->dataLength = p_length;
	packet->freeCallback = nullptr;
	packet->userData = nullptr;
	return packet;
}

void enet_packet_destroy(ENetPacket *p_packet) {
	if (!p_packet) {
		return;
	}
	if (p_packet->freeCallback) {
		p_packet->freeCallback(p_packet);
	}
	if (!(p_packet->flags & ENET_PACKET_FLAG_NO_ALLOCATE)) {
		free(p_packet->data);
	}
	free(p_packet);
}

int enet_packet_resize(ENetPacket *p_packet, size_t p_length) {
	if (p_length <= p_packet->dataLength || (p_packet->flags & ENET_PACKET_FLAG_NO_ALLOCATE)) {
		if (p_length > p_packet->dataLength) {
			return -1;
		}
		p_packet->dataLength = p_length;
		return 0;
	}
	uint8_t *data = static_cast<uint8_t *>(enet_malloc(p_length));
	memcpy(data, p_packet->data, p_packet->dataLength);
	free(p_packet->data);
	p_packet->data = data;
	p_packet->dataLength = p_length;
	return 0;
}

// The reflected CRC-32 (polynomial 0xEDB88320) that stock peers use as
// their optional datagram checksum, stored big-endian in the datagram.
static const uint32_t *crc_table() {
	struct Table {
		uint32_t v[256];
		Table() {
			for (uint32_t i = 0; i < 256; i++) {
				uint32_t c = i;
				for (int k = 0; k < 8; k++) {
					c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
				}
				v[i] = c;
			}
		}
	};
	static const Table table;
	return table.v;
}

uint32_t enet_crc32(const ENetBuffer *p_buffers, size_t p_buffer_count) {
	const uint32_t *table = crc_table();
	uint32_t crc = 0xFFFFFFFFu;
	for (size_t b = 0; b < p_buffer_count; b++) {
		const uint8_t *data = static_cast<const uint8_t *>(p_buffers[b].data);
		for (size_t i = 0; i < p_buffers[b].dataLength; i++) {
			crc = (crc >> 8) ^ table[(crc ^ data[i]) & 0xFF];
		}
	}
	crc = ~crc;
	// The field's bytes are the value in network order.
	uint8_t be[4] = { uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc) };
	uint32_t out;
	memcpy(&out, be, 4);
	return out;
}

bool enet_address_equal(const ENetAddress &p_a, const ENetAddress &p_b) {
	return p_a.port == p_b.port && memcmp(p_a.host, p_b.host, 16) == 0;
}
