#ifndef QV_IMAGE_COMPRESS_SQUISH_H
#define QV_IMAGE_COMPRESS_SQUISH_H

// Image's S3TC/RGTC hooks: compression to DXT1, DXT5, RGTC_R or RGTC_RG
// through libsquish, the target chosen from the detected channels and the
// stated meaning of the pixels; decompression of DXT1/3/5 through libsquish
// and of RGTC with our own channel-block decoder (the unsigned BC4 rule:
// red, then green; blue 0, alpha 255). Both walk the whole mipmap chain.

#include "core/classes/image.h"

void image_compress_squish(Image *p_image, float p_lossy_quality, Image::CompressSource p_source);
void image_decompress_squish(Image *p_image);

// Decodes one 8-byte channel block into the 16 values of its pixels, row order.
void rgtc_decode_channel_block(const uint8_t *p_block, uint8_t r_values[16]);

#endif // QV_IMAGE_COMPRESS_SQUISH_H
