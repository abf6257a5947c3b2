/*
 * Decodes PVRTC blocks to RGBA8 and encodes square levels to the 4-bit form. For each pixel the
 * decoder locates four blocks through twiddle_uv, unpacks their colours and a window of modulation
 * values, blends the A and the B colours with interpolate_colors, and mixes the two results by the
 * pixel's weight. The encoder relies on the same block order, bit layout and unpacking, so a
 * change to one of these affects both directions.
 */
#include "modules/pvr/pvrtc.h"

#include "core/base/error_macros.h"
#include "core/math/math_funcs.h"

#include <cstring>

// Subtracting 1 flips the lowest set bit and those below it, so only a single-bit value gives 0: 8
// & 7 is 0, 6 & 5 is 4. Zero would pass that test and is excluded first.
static bool is_po2(unsigned p_v) {
	return p_v != 0 && (p_v & (p_v - 1)) == 0;
}

// Interleaves the low bits of both coordinates, y in the even places and x in the odd ones, for as
// many bits as the shorter side has; the longer side's remaining bits go on top. In a grid 4 high
// and 8 wide, y = 2 and x = 5 interleave to 6, and the leftover bit of x adds 16, giving 22.
unsigned twiddle_uv(unsigned p_height, unsigned p_width, unsigned p_y, unsigned p_x) {
	ERR_FAIL_COND_V(p_y >= p_height, 0);
	ERR_FAIL_COND_V(p_x >= p_width, 0);
	ERR_FAIL_COND_V(!is_po2(p_height), 0);
	ERR_FAIL_COND_V(!is_po2(p_width), 0);

	unsigned min_dimension;
	unsigned max_value;
	if (p_height < p_width) {
		min_dimension = p_height;
		max_value = p_x;
	} else {
		min_dimension = p_width;
		max_value = p_y;
	}
	unsigned twiddled = 0;
	unsigned src_bit_pos = 1;
	unsigned dst_bit_pos = 1;
	unsigned shift_count = 0;
	while (src_bit_pos < min_dimension) {
		if (p_y & src_bit_pos) {
			twiddled |= dst_bit_pos;
		}
		if (p_x & src_bit_pos) {
			twiddled |= (dst_bit_pos << 1);
		}
		src_bit_pos <<= 1;
		dst_bit_pos <<= 2;
		shift_count += 1;
	}
	// In a square grid nothing is left after this shift, so the next line adds nothing.
	max_value >>= shift_count;
	twiddled |= (max_value << (2 * shift_count));
	return twiddled;
}

void interpolate_colors(const int *P, const int *Q, const int *R, const int *S, bool p_2bit, int x, int y, int *r_result) {
	int u, v, uscale;
	int k;
	int tmp1, tmp2;

	// Together with the subtraction below this measures the distance from the block centre: rows
	// 0, 1, 2, 3 become 2, 3, 0, 1. Columns do the same over 4 or 8 pixels.
	v = (y & 0x3) | ((~y & 0x2) << 1);
	if (p_2bit) {
		u = (x & 0x7) | ((~x & 0x4) << 1);
	} else {
		u = (x & 0x3) | ((~x & 0x2) << 1);
	}
	v = v - 2;
	if (p_2bit) {
		u = u - 4;
		uscale = 8;
	} else {
		u = u - 2;
		uscale = 4;
	}
	for (k = 0; k < 4; k++) {
		// Blends along the top pair P, Q and the bottom pair R, S, then between them. The
		// divisions are left out, so the result is 16 times too large at 4 bits and 32 times at 2
		// bits.
		tmp1 = P[k] * uscale + u * (Q[k] - P[k]);
		tmp2 = R[k] * uscale + u * (S[k] - R[k]);
		tmp1 = tmp1 * 4 + v * (tmp2 - tmp1);
		r_result[k] = tmp1;
	}
	// Brings colour to 8 times its 5-bit value and alpha to 16 times its 4-bit value, so the
	// maxima are 248 and 240.
	if (p_2bit) {
		for (k = 0; k < 3; k++) {
			r_result[k] >>= 2;
		}
		r_result[3] >>= 1;
	} else {
		for (k = 0; k < 3; k++) {
			r_result[k] >>= 1;
		}
	}
	for (k = 0; k < 4; k++) {
		ERR_FAIL_COND(r_result[k] >= 256);
	}
	// Repeats the top bits in the empty low ones, so full intensity reaches 255: 248 + 7 and, for
	// alpha, 240 + 15.
	for (k = 0; k < 3; k++) {
		r_result[k] += r_result[k] >> 5;
	}
	r_result[3] += r_result[3] >> 4;
	for (k = 0; k < 4; k++) {
		ERR_FAIL_COND(r_result[k] >= 256);
	}
}

