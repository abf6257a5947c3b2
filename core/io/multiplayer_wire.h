#ifndef QV_MULTIPLAYER_WIRE_H
#define QV_MULTIPLAYER_WIRE_H

// The words and texts of the multiplayer packets: 32-bit words are
// little-endian; a text is UTF-8 ending at the first 0 or at the end of
// the bytes given, whichever comes first.

#include "core/string/ustring.h"

#include <cstdint>

namespace mp_wire {

inline void encode_u32(uint8_t *p_dst, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		p_dst[i] = uint8_t(p_value >> (i * 8));
	}
}

inline uint32_t decode_u32(const uint8_t *p_src) {
	return uint32_t(p_src[0]) | (uint32_t(p_src[1]) << 8) | (uint32_t(p_src[2]) << 16) | (uint32_t(p_src[3]) << 24);
}

// The UTF-8 text at p_src: at most p_len bytes, ending at the first 0.
inline String decode_text(const uint8_t *p_src, int p_len) {
	int n = 0;
	while (n < p_len && p_src[n] != 0) {
		n++;
	}
	String text;
	text.parse_utf8((const char *)p_src, n);
	return text;
}

} // namespace mp_wire

#endif // QV_MULTIPLAYER_WIRE_H
