#ifndef QV_HASHFUNCS_H
#define QV_HASHFUNCS_H

// The engine's 32-bit hash functions: djb2 variants (start at 5381, then
// h * 33 + next value, with wrap-around) and one 64-bit integer mixer for
// wide keys and reals. Every hashed container and hashed value uses these, so
// the results are fixed: a name interned from a C string must be found again
// from a String with the same units, and stored hashes must stay valid.
//
// C strings are widened by sign extension (bytes 0x80..0xFF add -128..-1), as
// String widens them; byte buffers are hashed as unsigned bytes.

#include "core/base/typedefs.h"

#include <cstring>

// djb2 over p_len units, each widened to 32 bits as a signed value (so bytes
// are sign-extended), from p_prev; with p_stop_at_zero a 0 unit ends it early.
// Four units per step: h * 33^4 + u0 * 33^3 + u1 * 33^2 + u2 * 33 + u3 is the
// same sum modulo 2^32 as four single steps, without their chain of dependent
// multiplies.
template <class U>
static inline uint32_t hash_djb2_units(const U *p_units, int p_len, uint32_t p_prev = 5381, bool p_stop_at_zero = false) {
	uint32_t hash = p_prev;
	int i = 0;
	for (; i + 4 <= p_len; i += 4) {
		if (p_stop_at_zero && !(p_units[i] && p_units[i + 1] && p_units[i + 2] && p_units[i + 3])) {
			break;
		}
		hash = hash * 1185921u + (uint32_t)(int32_t)p_units[i] * 35937u + (uint32_t)(int32_t)p_units[i + 1] * 1089u + (uint32_t)(int32_t)p_units[i + 2] * 33u + (uint32_t)(int32_t)p_units[i + 3];
	}
	for (; i < p_len; i++) {
		if (p_stop_at_zero && !p_units[i]) {
			break;
		}
		hash = ((hash << 5) + hash) + (uint32_t)(int32_t)p_units[i];
	}
	return hash;
}

// djb2 over a 0-terminated C string, bytes sign-extended.
static QV_FORCE_INLINE uint32_t hash_djb2(const char *p_cstr) {
	return hash_djb2_units((const int8_t *)p_cstr, (int)strlen(p_cstr));
}

// djb2 over exactly p_len bytes of a C string (0 bytes included), sign-extended; p_len <= 0 gives 5381.
static QV_FORCE_INLINE uint32_t hash_djb2(const char *p_cstr, int p_len) {
	return hash_djb2_units((const int8_t *)p_cstr, p_len);
}

// djb2 over p_len unsigned bytes, from p_prev.
static QV_FORCE_INLINE uint32_t hash_djb2_buffer(const uint8_t *p_buff, int p_len, uint32_t p_prev = 5381) {
	return hash_djb2_units(p_buff, p_len, p_prev); // unsigned bytes: zero-extended
}

// Folds one 32-bit value into a running hash: p_prev * 33 + p_in.
static QV_FORCE_INLINE uint32_t hash_djb2_one_32(uint32_t p_in, uint32_t p_prev = 5381) {
	return ((p_prev << 5) + p_prev) + p_in;
}

// Mixes a 64-bit value so that its high bits reach the low 32 bits of the result.
static QV_FORCE_INLINE uint32_t hash_one_uint64(const uint64_t p_int) {
	uint64_t v = p_int;
	v = (~v) + (v << 18); // v * 262143 - 1
	v = v ^ (v >> 31);
	v = v * 21;
	v = v ^ (v >> 11);
	v = v + (v << 6);
	v = v ^ (v >> 22);
	return (uint32_t)v;
}

// Folds a real into a running hash; +0.0 and -0.0 hash alike, and so do all NaNs.
static QV_FORCE_INLINE uint32_t hash_djb2_one_float(double p_in, uint32_t p_prev = 5381) {
	uint64_t bits;
	if (p_in == 0.0) {
		bits = 0; // the pattern of +0.0
	} else if (p_in != p_in) {
		bits = 0x7FF8000000000000ULL; // the canonical quiet NaN
	} else {
		memcpy(&bits, &p_in, sizeof(bits));
	}
	return ((p_prev << 5) + p_prev) + hash_one_uint64(bits);
}

// The hash of a class key with a hash() of its own (String, StringName,
// NodePath): the default hash maps reach it through hash_key(). A key type
// without one declares its own hash_key overload beside itself.
template <typename T>
QV_FORCE_INLINE auto hash_key(const T &p_key) -> decltype(p_key.hash()) {
	return p_key.hash();
}

#endif // QV_HASHFUNCS_H
