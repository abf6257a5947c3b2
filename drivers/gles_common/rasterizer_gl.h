#ifndef QV_RASTERIZER_GL_H
#define QV_RASTERIZER_GL_H

// RasterizerGL: what both GL drivers do alike around their frames: the
// shader time (advanced by each frame step at the time scale, wrapped at
// the rollover setting), the place of the boot image, the end of a frame
// (window alpha kept opaque, then the swap) and the GL error and debug
// message reports. Each driver derives from it and owns its storage, 2D
// and 3D renderers.
//
// Every call on the thread that owns the GL context.

#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "core/classes/image.h"
#include "core/math/color.h"
#include "core/math/rect2.h"
#include "core/string/string_name.h"
#include "drivers/gl_loader/gl_loader.h"
#include "servers/visual/rasterizer.h"

class RasterizerGL : public Rasterizer {
protected:
	// Read at every frame (a project may change it while running), by a
	// name made once: a literal would build a String and intern it anew.
	const StringName time_rollover_setting = "rendering/limits/time/time_rollover_secs";

	// Adds the frame step (scaled) to shader_time, wraps it at the rollover
	// setting and writes the four times shaders see: the time itself and
	// it modulo an hour, a quarter of an hour and a minute. Returns the
	// step the frame counts with (a step of 0 counts as a millisecond).
	double _advance_shader_time(double p_frame_step, float *r_times);
	// The window's alpha made opaque where the window is not see-through,
	// then the buffers swapped (or the GL finished when not swapping).
	static void _present(bool p_swap_buffers);
	// Binds p_window_fbo over the whole window (the image's size without an
	// OS) and clears it for the boot image, blending and depth writes off;
	// returns the window's size.
	static Size2 _clear_for_boot_image(const Size2 &p_image_size, const Color &p_color, GLuint p_window_fbo);
	// The window's size; none without an OS.
	static Size2 _window_size();
	// Installs the synchronous debug-output callback that reports every GL
	// message but performance and other notes as "GL ERROR: Source: ...".
	static void _install_debug_output();

public:
	double shader_time = 0; // seconds, wrapped at the rollover setting
	float shader_time_scale = 1;

	void set_shader_time_scale(float p_scale) override { shader_time_scale = p_scale; }

	// Reads glGetError once: true for an error, its name printed as a
	// plain line when asked; false for none.
	static bool check_for_gl_error(bool p_print_error);
	// The name of a glGetError value (GL_INVALID_ENUM, ...); null for
	// GL_NO_ERROR and values of no error.
	static const char *gl_error_name(GLenum p_error);
	// Where the boot image goes on a window: at its own size centred (half
	// offsets floored), or scaled to the window's height when the window is
	// wider than tall, else to its width.
	static Rect2 boot_image_rect(const Size2 &p_window, const Size2 &p_image, bool p_scale);
};

// The frame steps each GL driver writes itself, as its GL differs: declared
// once here, in the public part of each driver's class.
#define QV_GL_DRIVER_FRAME_STEPS \
	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter = true) override; \
	void initialize() override; \
	void begin_frame(double p_frame_step) override; \
	void set_current_render_target(RID p_render_target) override; \
	void clear_render_target(const Color &p_color) override; \
	void blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int p_screen = 0) override; \
	void output_lens_distorted_to_screen(RID p_render_target, const Rect2 &p_screen_rect, float p_k1, float p_k2, const Vector2 &p_eye_center, float p_oversample) override; \
	void end_frame(bool p_swap_buffers) override;

// The driver (T_DRIVER, which derives from this) with its three parts as
// their own types: made here, each seeing the storage (the driver wires
// what else it needs); and the target steps that only need the storage's
// frame record.
template <class T_DRIVER, class T_STORAGE, class T_CANVAS, class T_SCENE>
class RasterizerGLDriver : public RasterizerGL {
	static Rasterizer *_create_current() { return memnew(T_DRIVER); }

public:
	T_STORAGE *storage = nullptr;
	T_CANVAS *canvas = nullptr;
	T_SCENE *scene = nullptr;

	// Makes this driver the one the rendering server creates.
	static void make_current() { _create_func = _create_current; }

	RasterizerGLDriver() {
		storage = memnew(T_STORAGE);
		canvas = memnew(T_CANVAS);
		scene = memnew(T_SCENE);
		canvas->storage = storage;
		scene->storage = storage;
	}

	void gl_check_for_error(bool p_print_error = true) override { check_for_gl_error(p_print_error); }

	RasterizerStorage *get_storage() override { return storage; }
	RasterizerCanvas *get_canvas() override { return canvas; }
	RasterizerScene *get_scene() override { return scene; }

	// Back to the current target after a 3D view bound its own buffers.
	// A 3D view of a target with an external texture drew into that
	// texture's framebuffer: what is drawn over it goes there too. Bound to
	// the target's own framebuffer instead, the 2D drawn over the view went
	// where nothing shows it: the external texture (and the window's copy of
	// it) showed the view without its 2D.
	// NULL, not nullptr: the report quotes the condition as the compiler
	// expands it ("current_rt == __null").
	void restore_render_target(bool p_3d_was_drawn) override {
		ERR_FAIL_COND(storage->frame.current_rt == NULL);
		const typename T_STORAGE::RenderTarget *rt = storage->frame.current_rt;
		storage->frame.draw_fbo = p_3d_was_drawn && rt->external.fbo ? rt->external.fbo : rt->fbo;
		GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, storage->frame.draw_fbo);
		GLLoader::gl.Viewport(0, 0, rt->width, rt->height);
	}

protected:
	// The start of the boot frame: the window's framebuffer p_window_fbo
	// cleared to the boot colour (to transparent on a see-through window),
	// the canvas begun and the image made a texture; r_rect is where it
	// goes. The caller binds the texture, then _end_boot_image.
	RID _begin_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter, GLuint p_window_fbo, Rect2 &r_rect) {
		const Size2 image_size(p_image->get_width(), p_image->get_height());
		const Size2 window = _clear_for_boot_image(image_size, p_color, p_window_fbo);
		canvas->canvas_begin();
		const RID texture = storage->texture_create();
		storage->texture_allocate(texture, p_image->get_width(), p_image->get_height(), 0, p_image->get_format(), RedoruRezize::TEXTURE_TYPE_2D, p_use_filter ? RedoruRezize::TEXTURE_FLAG_FILTER : 0);
		storage->texture_set_data(texture, p_image, 0);
		r_rect = boot_image_rect(window, image_size, p_scale);
		return texture;
	}
	// The bound boot texture drawn over r_rect in the canvas's blending (a
	// see-through splash shows the boot colour through it), the texture
	// freed and the frame shown.
	void _end_boot_image(RID p_texture, const Rect2 &p_rect) {
		canvas->draw_generic_textured_rect(p_rect, Rect2(0, 0, 1, 1));
		GLLoader::gl.BindTexture(GL_TEXTURE_2D, 0);
		canvas->canvas_end();
		storage->free(p_texture);
		end_frame(true);
	}

	// The window's framebuffer bound with the whole window as the viewport.
	static void _bind_window() {
		const Size2 window = _window_size();
		GLLoader::gl.Viewport(0, 0, GLsizei(window.width), GLsizei(window.height));
		GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, T_STORAGE::system_fbo);
	}
};

#endif // QV_RASTERIZER_GL_H
