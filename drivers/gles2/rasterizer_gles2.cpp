/*
 * Checks that the context can carry the driver, wires the storage, canvas and scene to each other,
 * and runs the frame steps through them. The state that links the calls is storage->frame:
 * set_current_render_target and clear_render_target write the target and the clear it is owed
 * there. Targets are shown only while no target is selected, so a caller first selects the window
 * with an invalid RID, then blits, then ends the frame.
 */
#include "drivers/gles2/rasterizer_gles2.h"

#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "core/string/print_string.h"
#include "drivers/gl_loader/gl_loader.h"
#include "drivers/gles_common/lens_output.h"

#include <cmath>

namespace {
// A core entry point replaced by its EXT-suffixed form.
template <class F>
void _gles2_use_ext(F &r_func, const char *p_ext_name) {
	// The entry is overwritten with whatever the lookup gives, so the callers check for the
	// extension first.
	r_func = (F)GLLoader::get_proc_address(p_ext_name);
}
} // namespace

Error RasterizerGLES2::is_viable() {
	if (!GLLoader::load()) {
		ERR_PRINT("Error initializing GLAD");
		return ERR_UNAVAILABLE;
	}
	const int version = GLLoader::get_version();
	// The version is held as two digits, so 21 is OpenGL 2.1; a 2.0 context gives 20 and is
	// refused.
	if (version < 21) {
		return ERR_UNAVAILABLE;
	}
	GLFunctions &gl = GLLoader::gl;
	// The ARB extension uses the unsuffixed names, so the loaded entries serve as they are. With
	// only the EXT one, the shared table is redirected and the rest of the driver can call one set
	// of names.
	if (!GLLoader::has_extension("GL_ARB_framebuffer_object")) {
		if (!GLLoader::has_extension("GL_EXT_framebuffer_object")) {
			return ERR_UNAVAILABLE;
		}
		_gles2_use_ext(gl.BindRenderbuffer, "glBindRenderbufferEXT");
		_gles2_use_ext(gl.DeleteRenderbuffers, "glDeleteRenderbuffersEXT");
		_gles2_use_ext(gl.GenRenderbuffers, "glGenRenderbuffersEXT");
		_gles2_use_ext(gl.RenderbufferStorage, "glRenderbufferStorageEXT");
		_gles2_use_ext(gl.BindFramebuffer, "glBindFramebufferEXT");
		_gles2_use_ext(gl.DeleteFramebuffers, "glDeleteFramebuffersEXT");
		_gles2_use_ext(gl.GenFramebuffers, "glGenFramebuffersEXT");
		_gles2_use_ext(gl.CheckFramebufferStatus, "glCheckFramebufferStatusEXT");
		_gles2_use_ext(gl.FramebufferTexture2D, "glFramebufferTexture2DEXT");
		_gles2_use_ext(gl.FramebufferRenderbuffer, "glFramebufferRenderbufferEXT");
		_gles2_use_ext(gl.GenerateMipmap, "glGenerateMipmapEXT");
	}
	if (GLLoader::has_extension("GL_EXT_framebuffer_multisample")) {
		_gles2_use_ext(gl.RenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT");
	}
	return OK;
}

RasterizerGLES2::RasterizerGLES2() {
	// The parts reach each other through these raw pointers, so they are set before initialize()
	// runs any of them.
	canvas->scene_render = scene;
	storage->canvas = canvas;
	storage->scene = scene;
}

RasterizerGLES2::~RasterizerGLES2() {
	// The 3D renderer first: it takes its program back from the storage.
	memdelete(scene);
	memdelete(storage);
	memdelete(canvas);
}

// ---- frame ----

void RasterizerGLES2::initialize() {
	print_verbose("Using GLES2 video driver");
	const GLFunctions &gl = GLLoader::gl;
	if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
		const bool debug_output = GLLoader::has_extension("GL_ARB_debug_output");
		if (debug_output) {
			_install_debug_output();
			static const GLenum types[] = { GL_DEBUG_TYPE_ERROR, GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, GL_DEBUG_TYPE_PORTABILITY, GL_DEBUG_TYPE_PERFORMANCE, GL_DEBUG_TYPE_OTHER };
			for (GLenum type : types) {
				// A count of 0 with no id list applies the setting to every message of this
				// source, type and severity.
				gl.DebugMessageControl(GL_DEBUG_SOURCE_API, type, GL_DEBUG_SEVERITY_HIGH, 0, nullptr, GL_TRUE);
			}
		} else {
			print_line("OpenGL debugging not supported!");
		}
	}
	print_line("OpenGL ES 2.0 Renderer: " + storage->get_video_adapter_name());
	storage->initialize();
	canvas->initialize();
	scene->initialize(); // ends with the winding it draws with
}

void RasterizerGLES2::begin_frame(double p_frame_step) {
	const double step = _advance_shader_time(p_frame_step, storage->frame.shader_time);
	storage->frame.frame_number++;
	storage->frame.step = float(step);
	storage->update_dirty_resources();
	// The finished frame's counts are kept before the reset, so last_frame_counts holds whole
	// figures while the new frame is still counting. Anything update_dirty_resources adds to them
	// falls to the frame before.
	storage->info.last_frame_counts = storage->info.current_counts;
	storage->info.current_counts = RasterizerStorageGLES2::Info::Counts();
	scene->iteration(); // reads the shadow filter mode the draw loop uses
}

