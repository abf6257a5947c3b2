/*
 * Packs and unpacks a block in one forward pass, with no state kept between calls. The encoder
 * looks up the last position with the same three-byte hash, extends the match, then has Writer
 * emit the waiting literals followed by the match. The decoder replays the instructions, checking
 * them against the input and output left before it copies.
 */
#include "core/io/fastlz.h"

#include <cstring>

namespace {

const int HASH_BITS = 13;
const int MAX_LITERAL_RUN = 32;
const int MIN_MATCH = 3;
const int L1_MAX_MATCH = 264;
const int L1_MAX_DISTANCE = 8192;
const int L2_NEAR_DISTANCE = 8191; // distances up to here need no escape
const int L2_MAX_DISTANCE = 8191 + 65536;
const int L2_FAR_MIN_MATCH = 5; // a far match costs four bytes at least

uint32_t hash3(const uint8_t *p) {
	uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
	return (v * 2654435761u) >> (32 - HASH_BITS);
}

struct Writer {
	uint8_t *op;

	void literals(const uint8_t *p_from, int p_count) {
		while (p_count > 0) {
			int run = p_count < MAX_LITERAL_RUN ? p_count : MAX_LITERAL_RUN;
			*op++ = (uint8_t)(run - 1);
			memcpy(op, p_from, run);
			op += run;
			p_from += run;
			p_count -= run;
		}
	}

	// One level-1 match of 3 to 264 bytes, 1 to 8192 back.
	void match_l1(int p_len, int p_distance) {
		int ofs = p_distance - 1;
		if (p_len - 2 < 7) {
			*op++ = (uint8_t)(((p_len - 2) << 5) | (ofs >> 8));
		} else {
			*op++ = (uint8_t)((7 << 5) | (ofs >> 8));
			*op++ = (uint8_t)(p_len - 9);
		}
		*op++ = (uint8_t)(ofs & 255);
	}

	// One level-2 match of 3 or more bytes, 1 to 73727 back.
	void match_l2(int p_len, int p_distance) {
		bool far = p_distance > L2_NEAR_DISTANCE;
		// A near offset ends at 8190, which leaves 8191 free as the escape mark.
		int ofs = far ? 8191 : p_distance - 1;
		int top = p_len - 2 < 7 ? p_len - 2 : 7;
		*op++ = (uint8_t)((top << 5) | (ofs >> 8));
		if (top == 7) {
			int rest = p_len - 9;
			// The count must end on a byte below 255, since 255 tells the decoder to read on:
			// length 264 gives 255, then 0.
			for (; rest >= 255; rest -= 255) {
				*op++ = 255;
			}
			*op++ = (uint8_t)rest;
		}
		*op++ = (uint8_t)(ofs & 255);
		if (far) {
			int far_ofs = p_distance - L2_NEAR_DISTANCE - 1;
			*op++ = (uint8_t)(far_ofs >> 8);
			*op++ = (uint8_t)(far_ofs & 255);
		}
	}

	void match(int p_level, int p_len, int p_distance) {
		if (p_level == 2) {
			match_l2(p_len, p_distance);
			return;
		}
		// Level 1 splits long matches; every piece keeps at least 3 bytes.
		while (p_len > L1_MAX_MATCH) {
			// Holds back 3 bytes when a full piece would leave fewer: 265 splits into 262 and 3.
			int piece = p_len - MIN_MATCH < L1_MAX_MATCH ? p_len - MIN_MATCH : L1_MAX_MATCH;
			match_l1(piece, p_distance);
			p_len -= piece;
		}
		match_l1(p_len, p_distance);
	}
};

} // namespace

