#include "drivers/gles_common/rasterizer_gl.h"

#include "core/base/error_macros.h"
#include "core/config/project_settings.h"
#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "core/string/print_string.h"

#include <cmath>

// ---- shader time and frame end ----

double RasterizerGL::_advance_shader_time(double p_frame_step, float *r_times) {
	shader_time += p_frame_step * shader_time_scale;
	ProjectSettings *settings = ProjectSettings::get_singleton();
	bool has_rollover = false;
	const Variant rollover_value = settings ? settings->get(time_rollover_setting, &has_rollover) : Variant();
	const double rollover = has_rollover ? double(rollover_value) : 3600.0;
	// A rollover of 0 means the time never wraps: fmod by 0 is NaN. A
	// negative one wraps at its size, as fmod does.
	if (rollover != 0) {
		shader_time = std::fmod(shader_time, rollover);
	}
	r_times[0] = float(shader_time);
	r_times[1] = float(std::fmod(shader_time, 3600.0));
	r_times[2] = float(std::fmod(shader_time, 900.0));
	r_times[3] = float(std::fmod(shader_time, 60.0));
	return p_frame_step == 0.0 ? 0.001 : p_frame_step;
}

void RasterizerGL::_present(bool p_swap_buffers) {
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

Size2 RasterizerGL::_clear_for_boot_image(const Size2 &p_image_size, const Color &p_color, GLuint p_window_fbo) {
	const GLFunctions &gl = GLLoader::gl;
	OS *os = OS::get_singleton();
	const Size2 window = os ? os->get_window_size() : p_image_size;
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_window_fbo);
	gl.Viewport(0, 0, GLsizei(window.x), GLsizei(window.y));
	gl.Disable(GL_BLEND);
	gl.DepthMask(GL_FALSE);
	if (os && os->get_window_per_pixel_transparency_enabled()) {
		gl.ClearColor(0, 0, 0, 0);
	} else {
		gl.ClearColor(p_color.r, p_color.g, p_color.b, 1);
	}
	gl.Clear(GL_COLOR_BUFFER_BIT);
	if (os) {
		// The window may have got another size since the context met it (a
		// start in fullscreen does), and the software rasteriser reads a
		// drawable's size when the context is made current and after each
		// present, not in between: the boot frame, the first one drawn,
		// filled only the old size's corner of the window. So the
		// background is shown once, then cleared again at the window's size
		// for the boot frame.
		os->swap_buffers();
		gl.Clear(GL_COLOR_BUFFER_BIT);
	}
	return window;
}

Size2 RasterizerGL::_window_size() {
	return OS::get_singleton() ? OS::get_singleton()->get_window_size() : Size2();
}

Rect2 RasterizerGL::boot_image_rect(const Size2 &p_window, const Size2 &p_image, bool p_scale) {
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

// ---- error and debug reports ----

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

// The name of p_value in the table; "" when it has none.
template <size_t N>
const char *_gl_name(const GLName (&p_table)[N], GLenum p_value) {
	for (const GLName &n : p_table) {
		if (n.value == p_value) {
			return n.name;
		}
	}
	return "";
}

void APIENTRY _gl_debug_print(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar *message, const void *user) {
	if (type == GL_DEBUG_TYPE_PERFORMANCE || type == GL_DEBUG_TYPE_OTHER) {
		return;
	}
	const String output = String("GL ERROR: Source: ") + _gl_name(DEBUG_SOURCES, source) + "\tType: " + _gl_name(DEBUG_TYPES, type) + "\tID: " + itos(id) + "\tSeverity: " + _gl_name(DEBUG_SEVERITIES, severity) + "\tMessage: " + String(message);
	_err_print_error("_gl_debug_print", __FILE__, __LINE__, output);
}
} // namespace

const char *RasterizerGL::gl_error_name(GLenum p_error) {
	const char *name = _gl_name(GL_ERRORS, p_error);
	return *name ? name : nullptr;
}

bool RasterizerGL::check_for_gl_error(bool p_print_error) {
	const char *name = gl_error_name(GLLoader::gl.GetError());
	if (!name) {
		return false;
	}
	if (p_print_error) {
		print_line(name);
	}
	return true;
}

void RasterizerGL::_install_debug_output() {
	const GLFunctions &gl = GLLoader::gl;
	gl.Enable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
	gl.DebugMessageCallback(_gl_debug_print, nullptr);
	gl.Enable(GL_DEBUG_OUTPUT);
}
