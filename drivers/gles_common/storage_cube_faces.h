#ifndef QV_STORAGE_CUBE_FACES_H
#define QV_STORAGE_CUBE_FACES_H

// The GL face targets of a cube map by layer, in the engine's layer order
// (-X, +X, -Y, +Y, -Z, +Z), as both GL drivers upload, copy and attach them.

#include "drivers/gl_loader/gl_loader.h"

inline constexpr GLenum QV_GL_CUBE_FACES[6] = {
	GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
	GL_TEXTURE_CUBE_MAP_POSITIVE_X,
	GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
	GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
	GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
	GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
};

#endif // QV_STORAGE_CUBE_FACES_H
