#ifndef QV_RASTERIZER_GLES2_H
#define QV_RASTERIZER_GLES2_H

// RasterizerGLES2: the OpenGL 2.1 driver, for contexts without 3.3 (or when
// the project asks for it). Owns the storage, the 2D renderer and the 3D
// renderer and wires them together. A frame: begin_frame advances the shader
// time and updates dirty resources; per viewport its target is selected,
// cleared on request (the clear waits for the first draw into it, or for
// the target to be left) and drawn; targets are drawn on the window as
// textured quads through the canvas program; end_frame swaps.
//
// Created by the platform after is_viable() succeeded on the window's
// context; every call on the thread that owns that context.

#include "core/base/error_list.h"
#include "drivers/gles2/rasterizer_canvas_gles2.h"
#include "drivers/gles2/rasterizer_scene_gles2.h"
#include "drivers/gles2/rasterizer_storage_gles2.h"
#include "drivers/gles_common/rasterizer_gl.h"

class RasterizerGLES2 : public RasterizerGLDriver<RasterizerGLES2, RasterizerStorageGLES2, RasterizerCanvasGLES2, RasterizerSceneGLES2> {
public:
	// OK when the GL library loads and the context is OpenGL 2.1 or later
	// with framebuffer objects (the EXT ones stand in for the core names).
	static Error is_viable();

	QV_GL_DRIVER_FRAME_STEPS
	void finalize() override {}
	bool is_low_end() const override { return true; }

	RasterizerGLES2();
	~RasterizerGLES2() override;
};

#endif // QV_RASTERIZER_GLES2_H
