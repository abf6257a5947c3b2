#ifndef QV_PNG_DRIVER_COMMON_H
#define QV_PNG_DRIVER_COMMON_H

// PNG both ways through libpng's simplified API (png_image): 8 bits per
// channel on the engine side, gray/GA/RGB/RGBA as L8/LA8/RGB8/RGBA8.
// Decoding refuses sides over Image::MAX_WIDTH/MAX_HEIGHT, and a chunk
// declaring more bytes than follow it, before it allocates; every call
// owns its png_image, so any thread may decode.

#include "core/classes/image.h"

namespace PNGDriverCommon {

// Decodes the whole PNG stream in p_source into p_image (replaced only on
// success). Without p_force_linear, 16-bit data without colour-space
// information is taken as sRGB when reduced to 8 bits.
Error png_to_image(const uint8_t *p_source, size_t p_size, bool p_force_linear, Ref<Image> p_image);

// Appends the PNG encoding of p_image (never changed) to p_buffer.
Error image_to_png(const Ref<Image> &p_image, PoolVector<uint8_t> &p_buffer);

} // namespace PNGDriverCommon

#endif // QV_PNG_DRIVER_COMMON_H
