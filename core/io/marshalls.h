#ifndef QV_MARSHALLS_H
#define QV_MARSHALLS_H

// The binary value encoding: every Variant as a 4-byte header word (type in
// the low byte, bit 16 the wide/id flag) and a little-endian payload, each
// value a whole multiple of 4 bytes. Project settings, tokenised scripts,
// network peers, the debugger and var2bytes all read and write this form, so
// the layout is fixed byte for byte, quirks included (narrow int and float
// forms, strings padded to 4, node path counts with bit 31 set, pooled
// strings counting their zero byte).
//
// Decoding takes bytes from anywhere: every count and length is checked
// against the bytes that remain before anything is read or allocated, and
// arrays, dictionaries and objects nest at most MAX_DEPTH deep. Whole
// objects (a class name and properties) are created only when the caller
// passes p_allow_objects, which no caller does for data from a network peer;
// a "script" property is never set from decoded bytes. The functions keep no
// state and may run on any thread.

#include "core/object/reference.h"
#include "core/variant/variant.h"

#include <cstring>

// Little-endian field writers and readers; each writer returns the byte count.
static inline unsigned int encode_uint16(uint16_t p_uint, uint8_t *p_arr) {
	p_arr[0] = (uint8_t)p_uint;
	p_arr[1] = (uint8_t)(p_uint >> 8);
	return 2;
}

static inline unsigned int encode_uint32(uint32_t p_uint, uint8_t *p_arr) {
	for (int i = 0; i < 4; i++) {
		p_arr[i] = (uint8_t)(p_uint >> (8 * i));
	}
	return 4;
}

static inline unsigned int encode_uint64(uint64_t p_uint, uint8_t *p_arr) {
	encode_uint32((uint32_t)p_uint, p_arr);
	encode_uint32((uint32_t)(p_uint >> 32), p_arr + 4);
	return 8;
}

static inline unsigned int encode_float(float p_float, uint8_t *p_arr) {
	uint32_t bits;
	memcpy(&bits, &p_float, 4);
	return encode_uint32(bits, p_arr);
}

static inline unsigned int encode_double(double p_double, uint8_t *p_arr) {
	uint64_t bits;
	memcpy(&bits, &p_double, 8);
	return encode_uint64(bits, p_arr);
}

static inline uint16_t decode_uint16(const uint8_t *p_arr) {
	return (uint16_t)(p_arr[0] | (p_arr[1] << 8));
}

static inline uint32_t decode_uint32(const uint8_t *p_arr) {
	return (uint32_t)p_arr[0] | ((uint32_t)p_arr[1] << 8) | ((uint32_t)p_arr[2] << 16) | ((uint32_t)p_arr[3] << 24);
}

static inline uint64_t decode_uint64(const uint8_t *p_arr) {
	return (uint64_t)decode_uint32(p_arr) | ((uint64_t)decode_uint32(p_arr + 4) << 32);
}

static inline float decode_float(const uint8_t *p_arr) {
	uint32_t bits = decode_uint32(p_arr);
	float f;
	memcpy(&f, &bits, 4);
	return f;
}

static inline double decode_double(const uint8_t *p_arr) {
	uint64_t bits = decode_uint64(p_arr);
	double d;
	memcpy(&d, &bits, 8);
	return d;
}

// Stands for an object that travelled as its instance id; turning the id back
// into a live object is the receiver's business.
class EncodedObjectAsID : public Reference {
	QVCLASS(EncodedObjectAsID, Reference);

	ObjectID id = 0; // the id as encoded; 0 for none

protected:
	static void _bind_methods();

public:
	void set_object_id(ObjectID p_id) { id = p_id; }
	ObjectID get_object_id() const { return id; }
};

// Header bit 16: the 64-bit form of an int or float, the id form of an Object.
const uint32_t ENCODE_FLAG_64 = 1 << 16;
const uint32_t ENCODE_FLAG_OBJECT_AS_ID = 1 << 16;

// Deepest nesting of arrays, dictionaries and objects either direction
// accepts: each level is one call, so without it a container that holds
// itself (or one nested many thousands deep) would overflow the stack, and
// an encoder allowing more than the decoder would write bytes no reader
// takes back.
const int ENCODED_VARIANT_MAX_DEPTH = 512;

// Writes p_variant at r_buffer (null: only counts) and sets r_len to its
// length. With a buffer, r_len on entry is what a counting call reported,
// the bytes the buffer holds: a value whose writing would come out at
// another length (it changed in between, as a getter may) is refused with
// ERR_INVALID_DATA, nothing written past the buffer. p_full_objects writes
// objects whole instead of as ids.
Error encode_variant(const Variant &p_variant, uint8_t *r_buffer, int &r_len, bool p_full_objects = false);
// Reads one value from the first p_len bytes into r_variant (untouched on
// failure); r_len (may be null) receives the bytes it occupied.
Error decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len = nullptr, bool p_allow_objects = false);

#endif // QV_MARSHALLS_H
