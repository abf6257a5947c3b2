#include "drivers/gles3/rasterizer_gles3.h"

#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "core/config/project_settings.h"
#include "core/math/math_funcs.h"
#include "core/object/property_info.h"
#include "core/os/os.h"
#include "core/string/print_string.h"
#include "drivers/gl_loader/gl_loader.h"
#include "drivers/gles_common/lens_output.h"

#include <cmath>

Error RasterizerGLES3::is_viable() {
	if (!GLLoader::load()) {
		ERR_PRINT("Error initializing GLAD");
		return ERR_UNAVAILABLE;
	}
	if (GLLoader::get_version() < 33) {
		return ERR_UNAVAILABLE;
	}
	return OK;
}

void RasterizerGLES3::register_config() {
	GLOBAL_DEF("rendering/quality/filters/anisotropic_filter_level", 4);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info("rendering/quality/filters/anisotropic_filter_level", PropertyInfo(Variant::INT, "rendering/quality/filters/anisotropic_filter_level", PROPERTY_HINT_RANGE, "1,16,1"));
	}
}

RasterizerGLES3::RasterizerGLES3() {}

RasterizerGLES3::~RasterizerGLES3() {
	// The 3D renderer gives its materials back to the storage first.
	memdelete(scene);
	memdelete(canvas);
	memdelete(storage);
}

// ---- debug output ----

void RasterizerGLES3::enable_debug_output() {
	if (!GLLoader::has_extension("GL_ARB_debug_output")) {
		print_line("OpenGL debugging not supported!");
		return;
	}
	_install_debug_output();
}

// ---- frame ----

// The check after each step of initialize; any GL error stops the process.
// GL_OUT_OF_MEMORY is the driver refusing the storage a step asked for: in
// set-up it ends the process as a refused allocation does, with the reason
// and set-up's failure code, instead of the trap (a process under an
// address-space limit died by SIGILL here).
static void gl_checkerror() {
	const GLenum e = GLLoader::gl.GetError();
	if (unlikely(e != 0)) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: Condition \"e != 0\" is true.");
		if (e == GL_OUT_OF_MEMORY) {
			Memory::out_of_memory();
		}
		GENERATE_TRAP();
	}
}

void RasterizerGLES3::initialize() {
	print_verbose("Using GLES3 video driver");
	if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
		enable_debug_output();
	}
	print_line("OpenGL ES 3.0 Renderer: " + storage->get_video_adapter_name());
	storage->initialize();
	// The vertex array the core profile needs before any draw.
	gl_checkerror();
	canvas->initialize();
	gl_checkerror();
	scene->read_settings();
	// The 3D renderer makes its GL objects at the first view it draws, but
	// the winding it draws with is set now, as its start would: the 2D
	// shadow pass culls one-sided occluders by it, and with the context's
	// own winding until a first 3D view a game's occluders cast shadows
	// from their other side until then.
	GLLoader::gl.FrontFace(GL_CW);
}

void RasterizerGLES3::finalize() {
	canvas->finalize();
	storage->finalize();
}

void RasterizerGLES3::begin_frame(double p_frame_step) {
	const double step = _advance_shader_time(p_frame_step, storage->frame.time);
	storage->frame.count++;
	storage->frame.delta = float(step);
	storage->update_dirty_resources();
	storage->info.last_frame_counts = storage->info.current_counts;
	storage->info.current_counts = RasterizerStorageGLES3::Info::Counts();
	scene->refresh_frame_settings();
	// The window is not cleared: the root viewport's blit covers it, and
	// where a kept aspect leaves bars the margins are drawn over them.
	_bind_window();
}

void RasterizerGLES3::_settle_current_target() {
	RasterizerStorageGLES3::RenderTarget *rt = storage->frame.current_rt;
	if (rt && storage->frame.clear_pending) {
		// Nothing was drawn: the target owes its clear to whoever reads it
		// (the blit to the window, a texture read) instead of spending it now.
		// An opaque target is cleared opaque, as the canvas clears it when it
		// draws: with the requested alpha, an opaque viewport with its canvas
		// hidden let what its texture is drawn over show through, where the
		// same viewport with its canvas shown covers it.
		const Color &c = storage->frame.clear_color;
		rt->clear_owed = true;
		rt->owed_color = Color(c.r, c.g, c.b, rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT] ? c.a : 1.0f);
	}
	storage->frame.clear_pending = false;
	storage->frame.current_rt = nullptr;
}

void RasterizerGLES3::set_current_render_target(RID p_render_target) {
	const GLFunctions &gl = GLLoader::gl;
	// Off-screen targets follow one another with no switch to the window
	// between: the one left keeps the clear it did not spend.
	_settle_current_target();
	if (p_render_target.is_valid()) {
		RasterizerStorageGLES3::RenderTarget *rt = storage->render_target_owner.get_or_null(p_render_target);
		ERR_FAIL_COND(!rt); // a stale or foreign handle: its record would be read through null
		storage->frame.current_rt = rt;
		storage->frame.draw_fbo = rt->fbo;
		// A clear still owed from an earlier frame waits for the first draw
		// like a fresh one (which replaces it).
		storage->frame.clear_pending = rt->clear_owed;
		storage->frame.clear_color = rt->owed_color;
		rt->clear_owed = false;
		gl.Viewport(0, 0, rt->width, rt->height);
		return;
	}
	_bind_window();
}

