/*
 * Expands codebook-compressed bytes in one pass: each code selects a piece, from the codebook or
 * from the input itself, which must pass the bounds checks before it is copied.
 */
#include "core/config/smaz.h"

#include <cstring>

int smaz_decompress(const uint8_t *p_in, int p_in_len, uint8_t *p_out, int p_out_room) {
	int in = 0;
	int out = 0;
	while (in < p_in_len) {
		const uint8_t code = p_in[in];
		const uint8_t *piece;
		int length;
		int consumed;
		if (code == 254) {
			piece = p_in + in + 1;
			length = 1;
			consumed = 2;
		} else if (code == 255) {
			if (in + 1 >= p_in_len) {
				break;
			}
			piece = p_in + in + 2;
			// The count byte holds the length minus one: 4 means five bytes, seven consumed.
			length = p_in[in + 1] + 1;
			consumed = length + 2;
		} else {
			piece = (const uint8_t *)smaz_codebook[code].text;
			length = smaz_codebook[code].length;
			consumed = 1;
		}
		// A verbatim piece must lie inside the input, and every piece must fit.
		if ((code >= 254 && consumed > p_in_len - in) || length > p_out_room - out) {
			break;
		}
		memcpy(p_out + out, piece, length);
		out += length;
		in += consumed;
	}
	return out;
}
