#include "drivers/gles2/rasterizer_gles2.h"

#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "drivers/gl_loader/gl_loader.h"

Error RasterizerGLES2::is_viable() {
	if (!GLLoader::load()) {
		ERR_PRINT("Error initializing GLAD");
		return ERR_UNAVAILABLE;
	}
	if (GLLoader::get_version() < 21) {
		return ERR_UNAVAILABLE;
	}
	// The EXT framebuffer functions would stand in for the core ones; the
	// stand-in frame uses none of them.
	if (!GLLoader::has_extension("GL_ARB_framebuffer_object") && !GLLoader::has_extension("GL_EXT_framebuffer_object")) {
		return ERR_UNAVAILABLE;
	}
	return OK;
}

Rasterizer *RasterizerGLES2::_create_current() {
	RasterizerGLES2 *rasterizer = memnew(RasterizerGLES2);
	rasterizer->low_end = true;
	return rasterizer;
}

void RasterizerGLES2::make_current() {
	_create_func = _create_current;
}