void RasterizerGLES2::set_current_render_target(RID p_render_target) {
	const GLFunctions &gl = GLLoader::gl;
	RasterizerStorageGLES2::RenderTarget *current = storage->frame.current_rt;
	if (current && storage->frame.clear_requested) {
		// Nothing drew into it: the clear it was owed happens now, also
		// when the next target follows at once (an off-screen viewport with
		// its canvas hidden). Dropped, its texture would keep an earlier
		// frame's picture, or never-written memory, in place of its clear
		// colour.
		const Color &c = storage->frame.clear_color;
		gl.BindFramebuffer(GL_FRAMEBUFFER, current->fbo);
		gl.ClearColor(c.r, c.g, c.b, c.a);
		gl.Clear(GL_COLOR_BUFFER_BIT);
	}
	// Reset before the lookup below, so a clear is not run twice even when the new RID turns out
	// to be unknown.
	storage->frame.clear_requested = false;
	if (p_render_target.is_valid()) {
		RasterizerStorageGLES2::RenderTarget *rt = storage->render_target_owner.get_or_null(p_render_target);
		ERR_FAIL_COND(!rt);
		storage->frame.current_rt = rt;
		// The framebuffer is only noted here, not bound; the viewport is set at once.
		storage->frame.draw_fbo = rt->fbo;
		gl.Viewport(0, 0, rt->width, rt->height);
		return;
	}
	storage->frame.current_rt = nullptr;
	_bind_window();
}

// Only records the wish. A second call before the first draw replaces the colour, and
// set_current_render_target carries the clear out if no draw has done so.
void RasterizerGLES2::clear_render_target(const Color &p_color) {
	ERR_FAIL_COND(!storage->frame.current_rt);
	storage->frame.clear_requested = true;
	storage->frame.clear_color = p_color;
}

void RasterizerGLES2::blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int p_screen) {
	ERR_FAIL_COND(storage->frame.current_rt);
	RasterizerStorageGLES2::RenderTarget *rt = storage->render_target_owner.get_or_null(p_render_target);
	ERR_FAIL_COND(!rt);
	const GLFunctions &gl = GLLoader::gl;
	canvas->_set_texture_rect_mode(true);
	canvas->canvas_program.set_custom_code(0);
	canvas->canvas_program.bind();
	canvas->canvas_begin();
	// The target's pixels replace the window's, whatever alpha they hold.
	gl.Disable(GL_BLEND);
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
	// The last unit is used, which is unit 15 when there are 16.
	gl.ActiveTexture(GL_TEXTURE0 + storage->caps.max_texture_units - 1);
	gl.BindTexture(GL_TEXTURE_2D, rt->external.fbo ? rt->external.color : rt->color);
	canvas->draw_generic_textured_rect(p_screen_rect, Rect2(0, 0, 1, -1));
	gl.BindTexture(GL_TEXTURE_2D, 0);
	canvas->canvas_end();
}

void RasterizerGLES2::output_lens_distorted_to_screen(RID p_render_target, const Rect2 &p_screen_rect, float p_k1, float p_k2, const Vector2 &p_eye_center, float p_oversample) {
	ERR_FAIL_COND(storage->frame.current_rt);
	RasterizerStorageGLES2::RenderTarget *rt = storage->render_target_owner.get_or_null(p_render_target);
	ERR_FAIL_COND(!rt);
	const GLFunctions &gl = GLLoader::gl;
	gl.Disable(GL_BLEND);
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, rt->color);
	// Without an OS object the target's own size stands for the window's.
	const Size2 window = OS::get_singleton() ? OS::get_singleton()->get_window_size() : Size2(rt->width, rt->height);
	LensDistortedShaderGLES2 &lens = canvas->lens_program;
	lens.bind();
	lens_output_set_uniforms(lens, LensOutputPlacement::of(p_screen_rect, window), p_k1, p_k2, p_eye_center, p_oversample);
	gl.BindBuffer(GL_ARRAY_BUFFER, canvas->quad_buffer);
	// Stride 0 means tightly packed pairs of floats, and the null pointer is offset 0 into the
	// bound quad buffer.
	gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
	gl.EnableVertexAttribArray(0);
	// Four corners as a fan give two triangles: 0, 1, 2 and 0, 2, 3.
	gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	// Attributes 0 to 8 are turned off, not just the one enabled above, so arrays left on by
	// earlier drawing end here too.
	for (int i = 0; i <= 8; i++) {
		gl.DisableVertexAttribArray(i);
	}
	gl.BindTexture(GL_TEXTURE_2D, 0);
}

void RasterizerGLES2::end_frame(bool p_swap_buffers) {
	_present(p_swap_buffers);
}

void RasterizerGLES2::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter) {
	// A null or empty image leaves the window as it is, with neither a clear nor a swap.
	if (p_image.is_null() || p_image->empty()) {
		return;
	}
	Rect2 screen_rect;
	const RID texture = _begin_boot_image(p_image, p_color, p_scale, p_use_filter, 0, screen_rect);
	const RasterizerStorageGLES2::Texture *t = storage->texture_owner.get_or_null(texture);
	const GLFunctions &gl = GLLoader::gl;
	gl.ActiveTexture(GL_TEXTURE0 + storage->caps.max_texture_units - 1);
	gl.BindTexture(GL_TEXTURE_2D, t ? t->tex_id : 0);
	_end_boot_image(texture, screen_rect);
}
