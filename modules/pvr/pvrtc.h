#ifndef QV_PVRTC_H
#define QV_PVRTC_H

// PVRTC block coding. The decoder turns a level of 8-byte blocks (4x4
// pixels at 4 bits per pixel, 8x4 at 2 bits) in twiddled order into RGBA8,
// blending each pixel from the colours of the four blocks around it (the
// neighbourhood is clamped at the image's edges). The encoder is a small
// 4-bit one of our own: per block, colours A and B from the block's channel
// minima and maxima, and per pixel the nearest of the four standard
// weights; it serves square power-of-two levels.

#include <cstdint>

// The index of block (p_x, p_y) in the twiddled order of a p_width x
// p_height grid (powers of two); 0 after a report for bad arguments.
unsigned twiddle_uv(unsigned p_height, unsigned p_width, unsigned p_y, unsigned p_x);
// Pixel (x, y)'s colour blended from the four blocks' colours (5-bit RGB,
// 4-bit alpha) to 8 bits per channel.
void interpolate_colors(const int *P, const int *Q, const int *R, const int *S, bool p_2bit, int x, int y, int *r_result);
// Decodes one level; p_blocks must hold the whole block grid (at least 2x2
// blocks) and p_out p_width x p_height x 4 bytes.
void decompress_pvrtc(const uint8_t *p_blocks, bool p_2bit, int p_width, int p_height, uint8_t *p_out);
// The bytes the decoder reads for a level of that size.
int pvrtc_grid_bytes(bool p_2bit, int p_width, int p_height);
// Whether both sides of that level's block grid are powers of two, as the
// twiddled order needs (a 6 x 6 level at 4 bits is a 2 x 2 grid).
bool pvrtc_grid_is_po2(bool p_2bit, int p_width, int p_height);
// Encodes a square power-of-two RGBA8 level of side p_size into
// (p_size / 4)^2 blocks; nothing below a side of 4.
void encode_pvrtc4(const uint8_t *p_rgba, int p_size, uint8_t *p_out);

#endif // QV_PVRTC_H