namespace {

// The colour word holds A in its low half and B in its high half; bit 0 is the modulation mode,
// and bits 15 and 31 mark A and B as opaque.
struct PVRTCBlock {
	uint32_t modulation;
	uint32_t color;
};

// Eighths of B in the mix. In the punch table values 1 and 2 both mean half, and 2 also clears the
// pixel's alpha.
static const int standard_weights[4] = { 0, 3, 5, 8 };
static const int punch_weights[4] = { 0, 4, 4, 8 };

PVRTCBlock _read_block(const uint8_t *p_blocks, unsigned p_index) {
	const uint8_t *b = p_blocks + size_t(p_index) * 8;
	PVRTCBlock block;
	// Assembled byte by byte, so neither the host's byte order nor the buffer's alignment matters.
	block.modulation = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
	block.color = uint32_t(b[4]) | (uint32_t(b[5]) << 8) | (uint32_t(b[6]) << 16) | (uint32_t(b[7]) << 24);
	return block;
}

void _unpack_5554(const PVRTCBlock &p_block, int r_ab[2][4]) {
	const uint32_t raw = p_block.color;
	// The mask drops the mode bit, which takes the place of A's lowest blue bit.
	const uint32_t a = raw & 0xFFFE;
	const uint32_t b = raw >> 16;
	int *A = r_ab[0];
	int *B = r_ab[1];
	if (raw & 0x8000) {
		A[0] = (a >> 10) & 31;
		A[1] = (a >> 5) & 31;
		// Four-bit blue is widened to five by copying its top bit down, so 30 becomes 31. The
		// narrower fields below are widened alike.
		A[2] = a & 30;
		A[2] |= A[2] >> 4;
		A[3] = 0xF;
	} else {
		A[0] = (a >> 7) & 30;
		A[0] |= A[0] >> 4;
		A[1] = (a >> 3) & 30;
		A[1] |= A[1] >> 4;
		A[2] = (a << 1) & 30;
		A[2] |= A[2] >> 3;
		// Three alpha bits give even values up to 14; only an opaque colour has 15.
		A[3] = (a >> 11) & 14;
	}
	if (raw & 0x80000000) {
		B[0] = (b >> 10) & 31;
		B[1] = (b >> 5) & 31;
		B[2] = b & 31;
		B[3] = 0xF;
	} else {
		B[0] = (b >> 7) & 30;
		B[0] |= B[0] >> 4;
		B[1] = (b >> 3) & 30;
		B[1] |= B[1] >> 4;
		B[2] = (b << 1) & 30;
		B[2] |= B[2] >> 4;
		B[3] = (b >> 11) & 14;
	}
}

// Fills the block's cells of the window: stored values and mode flags.
void _unpack_modulations(const PVRTCBlock &p_block, bool p_2bit, int p_mod[8][16], int p_modes[8][16], int p_x, int p_y) {
	// Values are taken from the lowest bits upwards, row by row.
	uint32_t bits = p_block.modulation;
	const int mode = p_block.color & 1;
	if (p_2bit) {
		if (mode) {
			// Interpolated: values for the pixels whose column + row is even.
			for (int y = 0; y < 4; y++) {
				for (int x = 0; x < 8; x++) {
					p_modes[y + p_y][x + p_x] = mode;
					// Half of the 32 pixels at 2 bits each use up the word. The skipped cells keep
					// old contents, which _modulation does not read in this mode.
					if (((x ^ y) & 1) == 0) {
						p_mod[y + p_y][x + p_x] = bits & 3;
						bits >>= 2;
					}
				}
			}
		} else {
			for (int y = 0; y < 4; y++) {
				for (int x = 0; x < 8; x++) {
					p_modes[y + p_y][x + p_x] = mode;
					// One bit per pixel selects weight 0 or 8, the ends of standard_weights.
					p_mod[y + p_y][x + p_x] = (bits & 1) ? 3 : 0;
					bits >>= 1;
				}
			}
		}
	} else {
		for (int y = 0; y < 4; y++) {
			for (int x = 0; x < 4; x++) {
				p_modes[y + p_y][x + p_x] = mode;
				p_mod[y + p_y][x + p_x] = bits & 3;
				bits >>= 2;
			}
		}
	}
}

int _modulation(const int p_mod[8][16], const int p_modes[8][16], int x, int y, bool p_2bit, bool &r_punch) {
	r_punch = false;
	if (!p_2bit) {
		const int v = p_mod[y][x];
		if (p_modes[y][x] == 0) {
			return standard_weights[v];
		}
		r_punch = v == 2;
		return punch_weights[v];
	}
	if (p_modes[y][x] == 0 || ((x + y) & 1) == 0) {
		return standard_weights[p_mod[y][x]];
	}
	// A pixel without a stored value takes the rounded mean of its four neighbours, whose column +
	// row is even and which are therefore stored in either mode. Weights 0, 3, 5 and 8 give 18 / 4
	// = 4.
	return (standard_weights[p_mod[y - 1][x]] + standard_weights[p_mod[y + 1][x]] + standard_weights[p_mod[y][x - 1]] + standard_weights[p_mod[y][x + 1]] + 2) / 4;
}

// Sides round down to whole blocks but never below 2, as the decoder blends across a 2x2
// neighbourhood.
void _grid(bool p_2bit, int p_width, int p_height, int &r_xblocks, int &r_yblocks) {
	const int block_w = p_2bit ? 8 : 4;
	r_xblocks = MAX(2, p_width / block_w);
	r_yblocks = p_height < 8 ? 2 : p_height / 4;
}

} // namespace

