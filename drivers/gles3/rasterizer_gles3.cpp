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
#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/redoru_rezize_viewport.h"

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

Rasterizer *RasterizerGLES3::_create_current() {
	return memnew(RasterizerGLES3);
}

void RasterizerGLES3::make_current() {
	_create_func = _create_current;
}

RasterizerGLES3::RasterizerGLES3() {
	storage = memnew(RasterizerStorageGLES3);
	canvas = memnew(RasterizerCanvasGLES3);
	scene = memnew(RasterizerSceneGLES3);
	canvas->storage = storage;
	scene->storage = storage;
}

RasterizerGLES3::~RasterizerGLES3() {
	// The 3D renderer gives its materials back to the storage first.
	memdelete(scene);
	memdelete(canvas);
	memdelete(storage);
}

// ---- debug output ----

namespace {
struct GLName {
	GLenum value;
	const char *name;
};
const GLName DEBUG_SOURCES[] = {
	{ GL_DEBUG_SOURCE_API, "OpenGL" },
	{ GL_DEBUG_SOURCE_WINDOW_SYSTEM, "Windows" },
	{ GL_DEBUG_SOURCE_SHADER_COMPILER, "Shader Compiler" },
	{ GL_DEBUG_SOURCE_THIRD_PARTY, "Third Party" },
	{ GL_DEBUG_SOURCE_APPLICATION, "Application" },
	{ GL_DEBUG_SOURCE_OTHER, "Other" },
};
const GLName DEBUG_TYPES[] = {
	{ GL_DEBUG_TYPE_ERROR, "Error" },
	{ GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, "Deprecated behavior" },
	{ GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, "Undefined behavior" },
	{ GL_DEBUG_TYPE_PORTABILITY, "Portability" },
};
const GLName DEBUG_SEVERITIES[] = {
	{ GL_DEBUG_SEVERITY_HIGH, "High" },
	{ GL_DEBUG_SEVERITY_MEDIUM, "Medium" },
	{ GL_DEBUG_SEVERITY_LOW, "Low" },
};
const GLName GL_ERRORS[] = {
	{ GL_INVALID_ENUM, "GL_INVALID_ENUM" },
	{ GL_INVALID_VALUE, "GL_INVALID_VALUE" },
	{ GL_INVALID_OPERATION, "GL_INVALID_OPERATION" },
	{ GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY" },
	{ GL_INVALID_FRAMEBUFFER_OPERATION, "GL_INVALID_FRAMEBUFFER_OPERATION" },
};

template <size_t N>
const char *_gl_name(const GLName (&p_table)[N], GLenum p_value) {
	for (const GLName &n : p_table) {
		if (n.value == p_value) {
			return n.name;
		}
	}
	return nullptr;
}
} // namespace

static void APIENTRY _gl_debug_print(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar *message, const void *user) {
	if (type == GL_DEBUG_TYPE_PERFORMANCE || type == GL_DEBUG_TYPE_OTHER) {
		return;
	}
	const char *source_name = _gl_name(DEBUG_SOURCES, source);
	const char *type_name = _gl_name(DEBUG_TYPES, type);
	const char *severity_name = _gl_name(DEBUG_SEVERITIES, severity);
	const String output = String("GL ERROR: Source: ") + (source_name ? source_name : "") + "\tType: " + (type_name ? type_name : "") + "\tID: " + itos(id) + "\tSeverity: " + (severity_name ? severity_name : "") + "\tMessage: " + String(message);
	_err_print_error("_gl_debug_print", __FILE__, __LINE__, output);
}

void RasterizerGLES3::enable_debug_output() {
	const GLFunctions &gl = GLLoader::gl;
	if (!GLLoader::has_extension("GL_ARB_debug_output") && GLLoader::get_version() < 43) {
		print_line("OpenGL debugging not supported!");
		return;
	}
	gl.Enable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
	gl.DebugMessageCallback(_gl_debug_print, nullptr);
	gl.Enable(GL_DEBUG_OUTPUT);
}

bool RasterizerGLES3::check_for_gl_error(bool p_print_error) {
	const GLenum error = GLLoader::gl.GetError();
	const char *name = _gl_name(GL_ERRORS, error);
	if (!name) {
		return false;
	}
	if (p_print_error) {
		ERR_PRINT(name);
	}
	return true;
}

// ---- frame ----

void RasterizerGLES3::initialize() {
	print_verbose("Using GLES3 video driver");
	if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
		enable_debug_output();
	}
	print_verbose("OpenGL ES 3.0 Renderer: " + storage->get_video_adapter_name());
	storage->initialize();
	// The vertex array the core profile needs before any draw.
	CRASH_COND_MSG(GLLoader::gl.GetError() != GL_NO_ERROR, "FATAL: Condition \"e != 0\" is true.");
	canvas->initialize();
	CRASH_COND_MSG(GLLoader::gl.GetError() != GL_NO_ERROR, "FATAL: Condition \"e != 0\" is true.");
}

