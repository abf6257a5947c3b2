#ifndef QV_TEXTURE_FILE_H
#define QV_TEXTURE_FILE_H

// The reading steps the texture file readers share (stream textures and
// layered textures): what a file still holds, one length-prefixed packed
// image bounded by it, and the levels of a mipmap chain joined into one
// buffer.

#include "core/classes/image.h"

class FileAccess;

typedef Ref<Image> (*TextureUnpacker)(const PoolVector<uint8_t> &p_bytes);

// Bytes the file holds past its position.
uint64_t texture_file_left(FileAccess *p_file);

// Reads a u32 length and that many bytes, and unpacks them with p_unpack.
// A length past the end of the file gives no image, without allocating;
// bytes that do not unpack give a null or empty image, for the caller to
// refuse.
Ref<Image> texture_file_read_packed(FileAccess *p_file, TextureUnpacker p_unpack);

// The levels' data one after another from offset 0 in a buffer of p_size
// bytes, zero past them; p_size is at least their total. Empty when the
// buffer is refused.
PoolVector<uint8_t> texture_levels_join(const Vector<Ref<Image>> &p_levels, int p_size);

#endif // QV_TEXTURE_FILE_H