int pvrtc_grid_bytes(bool p_2bit, int p_width, int p_height) {
	int xb, yb;
	_grid(p_2bit, p_width, p_height, xb, yb);
	// A 4 x 4 level at 4 bits counts as four blocks, 32 bytes, although its pixels fill only one.
	return xb * yb * 8;
}

bool pvrtc_grid_is_po2(bool p_2bit, int p_width, int p_height) {
	int xb, yb;
	_grid(p_2bit, p_width, p_height, xb, yb);
	return xb > 0 && yb > 0 && is_po2(unsigned(xb)) && is_po2(unsigned(yb));
}

void decompress_pvrtc(const uint8_t *p_blocks, bool p_2bit, int p_width, int p_height, uint8_t *p_out) {
	const int block_w = p_2bit ? 8 : 4;
	const int block_h = 4;
	int xblocks, yblocks;
	_grid(p_2bit, p_width, p_height, xblocks, yblocks);

	int colors[2][2][2][4]; // [row][column][A/B][channel]
	// Room for 2 x 2 blocks at the larger 8 x 4 size; 4-bit blocks use the left eight columns.
	int mod[8][16];
	int modes[8][16];
	memset(mod, 0, sizeof(mod));
	memset(modes, 0, sizeof(modes));
	unsigned prev[4] = { ~0u, ~0u, ~0u, ~0u };
	bool have_prev = false;

	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			// The neighbourhood is clamped at the edges, never wrapped: the
			// pixels of the left (top) half of the first block column (row)
			// share the neighbourhood of the right (lower) half, and those of
			// the right (lower) half of the last take their colours from it
			// alone. Wrapped, the opposite edge's colours would bleed in.
			// The grid rounds the sides down, so past a side that is not a
			// whole number of blocks the column (row) is held in the grid as
			// well: off the grid every lookup of that pixel would report and
			// answer block 0.
			const int bx = MIN(CLAMP(x - block_w / 2, 0, p_width - 1) / block_w, xblocks - 1);
			const int by = MIN(CLAMP(y - block_h / 2, 0, p_height - 1) / block_h, yblocks - 1);
			// At 4 bits and 16 pixels across, columns 2 to 5 blend blocks 0 and 1, while columns
			// 14 and 15 get block 3 for both.
			const int bx1 = MIN(bx + 1, xblocks - 1);
			const int by1 = MIN(by + 1, yblocks - 1);
			const unsigned idx[4] = {
				twiddle_uv(yblocks, xblocks, by, bx),
				twiddle_uv(yblocks, xblocks, by, bx1),
				twiddle_uv(yblocks, xblocks, by1, bx),
				twiddle_uv(yblocks, xblocks, by1, bx1),
			};
			// Neighbouring pixels often share all four blocks, so colours and window are unpacked
			// again only when an index changes.
			if (!have_prev || memcmp(idx, prev, sizeof(idx)) != 0) {
				for (int i = 0; i < 2; i++) {
					for (int j = 0; j < 2; j++) {
						const PVRTCBlock block = _read_block(p_blocks, idx[i * 2 + j]);
						_unpack_5554(block, colors[i][j]);
						_unpack_modulations(block, p_2bit, mod, modes, j * block_w, i * block_h);
					}
				}
				memcpy(prev, idx, sizeof(idx));
				have_prev = true;
			}

			int sig_a[4], sig_b[4];
			interpolate_colors(colors[0][0][0], colors[0][1][0], colors[1][0][0], colors[1][1][0], p_2bit, x, y, sig_a);
			interpolate_colors(colors[0][0][1], colors[0][1][1], colors[1][0][1], colors[1][1][1], p_2bit, x, y, sig_b);

			// Picks the middle of the window, rows 2 to 5 and columns 2 to 5 (4 to 11 at 2 bits),
			// so the neighbours _modulation reads stay inside it.
			const int wr = (y & 3) | ((~y & 2) << 1);
			const int wc = p_2bit ? ((x & 7) | ((~x & 4) << 1)) : ((x & 3) | ((~x & 2) << 1));
			bool punch = false;
			const int m = _modulation(mod, modes, wc, wr, p_2bit, punch);
			uint8_t *out = p_out + (size_t(y) * p_width + x) * 4;
			for (int k = 0; k < 4; k++) {
				// Moves from A to B by m eighths: 100 and 200 with m = 3 give 1100 >> 3 = 137.
				const int v = (sig_a[k] * 8 + (sig_b[k] - sig_a[k]) * m) >> 3;
				out[k] = uint8_t(CLAMP(v, 0, 255));
			}
			if (punch) {
				out[3] = 0;
			}
		}
	}
}

