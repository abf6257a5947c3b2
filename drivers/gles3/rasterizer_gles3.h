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

	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter = true) override;
	void initialize() override;
	void begin_frame(double p_frame_step) override;
	void set_current_render_target(RID p_render_target) override;
	void clear_render_target(const Color &p_color) override;
	void blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int p_screen = 0) override;
	void output_lens_distorted_to_screen(RID p_render_target, const Rect2 &p_screen_rect, float p_k1, float p_k2, const Vector2 &p_eye_center, float p_oversample) override;
	void end_frame(bool p_swap_buffers) override;
	void finalize() override;
	bool is_low_end() const override { return false; }
	void gl_check_for_error(bool p_print_error = true) override { check_for_gl_error(p_print_error); }
	// Reads glGetError once: true for an error (its name printed as an error
	// when asked), false for none.
	static bool check_for_gl_error(bool p_print_error) { return RasterizerGL::check_for_gl_error(p_print_error, true); }
	// Installs the synchronous debug-output callback that reports every GL
	// message but performance and other notes as "GL ERROR: Source: ...".
	static void enable_debug_output();

	RasterizerGLES3();
	~RasterizerGLES3() override;
};

#endif // QV_RASTERIZER_GLES3_H