void RasterizerGLES3::finalize() {
	canvas->finalize();
	storage->finalize();
}

void RasterizerGLES3::begin_frame(double p_frame_step) {
	shader_time += p_frame_step * shader_time_scale;
	const double step = p_frame_step == 0.0 ? 0.001 : p_frame_step;
	// A rollover of 0 (or below) means the time never wraps: fmod by 0 is NaN.
	ProjectSettings *settings = ProjectSettings::get_singleton();
	bool has_rollover = false;
	const Variant rollover_value = settings ? settings->get(time_rollover_setting, &has_rollover) : Variant();
	const double rollover = has_rollover ? double(rollover_value) : 3600.0;
	if (rollover > 0) {
		shader_time = std::fmod(shader_time, rollover);
	}
	storage->frame.time[0] = float(shader_time);
	storage->frame.time[1] = float(std::fmod(shader_time, 3600.0));
	storage->frame.time[2] = float(std::fmod(shader_time, 900.0));
	storage->frame.time[3] = float(std::fmod(shader_time, 60.0));
	storage->frame.count++;
	storage->frame.delta = float(step);
	storage->update_dirty_resources();
	storage->info.last_frame_counts = storage->info.current_counts;
	storage->info.current_counts = RasterizerStorageGLES3::Info::Counts();

	// The window starts each frame as the clear colour: viewports that
	// cover only part of it (or none) leave no earlier frame behind. The
	// clear waits for the first draw on the window, so that the usual frame
	// (one viewport blitted over the whole window) spends no clear on it.
	storage->frame.window_clear_pending = true;
	storage->frame.window_clear_color = RedoruRezizeGlobals::viewport ? RedoruRezizeGlobals::viewport->clear_color : Color(0, 0, 0, 1);
	const GLFunctions &gl = GLLoader::gl;
	OS *os = OS::get_singleton();
	const Size2 window = os ? os->get_window_size() : Size2();
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
	gl.Viewport(0, 0, GLsizei(window.width), GLsizei(window.height));
}

void RasterizerGLES3::_settle_current_target() {
	RasterizerStorageGLES3::RenderTarget *rt = storage->frame.current_rt;
	if (rt && storage->frame.clear_pending) {
		// Nothing was drawn: the target owes its clear to whoever reads it
		// (the blit to the window, a texture read) instead of spending it now.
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
		ERR_FAIL_COND(!rt);
		storage->frame.current_rt = rt;
		// A clear still owed from an earlier frame waits for the first draw
		// like a fresh one (which replaces it).
		storage->frame.clear_pending = rt->clear_owed;
		storage->frame.clear_color = rt->owed_color;
		rt->clear_owed = false;
		gl.Viewport(0, 0, rt->width, rt->height);
		return;
	}
	const Size2 window = OS::get_singleton() ? OS::get_singleton()->get_window_size() : Size2();
	gl.Viewport(0, 0, GLsizei(window.width), GLsizei(window.height));
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
}

