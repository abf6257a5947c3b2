#ifndef QV_RASTERIZER_GLES3_H
#define QV_RASTERIZER_GLES3_H

// RasterizerGLES3: the OpenGL 3.3 renderer.
//
// STAND-IN until the GLES3 renderer is built: the viability check is real
// (entry points load, version at least 3.3); a frame clears the window to
// one colour and presents it through OS::swap_buffers. Used on the thread
// that owns the GL context.

#include "core/base/error_list.h"
#include "drivers/gl_loader/rasterizer_clear_frame.h"

class RasterizerGLES3 : public RasterizerClearFrame {
	static Rasterizer *_create_current();

public:
	// OK when the GL library loads and the context is OpenGL 3.3 or later.
	static Error is_viable();
	// Declares the driver's settings.
	static void register_config();
	// Makes this driver the one the rendering server creates.
	static void make_current();
};

#endif // QV_RASTERIZER_GLES3_H