/* Encoding */

namespace {

// The colour fields of A (opaque 5-5-4, translucent 3:4-4-3) and B (opaque
// 5-5-5, translucent 3:4-4-4), from 8-bit channels.
uint32_t _pack_a(const uint8_t *c, bool opaque) {
	// Bit 0 stays clear, which selects the standard weights. White packs to 0xFFFE.
	if (opaque) {
		return 0x8000 | (uint32_t(c[0] >> 3) << 10) | (uint32_t(c[1] >> 3) << 5) | (uint32_t(c[2] >> 4) << 1);
	}
	return (uint32_t(c[3] >> 5) << 12) | (uint32_t(c[0] >> 4) << 8) | (uint32_t(c[1] >> 4) << 4) | (uint32_t(c[2] >> 5) << 1);
}

uint32_t _pack_b(const uint8_t *c, bool opaque) {
	// B has no mode bit, so its blue keeps one bit more than A's. The caller shifts the result
	// into the high half.
	if (opaque) {
		return 0x8000 | (uint32_t(c[0] >> 3) << 10) | (uint32_t(c[1] >> 3) << 5) | uint32_t(c[2] >> 3);
	}
	return (uint32_t(c[3] >> 5) << 12) | (uint32_t(c[0] >> 4) << 8) | (uint32_t(c[1] >> 4) << 4) | uint32_t(c[2] >> 4);
}

} // namespace