void RasterizerGLES3::clear_render_target(const Color &p_color) {
	ERR_FAIL_COND(!storage->frame.current_rt);
	storage->frame.clear_pending = true;
	storage->frame.clear_color = p_color;
}

// The pixels a blit to p_screen_rect covers, cleared to p_color (p_height:
// the window's, as GL counts rows from the bottom).
void RasterizerGLES3::_clear_window_rect(const Rect2 &p_screen_rect, float p_height, const Color &p_color) {
	const GLFunctions &gl = GLLoader::gl;
	const Rect2 &r = p_screen_rect;
	const int x0 = int(r.position.x), x1 = int(r.position.x + r.size.width);
	const int y0 = int(p_height - r.position.y - r.size.height), y1 = int(p_height - r.position.y);
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
	gl.Enable(GL_SCISSOR_TEST);
	gl.Scissor(MIN(x0, x1), MIN(y0, y1), ABS(x1 - x0), ABS(y1 - y0));
	gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	gl.ClearColor(p_color.r, p_color.g, p_color.b, p_color.a);
	gl.Clear(GL_COLOR_BUFFER_BIT);
	gl.Disable(GL_SCISSOR_TEST);
}

void RasterizerGLES3::blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int p_screen) {
	ERR_FAIL_COND(storage->frame.current_rt);
	RasterizerStorageGLES3::RenderTarget *rt = storage->render_target_owner.get_or_null(p_render_target);
	ERR_FAIL_COND(!rt);
	if (!rt->fbo) {
		return;
	}
	const GLFunctions &gl = GLLoader::gl;
	const float h = OS::get_singleton() ? OS::get_singleton()->get_window_size().height : float(rt->height);
	if (rt->clear_owed) {
		// The target is one colour: put it on the window directly and leave
		// the target's own clear owed (an idle frame is one clear and the swap).
		_clear_window_rect(p_screen_rect, h, storage->render_target_window_color(rt));
		return;
	}
	// With an external texture, its framebuffer holds the 3D view and what
	// was drawn over it.
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, rt->external.fbo ? rt->external.fbo : rt->fbo);
	gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
	gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
	const Rect2 &r = p_screen_rect;
	gl.BlitFramebuffer(0, 0, rt->width, rt->height, int(r.position.x), int(h - r.position.y - r.size.height), int(r.position.x + r.size.width), int(h - r.position.y), GL_COLOR_BUFFER_BIT, GL_NEAREST);
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
}

void RasterizerGLES3::output_lens_distorted_to_screen(RID p_render_target, const Rect2 &p_screen_rect, float p_k1, float p_k2, const Vector2 &p_eye_center, float p_oversample) {
	ERR_FAIL_COND(storage->frame.current_rt);
	RasterizerStorageGLES3::RenderTarget *rt = storage->render_target_owner.get_or_null(p_render_target);
	ERR_FAIL_COND(!rt);
	if (!rt->fbo) {
		return;
	}
	// The program samples the colour texture: a clear still owed must be in it.
	storage->render_target_serve_owed_clear(rt);
	const GLFunctions &gl = GLLoader::gl;
	const Size2 window = OS::get_singleton() ? OS::get_singleton()->get_window_size() : Size2(rt->width, rt->height);
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
	gl.Viewport(0, 0, GLsizei(window.width), GLsizei(window.height));
	gl.Disable(GL_BLEND);
	gl.Disable(GL_SCISSOR_TEST);
	gl.Disable(GL_DEPTH_TEST);
	gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, rt->color);
	LensDistortedShaderGLES3 &lens = canvas->state.lens_distorted_shader;
	lens.bind();
	if (lens.is_bound()) {
		lens_output_set_uniforms(lens, LensOutputPlacement::of(p_screen_rect, window), p_k1, p_k2, p_eye_center, p_oversample);
		gl.BindVertexArray(canvas->quad_array);
		gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
		gl.BindVertexArray(0);
	}
	gl.BindTexture(GL_TEXTURE_2D, 0);
}

void RasterizerGLES3::end_frame(bool p_swap_buffers) {
	// The last target drawn may still be current: its unspent clear is owed.
	_settle_current_target();
	_present(p_swap_buffers);
}

void RasterizerGLES3::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter) {
	if (p_image.is_null() || p_image->empty()) {
		return;
	}
	begin_frame(0.0);
	Rect2 screen_rect;
	const RID texture = _begin_boot_image(p_image, p_color, p_scale, p_use_filter, RasterizerStorageGLES3::system_fbo, screen_rect);
	GLLoader::gl.ActiveTexture(GL_TEXTURE0);
	GLLoader::gl.BindTexture(GL_TEXTURE_2D, storage->texture_bind_id(texture));
	_end_boot_image(texture, screen_rect);
}
