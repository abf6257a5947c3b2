#include "core/classes/expression_value_bytes.h"

#include <cstring>

namespace {

const uint32_t WIDE = 1 << 16; // header bit: the 64-bit form of an int or a float

void put_u32(uint8_t *&p_buf, uint32_t p_value) {
	if (p_buf) {
		for (int i = 0; i < 4; i++) {
			*p_buf++ = (uint8_t)(p_value >> (8 * i));
		}
	}
}

void put_u64(uint8_t *&p_buf, uint64_t p_value) {
	put_u32(p_buf, (uint32_t)p_value);
	put_u32(p_buf, (uint32_t)(p_value >> 32));
}

uint32_t get_u32(const uint8_t *p_buf) {
	return (uint32_t)p_buf[0] | ((uint32_t)p_buf[1] << 8) | ((uint32_t)p_buf[2] << 16) | ((uint32_t)p_buf[3] << 24);
}

uint64_t get_u64(const uint8_t *p_buf) {
	return (uint64_t)get_u32(p_buf) | ((uint64_t)get_u32(p_buf + 4) << 32);
}

// Stand-in of the io layer's encoder for the plain types (see the header).
Error encode_plain(const Variant &p_value, uint8_t *r_buffer, int &r_len, bool p_full_objects) {
	(void)p_full_objects;
	uint8_t *buf = r_buffer;
	r_len = 0;
	switch (p_value.get_type()) {
		case Variant::NIL: {
			put_u32(buf, Variant::NIL);
			r_len = 4;
		} break;
		case Variant::BOOL: {
			put_u32(buf, Variant::BOOL);
			put_u32(buf, bool(p_value) ? 1 : 0);
			r_len = 8;
		} break;
		case Variant::INT: {
			int64_t v = p_value;
			bool wide = v < INT32_MIN || v > INT32_MAX;
			put_u32(buf, Variant::INT | (wide ? WIDE : 0));
			if (wide) {
				put_u64(buf, (uint64_t)v);
			} else {
				put_u32(buf, (uint32_t)(int32_t)v);
			}
			r_len = wide ? 12 : 8;
		} break;
		case Variant::REAL: {
			double v = p_value;
			bool wide = (double)(float)v != v; // NaN too
			put_u32(buf, Variant::REAL | (wide ? WIDE : 0));
			if (wide) {
				uint64_t bits;
				memcpy(&bits, &v, 8);
				put_u64(buf, bits);
			} else {
				float f = (float)v;
				uint32_t bits;
				memcpy(&bits, &f, 4);
				put_u32(buf, bits);
			}
			r_len = wide ? 12 : 8;
		} break;
		case Variant::STRING: {
			CharString utf8 = String(p_value).utf8();
			int n = utf8.length();
			put_u32(buf, Variant::STRING);
			put_u32(buf, (uint32_t)n);
			int pad = (4 - n % 4) % 4;
			if (buf) {
				memcpy(buf, utf8.get_data(), n);
				memset(buf + n, 0, pad);
			}
			r_len = 8 + n + pad;
		} break;
		default:
			return ERR_UNAVAILABLE;
	}
	return OK;
}

// Stand-in of the io layer's decoder for the plain types (see the header).
Error decode_plain(Variant &r_value, const uint8_t *p_buffer, int p_len, int *r_used, bool p_allow_objects) {
	(void)p_allow_objects;
	if (p_len < 4) {
		return ERR_INVALID_DATA;
	}
	uint32_t header = get_u32(p_buffer);
	bool wide = header & WIDE;
	const uint8_t *payload = p_buffer + 4;
	int left = p_len - 4;
	int used = 4;
	switch (header & 0xff) {
		case Variant::NIL: {
			r_value = Variant();
		} break;
		case Variant::BOOL: {
			if (left < 4) {
				return ERR_INVALID_DATA;
			}
			r_value = get_u32(payload) != 0;
			used += 4;
		} break;
		case Variant::INT: {
			if (left < (wide ? 8 : 4)) {
				return ERR_INVALID_DATA;
			}
			r_value = wide ? (int64_t)get_u64(payload) : (int64_t)(int32_t)get_u32(payload);
			used += wide ? 8 : 4;
		} break;
		case Variant::REAL: {
			if (left < (wide ? 8 : 4)) {
				return ERR_INVALID_DATA;
			}
			if (wide) {
				uint64_t bits = get_u64(payload);
				double d;
				memcpy(&d, &bits, 8);
				r_value = d;
			} else {
				uint32_t bits = get_u32(payload);
				float f;
				memcpy(&f, &bits, 4);
				r_value = (double)f;
			}
			used += wide ? 8 : 4;
		} break;
		case Variant::STRING: {
			if (left < 4) {
				return ERR_INVALID_DATA;
			}
			int32_t n = (int32_t)get_u32(payload);
			int64_t pad = n >= 0 ? (4 - n % 4) % 4 : 0;
			if (n < 0 || (int64_t)n + pad > left - 4) {
				return ERR_FILE_EOF;
			}
			String str;
			if (str.parse_utf8((const char *)payload + 4, n)) {
				return ERR_INVALID_DATA;
			}
			r_value = str;
			used += 4 + n + (int)pad;
		} break;
		default:
			return ERR_UNAVAILABLE;
	}
	if (r_used) {
		*r_used = used;
	}
	return OK;
}

} // namespace

ExpressionValueBytes::EncodeFunc ExpressionValueBytes::encode = encode_plain;
ExpressionValueBytes::DecodeFunc ExpressionValueBytes::decode = decode_plain;