void encode_pvrtc4(const uint8_t *p_rgba, int p_size, uint8_t *p_out) {
	if (p_size < 4) {
		return;
	}
	const int blocks = p_size / 4;
	for (int by = 0; by < blocks; by++) {
		for (int bx = 0; bx < blocks; bx++) {
			uint8_t lo[4] = { 255, 255, 255, 255 };
			uint8_t hi[4] = { 0, 0, 0, 0 };
			bool opaque = true;
			for (int i = 0; i < 16; i++) {
				const uint8_t *px = p_rgba + (size_t(by * 4 + (i >> 2)) * p_size + bx * 4 + (i & 3)) * 4;
				for (int k = 0; k < 4; k++) {
					lo[k] = MIN(lo[k], px[k]);
					hi[k] = MAX(hi[k], px[k]);
				}
				// One pixel below 255 makes the whole block translucent, at the cost of colour
				// bits.
				opaque = opaque && px[3] == 255;
			}
			const uint32_t color = _pack_a(lo, opaque) | (_pack_b(hi, opaque) << 16);
			// The weights against the block's own unpacked colours.
			PVRTCBlock probe = { 0, color };
			int ab[2][4];
			_unpack_5554(probe, ab);
			float a8[4], b8[4];
			for (int k = 0; k < 4; k++) {
				const int bits = k == 3 ? 4 : 5;
				// Scales the fields to the 8-bit range without filling the low bits. An opaque
				// block has alpha 240 in both colours, so alpha does not affect its weights.
				a8[k] = float(ab[0][k] << (8 - bits));
				b8[k] = float(ab[1][k] << (8 - bits));
			}
			uint32_t modulation = 0;
			for (int i = 0; i < 16; i++) {
				const uint8_t *px = p_rgba + (size_t(by * 4 + (i >> 2)) * p_size + bx * 4 + (i & 3)) * 4;
				float dot = 0, len = 0;
				for (int k = 0; k < 4; k++) {
					const float d = b8[k] - a8[k];
					dot += (float(px[k]) - a8[k]) * d;
					len += d * d;
				}
				// Projects the pixel onto the line from A to B, in eighths. Equal colours have no
				// line, and t = 0 then selects A.
				const float t = len > 0 ? dot / len * 8.0f : 0.0f;
				int best = 0;
				float best_err = 1e9f;
				for (int v = 0; v < 4; v++) {
					const float e = Math::abs(t - float(standard_weights[v]));
					// The strict comparison keeps the lower value on a tie: t = 4 is as near to 3
					// as to 5 and takes 3.
					if (e < best_err) {
						best_err = e;
						best = v;
					}
				}
				modulation |= uint32_t(best) << (2 * i);
			}
			// The twiddled index needs a power-of-two block count; otherwise twiddle_uv reports
			// and returns 0 for each block.
			uint8_t *out = p_out + size_t(twiddle_uv(blocks, blocks, by, bx)) * 8;
			for (int k = 0; k < 4; k++) {
				out[k] = uint8_t(modulation >> (8 * k));
				out[4 + k] = uint8_t(color >> (8 * k));
			}
		}
	}
}
