#ifndef QV_RASTERIZER_GLES3_H
#define QV_RASTERIZER_GLES3_H

// RasterizerGLES3: the OpenGL 3.3 core-profile driver. Owns the storage
// (textures, render targets, frame state), the 2D renderer and the 3D
// renderer (which makes its fixed-size buffers at the first view it
// draws). A frame: begin_frame advances the shader
// time, per viewport its target is selected, cleared on request and drawn
// by the canvas passes, then blitted to the window; end_frame swaps. A
// target nothing was drawn into keeps its clear owed and puts the clear
// colour on the window directly.
//
// Created by the platform after is_viable() succeeded on the window's
// context; every call on the thread that owns that context.

#include "core/base/error_list.h"
#include "drivers/gles3/rasterizer_canvas_gles3.h"
#include "drivers/gles3/rasterizer_scene_gles3.h"
#include "drivers/gles3/rasterizer_storage_gles3.h"
#include "drivers/gles_common/rasterizer_gl.h"

class RasterizerGLES3 : public RasterizerGLDriver<RasterizerGLES3, RasterizerStorageGLES3, RasterizerCanvasGLES3, RasterizerSceneGLES3> {
	static void _clear_window_rect(const Rect2 &p_screen_rect, float p_height, const Color &p_color);
	// Leaves the current target: a clear it still has pending becomes owed.
	void _settle_current_target();

public:
	// OK when the GL library loads and the context is OpenGL 3.3 or later.
	static Error is_viable();
	// Declares the driver's settings.
	static void register_config();

	QV_GL_DRIVER_FRAME_STEPS
	void finalize() override;
	bool is_low_end() const override { return false; }
	// Installs the synchronous debug-output callback that reports every GL
	// message but performance and other notes as "GL ERROR: Source: ...".
	static void enable_debug_output();

	RasterizerGLES3();
	~RasterizerGLES3() override;
};

#endif // QV_RASTERIZER_GLES3_H
