#ifndef QV_FUZZ_SUPPORT_H
#define QV_FUZZ_SUPPORT_H

// Helpers shared by the fuzz targets.

#include "core/string/ustring.h"

#include <cstddef>
#include <cstdint>

// A String whose units are the input bytes (0..255), zero units included.
inline String fuzz_units_of(const uint8_t *p_data, size_t p_size) {
	String s;
	for (size_t i = 0; i < p_size; i++) {
		s += (CharType)p_data[i];
	}
	return s;
}

#endif // QV_FUZZ_SUPPORT_H
