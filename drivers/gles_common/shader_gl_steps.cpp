#include "drivers/gles_common/shader_gl_steps.h"

#include "core/base/error_macros.h"
#include "core/string/print_string.h"
#include "core/templates/vector.h"

bool shader_gl_compile(GLuint p_shader, const char *const *p_pieces, GLsizei p_count, GLint &r_log_length) {
	const GLFunctions &gl = GLLoader::gl;
	gl.ShaderSource(p_shader, p_count, p_pieces, nullptr);
	gl.CompileShader(p_shader);
	GLint status = 0;
	gl.GetShaderiv(p_shader, GL_COMPILE_STATUS, &status);
	if (status) {
		return true;
	}
	r_log_length = 0;
	gl.GetShaderiv(p_shader, GL_INFO_LOG_LENGTH, &r_log_length);
	return false;
}

void shader_gl_attach(GLuint p_program, GLuint p_vertex, GLuint p_fragment, const ShaderGLNamedIndex *p_attributes, int p_attribute_count) {
	const GLFunctions &gl = GLLoader::gl;
	gl.AttachShader(p_program, p_fragment);
	gl.AttachShader(p_program, p_vertex);
	for (int i = 0; i < p_attribute_count; i++) {
		gl.BindAttribLocation(p_program, p_attributes[i].index, p_attributes[i].name);
	}
}

bool shader_gl_link(GLuint p_program, GLint &r_log_length) {
	const GLFunctions &gl = GLLoader::gl;
	gl.LinkProgram(p_program);
	GLint status = 0;
	gl.GetProgramiv(p_program, GL_LINK_STATUS, &status);
	if (status) {
		return true;
	}
	r_log_length = 0;
	gl.GetProgramiv(p_program, GL_INFO_LOG_LENGTH, &r_log_length);
	return false;
}

void shader_gl_report_with_source(const String &p_source, const String &p_error) {
	const Vector<String> lines = p_source.split("\n");
	for (int i = 0; i < lines.size(); i++) {
		print_line(itos(i + 1) + ": " + lines[i]);
	}
	_err_print_error("_display_error_with_code", __FILE__, __LINE__, p_error);
}

void shader_gl_delete(GLuint &r_program, GLuint &r_vertex, GLuint &r_fragment) {
	const GLFunctions &gl = GLLoader::gl;
	if (r_vertex) {
		gl.DeleteShader(r_vertex);
	}
	if (r_fragment) {
		gl.DeleteShader(r_fragment);
	}
	if (r_program) {
		gl.DeleteProgram(r_program);
	}
	r_vertex = 0;
	r_fragment = 0;
	r_program = 0;
}