int FastLZ::compress_level(int p_level, const void *p_input, int p_length, void *r_output) {
	const uint8_t *in = (const uint8_t *)p_input;
	Writer w{ (uint8_t *)r_output };
	// Latest position seen for each hash. Collisions overwrite one another, so an entry is only a
	// candidate until memcmp confirms it.
	int32_t table[1 << HASH_BITS];
	memset(table, 0xFF, sizeof(table)); // -1: no position yet
	int max_distance = p_level == 2 ? L2_MAX_DISTANCE : L1_MAX_DISTANCE;

	// The first instruction must be a literal run, so the first byte is one.
	int anchor = 0;
	int ip = p_length > 0 ? 1 : 0;
	while (ip + MIN_MATCH <= p_length) {
		uint32_t h = hash3(in + ip);
		int ref = table[h];
		table[h] = ip;
		int distance = ip - ref;
		if (ref < 0 || distance > max_distance || memcmp(in + ref, in + ip, MIN_MATCH) != 0) {
			ip++;
			continue;
		}
		int len = MIN_MATCH;
		// The source may run into the bytes being matched, so a repeated byte becomes one long
		// match at distance 1.
		while (ip + len < p_length && in[ref + len] == in[ip + len]) {
			len++;
		}
		if (distance > L2_NEAR_DISTANCE && len < L2_FAR_MIN_MATCH) {
			ip++;
			continue;
		}
		w.literals(in + anchor, ip - anchor);
		w.match(p_level, len, distance);
		ip += len;
		anchor = ip;
		// Of the positions inside the match only the last is hashed; the bound keeps hash3 within
		// the input.
		if (ip + MIN_MATCH <= p_length) {
			table[hash3(in + ip - 1)] = ip - 1;
		}
	}
	w.literals(in + anchor, p_length - anchor);

	uint8_t *out = (uint8_t *)r_output;
	// The first byte is a literal control below 32, so its top bits are free for the level. Empty
	// input writes nothing and returns 0; decompress answers such a block with -1.
	if (p_length > 0 && p_level == 2) {
		out[0] |= 1 << 5;
	}
	return (int)(w.op - out);
}

int FastLZ::compress(const void *p_input, int p_length, void *r_output) {
	return compress_level(p_length < 65536 ? 1 : 2, p_input, p_length, r_output);
}

int FastLZ::decompress(const void *p_input, int p_length, void *r_output, int p_max_out) {
	const uint8_t *ip = (const uint8_t *)p_input;
	const uint8_t *ip_end = ip + (p_length > 0 ? p_length : 0);
	uint8_t *out = (uint8_t *)r_output;
	int op = 0;
	if (ip == ip_end || p_max_out < 0) {
		return -1;
	}
	int level = (*ip >> 5) + 1;
	if (level > 2) {
		return -1;
	}
	// Dropping the level bits makes the first instruction a literal run: 0x25 means level 2 and 6
	// literals.
	uint32_t ctrl = *ip++ & 31;
	while (true) {
		if (ctrl >= 32) {
			int64_t len = (ctrl >> 5) - 1;
			int ofs = (ctrl & 31) << 8;
			if (len == 6) {
				uint32_t code;
				// Level 2 stops adding once len exceeds p_max_out, as the size check below then
				// rejects the block.
				do {
					if (ip >= ip_end) {
						return -1;
					}
					code = *ip++;
					len += code;
				} while (level == 2 && code == 255 && len <= p_max_out);
			}
			if (ip >= ip_end) {
				return -1;
			}
			uint32_t code = *ip++;
			int distance = ofs + code + 1;
			if (level == 2 && code == 255 && ofs == (31 << 8)) {
				if (ip_end - ip < 2) {
					return -1;
				}
				distance = ((ip[0] << 8) | ip[1]) + L2_NEAR_DISTANCE + 1;
				ip += 2;
			}
			len += 3;
			// A distance above op would copy from before the output's start. Bytes already decoded
			// stay in r_output on failure.
			if (distance > op || len > p_max_out - op) {
				return -1;
			}
			// Byte by byte: a match may overlap the bytes it produces.
			for (int64_t i = 0; i < len; i++, op++) {
				out[op] = out[op - distance];
			}
		} else {
			int run = ctrl + 1;
			if (run > ip_end - ip || run > p_max_out - op) {
				return -1;
			}
			memcpy(out + op, ip, run);
			ip += run;
			op += run;
		}
		// Input may end only between instructions; a cut inside one has already returned -1.
		if (ip >= ip_end) {
			break;
		}
		ctrl = *ip++;
	}
	return op;
}
