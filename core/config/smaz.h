#ifndef QV_SMAZ_H
#define QV_SMAZ_H

// Expansion of short texts compressed against a fixed codebook of 254
// common fragments. A compressed text is a sequence of codes:
//   0..253  the codebook entry of that index;
//   254 b   the single byte b;
//   255 n   the n + 1 bytes that follow, verbatim.
// Expansion writes at most the room it is given and reads no byte past the
// input: a piece that does not fit, or that the input cuts short, ends it.
// Stateless; safe from any thread.

#include "core/base/typedefs.h"

enum {
	SMAZ_CODEBOOK_SIZE = 254,
};

struct SmazEntry {
	const char *text; // the fragment's bytes (not terminated by the length)
	int length; // 1 to 8
};

// The codebook in index order (core/config/smaz_codebook.gen.cpp).
extern const SmazEntry smaz_codebook[SMAZ_CODEBOOK_SIZE];

// Expands p_in_len bytes into at most p_out_room bytes; the bytes written.
int smaz_decompress(const uint8_t *p_in, int p_in_len, uint8_t *p_out, int p_out_room);

#endif // QV_SMAZ_H
