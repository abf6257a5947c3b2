#include "drivers/gles2/rasterizer_gles2.h"

#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "core/config/project_settings.h"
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
	r_func = (F)GLLoader::get_proc_address(p_ext_name);
}
} // namespace

Error RasterizerGLES2::is_viable() {
	if (!GLLoader::load()) {
		ERR_PRINT("Error initializing GLAD");
		return ERR_UNAVAILABLE;
	}
	const int version = GLLoader::get_version();
	if (version < 21) {
		return ERR_UNAVAILABLE;
	}
	GLFunctions &gl = GLLoader::gl;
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

Rasterizer *RasterizerGLES2::_create_current() {
	return memnew(RasterizerGLES2);
}

void RasterizerGLES2::make_current() {
	_create_func = _create_current;
}

RasterizerGLES2::RasterizerGLES2() {
	storage = memnew(RasterizerStorageGLES2);
	canvas = memnew(RasterizerCanvasGLES2);
	scene = memnew(RasterizerSceneGLES2);
	scene->storage = storage;
	canvas->scene_render = scene;
	canvas->storage = storage;
	storage->canvas = canvas;
	storage->scene = scene;
	time_total = 0;
	time_scale = 1;
}

RasterizerGLES2::~RasterizerGLES2() {
	// The 3D renderer first: it takes its program back from the storage.
	memdelete(scene);
	memdelete(storage);
	memdelete(canvas);
}

// ---- debug output ----

namespace {
struct GLES2Name {
	GLenum value;
	const char *name;
};
const GLES2Name gles2_debug_sources[] = {
	{ GL_DEBUG_SOURCE_API, "OpenGL" },
	{ GL_DEBUG_SOURCE_WINDOW_SYSTEM, "Windows" },
	{ GL_DEBUG_SOURCE_SHADER_COMPILER, "Shader Compiler" },
	{ GL_DEBUG_SOURCE_THIRD_PARTY, "Third Party" },
	{ GL_DEBUG_SOURCE_APPLICATION, "Application" },
	{ GL_DEBUG_SOURCE_OTHER, "Other" },
};
const GLES2Name gles2_debug_types[] = {
	{ GL_DEBUG_TYPE_ERROR, "Error" },
	{ GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, "Deprecated behavior" },
	{ GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, "Undefined behavior" },
	{ GL_DEBUG_TYPE_PORTABILITY, "Portability" },
};
const GLES2Name gles2_debug_severities[] = {
	{ GL_DEBUG_SEVERITY_HIGH, "High" },
	{ GL_DEBUG_SEVERITY_MEDIUM, "Medium" },
	{ GL_DEBUG_SEVERITY_LOW, "Low" },
};
const GLES2Name gles2_gl_errors[] = {
	{ GL_INVALID_ENUM, "GL_INVALID_ENUM" },
	{ GL_INVALID_VALUE, "GL_INVALID_VALUE" },
	{ GL_INVALID_OPERATION, "GL_INVALID_OPERATION" },
	{ GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY" },
	{ GL_INVALID_FRAMEBUFFER_OPERATION, "GL_INVALID_FRAMEBUFFER_OPERATION" },
};

template <size_t N>
const char *_gles2_gl_name(const GLES2Name (&p_table)[N], GLenum p_value) {
	for (const GLES2Name &n : p_table) {
		if (n.value == p_value) {
			return n.name;
		}
	}
	return "";
}

void APIENTRY _gles2_gl_debug_print(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar *message, const void *user) {
	if (type == GL_DEBUG_TYPE_PERFORMANCE || type == GL_DEBUG_TYPE_OTHER) {
		return;
	}
	const String output = String("GL ERROR: Source: ") + _gles2_gl_name(gles2_debug_sources, source) + "\tType: " + _gles2_gl_name(gles2_debug_types, type) + "\tID: " + itos(id) + "\tSeverity: " + _gles2_gl_name(gles2_debug_severities, severity) + "\tMessage: " + String(message);
	_err_print_error("_gl_debug_print", __FILE__, __LINE__, output);
}
} // namespace

bool RasterizerGLES2::check_for_gl_error(bool p_print_error) {
	const GLenum error = GLLoader::gl.GetError();
	const char *name = _gles2_gl_name(gles2_gl_errors, error);
	if (!*name) {
		return false;
	}
	if (p_print_error) {
		print_line(name);
	}
	return true;
}

// ---- frame ----

void RasterizerGLES2::initialize() {
	print_verbose("Using GLES2 video driver");
	const GLFunctions &gl = GLLoader::gl;
	if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
		const bool debug_output = GLLoader::has_extension("GL_ARB_debug_output");
		if (debug_output) {
			gl.Enable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
			gl.DebugMessageCallback(_gles2_gl_debug_print, nullptr);
			gl.Enable(GL_DEBUG_OUTPUT);
			static const GLenum types[] = { GL_DEBUG_TYPE_ERROR, GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, GL_DEBUG_TYPE_PORTABILITY, GL_DEBUG_TYPE_PERFORMANCE, GL_DEBUG_TYPE_OTHER };
			for (GLenum type : types) {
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
	time_total += p_frame_step * time_scale;
	const double step = p_frame_step == 0.0 ? 0.001 : p_frame_step;
	ProjectSettings *settings = ProjectSettings::get_singleton();
	bool has_rollover = false;
	const Variant rollover_value = settings ? settings->get(time_rollover_setting, &has_rollover) : Variant();
	const double rollover = has_rollover ? double(rollover_value) : 3600.0;
	// A rollover of 0 or below would make the time NaN: it then never wraps.
	if (rollover > 0) {
		time_total = std::fmod(time_total, rollover);
	}
	storage->frame.shader_time[0] = float(time_total);
	storage->frame.shader_time[1] = float(std::fmod(time_total, 3600.0));
	storage->frame.shader_time[2] = float(std::fmod(time_total, 900.0));
	storage->frame.shader_time[3] = float(std::fmod(time_total, 60.0));
	storage->frame.frame_number++;
	storage->frame.step = float(step);
	storage->update_dirty_resources();
	storage->info.last_frame_counts = storage->info.current_counts;
	storage->info.current_counts = RasterizerStorageGLES2::Info::Counts();
	bool has_filter = false;
	const Variant filter = settings ? settings->get(shadow_filter_setting, &has_filter) : Variant();
	shadow_filter = has_filter ? int(filter) : 0;
	scene->iteration();
}

void RasterizerGLES2::set_current_render_target(RID p_render_target) {
	const GLFunctions &gl = GLLoader::gl;
	if (p_render_target.is_valid()) {
		RasterizerStorageGLES2::RenderTarget *rt = storage->render_target_owner.get_or_null(p_render_target);
		ERR_FAIL_COND(!rt);
		storage->frame.current_rt = rt;
		storage->frame.clear_requested = false;
		gl.Viewport(0, 0, rt->width, rt->height);
		return;
	}
	RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	if (rt && storage->frame.clear_requested) {
		// Nothing drew into it: the clear it was owed happens now.
		const Color &c = storage->frame.clear_color;
		gl.BindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
		gl.ClearColor(c.r, c.g, c.b, c.a);
		gl.Clear(GL_COLOR_BUFFER_BIT);
	}
	storage->frame.clear_requested = false;
	storage->frame.current_rt = nullptr;
	const Size2 window = OS::get_singleton() ? OS::get_singleton()->get_window_size() : Size2();
	gl.Viewport(0, 0, GLsizei(window.width), GLsizei(window.height));
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
}

void RasterizerGLES2::restore_render_target(bool p_3d_was_drawn) {
	ERR_FAIL_COND(storage->frame.current_rt == nullptr);
	RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	GLLoader::gl.Viewport(0, 0, rt->width, rt->height);
}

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
	gl.Disable(GL_BLEND);
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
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
	const Size2 window = OS::get_singleton() ? OS::get_singleton()->get_window_size() : Size2(rt->width, rt->height);
	LensDistortedShaderGLES2 &lens = canvas->lens_program;
	lens.bind();
	lens_output_set_uniforms(lens, LensOutputPlacement::of(p_screen_rect, window), p_k1, p_k2, p_eye_center, p_oversample);
	gl.BindBuffer(GL_ARRAY_BUFFER, canvas->quad_buffer);
	gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
	gl.EnableVertexAttribArray(0);
	gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	for (int i = 0; i <= 8; i++) {
		gl.DisableVertexAttribArray(i);
	}
	gl.BindTexture(GL_TEXTURE_2D, 0);
}

void RasterizerGLES2::end_frame(bool p_swap_buffers) {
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

Rect2 RasterizerGLES2::boot_image_rect(const Size2 &p_window, const Size2 &p_image, bool p_scale) {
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

void RasterizerGLES2::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter) {
	if (p_image.is_null() || p_image->empty()) {
		return;
	}
	const GLFunctions &gl = GLLoader::gl;
	OS *os = OS::get_singleton();
	const Size2 window = os ? os->get_window_size() : Size2(p_image->get_width(), p_image->get_height());
	gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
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
	RasterizerStorageGLES2::Texture *t = storage->texture_owner.get_or_null(texture);
	gl.ActiveTexture(GL_TEXTURE0 + storage->caps.max_texture_units - 1);
	gl.BindTexture(GL_TEXTURE_2D, t ? t->tex_id : 0);
	// canvas_begin turned blending on; the splash replaces what is under it.
	gl.Disable(GL_BLEND);
	canvas->draw_generic_textured_rect(screen_rect, Rect2(0, 0, 1, 1));
	gl.BindTexture(GL_TEXTURE_2D, 0);
	canvas->canvas_end();
	storage->free(texture);
	end_frame(true);
}
