#ifndef QV_FASTLZ_H
#define QV_FASTLZ_H

// FastLZ: the byte-oriented LZ77 block format of the FastLZ compression mode.
// A block is a run of instructions; the first is always a literal run, and
// the top three bits of the first byte hold the level minus one.
//   literal run:  000LLLLL, then L + 1 bytes (1 to 32);
//   match:        LLLDDDDD [length bytes] DDDDDDDD, copying from DDDDD...
//                 plus 1 bytes back; LLL 1 to 6 means LLL + 2 bytes, 7 means
//                 more length bytes follow (level 1: one byte, so up to 264;
//                 level 2: bytes of 255 continue the count).
// Level 1 reaches 8192 bytes back. Level 2 reaches 8191 bytes back directly;
// the distance field 8191 (high bits 31, low byte 255) escapes to a 16-bit
// distance that follows, counted from 8192, so up to 73727 bytes back.
//
// The encoder here is our own greedy matcher over a hash of three bytes:
// its output decodes with any reader of this format, but is not meant to be
// byte-identical to another encoder's. Stateless; any thread.

#include "core/base/typedefs.h"

namespace FastLZ {

// Compresses p_length bytes into r_output, which must hold at least
// p_length + p_length / 32 + 1 bytes (literal runs of 32 cost one byte more). Level 1 below 65536 bytes, level 2 from
// there on. Returns the compressed size.
int compress(const void *p_input, int p_length, void *r_output);
// The same with an explicit level (1 or 2).
int compress_level(int p_level, const void *p_input, int p_length, void *r_output);
// Decodes a block into at most p_max_out bytes. Returns the bytes produced,
// or -1 for a damaged block or one that does not fit.
int decompress(const void *p_input, int p_length, void *r_output, int p_max_out);

} // namespace FastLZ

#endif // QV_FASTLZ_H
