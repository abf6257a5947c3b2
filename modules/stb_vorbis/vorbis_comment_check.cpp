#include "modules/stb_vorbis/vorbis_comment_check.h"

#include <climits>
#include <cstring>

namespace {

const int END_OF_PACKET = -1;
const int FIRST_PAGE_SIZE = 27 + 1 + 30; // the identification header's page
const int MAX_SEGMENTS = 255;

// The decoder's reader of packet bytes, step for step: bytes past the data
// read as 0, a segment shorter than 255 ends the packet, a page that fails
// to start ends it for good, and a page without the continuation flag ends
// only the read that met it.
class PacketReader {
	const uint8_t *data;
	int size;
	int pos;
	uint8_t segments[MAX_SEGMENTS];
	int segment_count = 1;
	int next_seg = 0; // -1: the page's segments are used up
	int bytes_in_seg = 0;
	bool last_seg = false;

	int byte() {
		return pos < size ? data[pos++] : (pos = size, 0);
	}

	bool start_page() {
		static const uint8_t capture[4] = { 'O', 'g', 'g', 'S' };
		for (uint8_t c : capture) {
			if (byte() != c) {
				return false;
			}
		}
		if (byte() != 0) {
			return false;
		}
		page_flag = byte();
		pos = size - pos < 20 ? size : pos + 20; // granule, serial, sequence, checksum
		const int count = byte();
		if (count > size - pos) {
			pos = size;
			return false;
		}
		segment_count = count;
		memcpy(segments, data + pos, count);
		pos += count;
		next_seg = 0;
		return true;
	}

	bool next_segment_length(int &r_length) {
		if (last_seg) {
			return false;
		}
		if (next_seg == -1) {
			if (!start_page()) {
				last_seg = true;
				return false;
			}
			if (!(page_flag & 1)) {
				return false;
			}
		}
		r_length = segments[next_seg++];
		if (r_length < 255) {
			last_seg = true;
		}
		if (next_seg >= segment_count) {
			next_seg = -1;
		}
		bytes_in_seg = r_length;
		return true;
	}

public:
	int page_flag = 0;

	PacketReader(const uint8_t *p_data, int p_size) :
			data(p_data), size(p_size), pos(FIRST_PAGE_SIZE) {
		segments[0] = 30; // left from the first page, as the decoder leaves it
	}

	// Starts the second page and its first segment; false where the decoder stops.
	bool start() {
		if (size < FIRST_PAGE_SIZE || !start_page()) {
			return false;
		}
		int length = 0;
		return next_segment_length(length) && length > 0;
	}

	int get8() {
		if (!bytes_in_seg) {
			int length = 0;
			if (last_seg || !next_segment_length(length) || length == 0) {
				return END_OF_PACKET;
			}
		}
		bytes_in_seg--;
		return byte();
	}

	int32_t get32() {
		uint32_t x = (uint32_t)get8();
		x += (uint32_t)get8() << 8;
		x += (uint32_t)get8() << 16;
		x += (uint32_t)get8() << 24;
		return (int32_t)x;
	}

	// Whether every later read gives the end of the packet.
	bool exhausted() const { return last_seg && bytes_in_seg == 0; }

	void skip(int64_t p_count) {
		for (int64_t i = 0; i < p_count && !exhausted(); i++) {
			get8();
		}
	}
};

// A length the decoder can turn into a positive allocation size (with its
// rounding to 8) and that the file could hold.
bool text_length_fits(int32_t p_length, int p_size) {
	return p_length >= 0 && p_length <= p_size;
}

} // namespace

bool vorbis_comment_header_is_safe(const uint8_t *p_data, int p_size) {
	if (!p_data || p_size <= 0) {
		return true;
	}
	PacketReader packet(p_data, p_size);
	if (!packet.start() || packet.get8() != 3) {
		return true; // the decoder stops before the comments
	}
	static const char vorbis[6] = { 'v', 'o', 'r', 'b', 'i', 's' };
	for (char c : vorbis) {
		if (packet.get8() != c) {
			return true;
		}
	}
	const int32_t vendor_length = packet.get32();
	if (!text_length_fits(vendor_length, p_size)) {
		return false;
	}
	packet.skip(vendor_length);
	const int32_t count = packet.get32();
	// The table takes 8 bytes per comment; each comment at least 4 in the file.
	if (count > p_size / 4 || count > (INT_MAX - 8) / 8) {
		return false;
	}
	for (int32_t i = 0; i < count; i++) {
		const int32_t length = packet.get32();
		if (!text_length_fits(length, p_size)) {
			return false;
		}
		packet.skip(length);
	}
	return true;
}
