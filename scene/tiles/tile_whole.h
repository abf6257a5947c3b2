#ifndef QV_TILE_WHOLE_H
#define QV_TILE_WHOLE_H

// Floats from files and scripts turned into the whole numbers the tile
// classes keep (cell positions, subtile coordinates, pixel sizes):
// truncated toward zero, with NaN giving 0 and values past the 32-bit
// range pinned to its ends, so no conversion is left undefined.

#include <cstdint>

inline int tile_whole(float p_value) {
	if (p_value != p_value) {
		return 0;
	}
	if (p_value <= -2147483648.0f) {
		return INT32_MIN;
	}
	if (p_value >= 2147483648.0f) {
		return INT32_MAX;
	}
	return int(p_value);
}

// The low 16 bits of a whole number, as the signed value they hold.
inline int16_t tile_low16(int p_value) {
	return int16_t(uint16_t(uint32_t(p_value)));
}

// A sum or product of whole numbers pinned to the 32-bit range.
inline int tile_pinned(int64_t p_value) {
	return int(p_value < INT32_MIN ? INT32_MIN : (p_value > INT32_MAX ? INT32_MAX : p_value));
}

#endif // QV_TILE_WHOLE_H
