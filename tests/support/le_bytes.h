#ifndef QV_TEST_LE_BYTES_H
#define QV_TEST_LE_BYTES_H

// Integers as the little-endian bytes the engine's file formats store.

#include <cstdint>
#include <string>

inline std::string le32(uint32_t p_v) {
	std::string out;
	for (int i = 0; i < 4; i++) {
		out += (char)((p_v >> (8 * i)) & 0xFF);
	}
	return out;
}

inline std::string le64(uint64_t p_v) {
	return le32((uint32_t)p_v) + le32((uint32_t)(p_v >> 32));
}

#endif // QV_TEST_LE_BYTES_H