void RasterizerGLES3::restore_render_target(bool p_3d) {
	ERR_FAIL_COND(storage->frame.current_rt == nullptr);
	RasterizerStorageGLES3::RenderTarget *rt = storage->frame.current_rt;
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	GLLoader::gl.Viewport(0, 0, rt->width, rt->height);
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
	storage->serve_window_clear(&p_screen_rect);
	const GLFunctions &gl = GLLoader::gl;
	const float h = OS::get_singleton() ? OS::get_singleton()->get_window_size().height : float(rt->height);
	if (rt->clear_owed) {
		// The target is one colour: put it on the window directly and leave
		// the target's own clear owed (an idle frame is one clear and the swap).
		_clear_window_rect(p_screen_rect, h, storage->render_target_window_color(rt));
		return;
	}
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, rt->fbo);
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
	// Every pixel of the rectangle is written (black past the lens's reach).
	storage->serve_window_clear(&p_screen_rect);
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
	if (lens.bind()) {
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
	// A frame that drew nothing on the window still shows the clear colour.
	storage->serve_window_clear();
	OS *os = OS::get_singleton();
	if (os && os->is_layered_allowed() && !os->get_window_per_pixel_transparency_enabled()) {
		// The window's alpha stays opaque whatever the canvas blended into it.
		const GLFunctions &gl = GLLoader::gl;
		gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
		gl.ClearColor(0, 0, 0, 1);
		gl.Clear(GL_COLOR_BUFFER_BIT);
		gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	}
	if (p_swap_buffers && os) {
		os->swap_buffers();
	} else {
		GLLoader::gl.Finish();
	}
}

Rect2 RasterizerGLES3::boot_image_rect(const Size2 &p_window, const Size2 &p_image, bool p_scale) {
	if (!p_scale) {
		return Rect2(Math::floor((p_window.x - p_image.x) / 2), Math::floor((p_window.y - p_image.y) / 2), p_image.x, p_image.y);
	}
	if (p_window.x > p_window.y) {
		const float width = p_image.x * p_window.y / p_image.y;
		return Rect2((p_window.x - width) / 2, 0, width, p_window.y);
	}
	const float height = p_image.y * p_window.x / p_image.x;
	return Rect2(0, (p_window.y - height) / 2, p_window.x, height);
}

void RasterizerGLES3::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter) {
	if (p_image.is_null() || p_image->empty()) {
		return;
	}
	begin_frame(0.0);
	storage->frame.window_clear_pending = false; // the boot image clears to its own colour
	const GLFunctions &gl = GLLoader::gl;
	OS *os = OS::get_singleton();
	const Size2 window = os ? os->get_window_size() : Size2(p_image->get_width(), p_image->get_height());
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
	gl.Viewport(0, 0, GLsizei(window.x), GLsizei(window.y));
	gl.Disable(GL_BLEND);
	gl.DepthMask(GL_FALSE);
	if (os && os->get_window_per_pixel_transparency_enabled()) {
		gl.ClearColor(0, 0, 0, 0);
	} else {
		gl.ClearColor(p_color.r, p_color.g, p_color.b, 1);
	}
	gl.Clear(GL_COLOR_BUFFER_BIT);
	canvas->canvas_begin();

	const RID texture = storage->texture_create();
	storage->texture_allocate(texture, p_image->get_width(), p_image->get_height(), 0, p_image->get_format(), RedoruRezize::TEXTURE_TYPE_2D, p_use_filter ? RedoruRezize::TEXTURE_FLAG_FILTER : 0);
	storage->texture_set_data(texture, p_image, 0);
	const Rect2 screen_rect = boot_image_rect(window, Size2(p_image->get_width(), p_image->get_height()), p_scale);
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, storage->texture_bind_id(texture));
	// The boot image replaces what is under it.
	gl.Disable(GL_BLEND);
	canvas->draw_generic_textured_rect(screen_rect, Rect2(0, 0, 1, 1));
	gl.BindTexture(GL_TEXTURE_2D, 0);
	canvas->canvas_end();
	storage->free(texture);
	end_frame(true);
}
