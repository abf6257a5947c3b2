#ifndef QV_RASTERIZER_GLES2_H
#define QV_RASTERIZER_GLES2_H

// RasterizerGLES2: the OpenGL 2.1 renderer.
//
// STAND-IN until the GLES2 renderer is built: the viability check is real
// (entry points load, version at least 2.1 with framebuffer objects); a frame clears the window to
// one colour and presents it through OS::swap_buffers. Used on the thread
// that owns the GL context.

#include "core/base/error_list.h"
#include "drivers/gles2/rasterizer_clear_frame.h"

class RasterizerGLES2 : public RasterizerClearFrame {
	static Rasterizer *_create_current();

public:
	// OK when the GL library loads and the context is OpenGL 2.1 or later with framebuffer objects.
	static Error is_viable();
	// Makes this driver the one the rendering server creates.
	static void make_current();
};

#endif // QV_RASTERIZER_GLES2_H
