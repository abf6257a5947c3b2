#ifndef QV_AUDIO_EFFECT_MATH_H
#define QV_AUDIO_EFFECT_MATH_H

// The conversions every effect computes the same way: decibels to a linear
// factor in double, rounded to a float (ln 10 / 20 = 0.11512925464970228);
// a factor to decibels from a float logarithm (20 / ln 10); the server's
// mix rate, 44100 before a server exists; and the flush of values whose
// exponent field is below 16 (under 2^-111, denormals included), so a
// decaying state reaches 0 instead of crawling through slow denormals.

#include "core/math/math_defs.h"
#include "servers/audio_server.h"

#include <cmath>
#include <cstdint>
#include <cstring>

inline float audio_db_to_linear(float p_db) {
	return (float)std::exp((double)p_db * 0.11512925464970228);
}

inline float audio_linear_to_db(float p_linear) {
	return (float)((double)std::log(p_linear) * 8.685889638065037);
}

inline float audio_effect_mix_rate() {
	return AudioServer::get_singleton() ? AudioServer::get_singleton()->get_mix_rate() : 44100.0f;
}

inline float audio_flush_tiny(float p_value) {
	uint32_t bits;
	memcpy(&bits, &p_value, 4);
	return ((bits & 0x7f800000) >> 23) < 16 ? 0.0f : p_value;
}

// The smallest power of two strictly above p_n (1 for p_n <= 0): ring sizes.
inline uint32_t audio_ring_size_above(int p_n) {
	uint32_t size = 1;
	while (p_n > 0) {
		size <<= 1;
		p_n >>= 1;
	}
	return size;
}

#endif // QV_AUDIO_EFFECT_MATH_H
