#ifndef QV_SHADER_GL_STEPS_H
#define QV_SHADER_GL_STEPS_H

// The GL steps both drivers' program managers take alike to build and drop
// a program: compile a stage from pieces, attach and bind attributes, link,
// read an info log, print a failed source with line numbers, delete. What
// differs by GL version (the pieces, the messages, transform feedback,
// uniform blocks) stays with each manager.
//
// GL thread only.

#include "core/string/ustring.h"
#include "core/templates/local_vector.h"
#include "drivers/gl_loader/gl_loader.h"

// A name with a number: an attribute and its location, a sampler and its
// unit (a negative unit counts down from the end of the GL range).
struct ShaderGLNamedIndex {
	const char *name;
	int index;
};

// Sends the pieces to p_shader and compiles it; true when it compiled,
// else r_log_length is the length GL gives its log (may be negative).
bool shader_gl_compile(GLuint p_shader, const char *const *p_pieces, GLsizei p_count, GLint &r_log_length);
// Attaches both stages (fragment first) and binds the attribute locations.
void shader_gl_attach(GLuint p_program, GLuint p_vertex, GLuint p_fragment, const ShaderGLNamedIndex *p_attributes, int p_attribute_count);
// Links; true when linked, else r_log_length as for a compile.
bool shader_gl_link(GLuint p_program, GLint &r_log_length);
// A log of p_length characters (0, as some drivers give, reads 4096),
// filled by p_get(length, buffer) and ended by a zero.
template <class T_GET>
LocalVector<char, uint32_t> shader_gl_log(GLint p_length, T_GET p_get) {
	const GLint length = p_length == 0 ? 4096 : p_length;
	LocalVector<char, uint32_t> log;
	log.resize(uint32_t(length) + 1);
	p_get(length, log.ptr());
	log[uint32_t(length)] = 0;
	return log;
}
// Prints p_source as numbered lines ("N: line") and reports p_error.
void shader_gl_report_with_source(const String &p_source, const String &p_error);
// Deletes what of a program exists and zeroes the three names.
void shader_gl_delete(GLuint &r_program, GLuint &r_vertex, GLuint &r_fragment);

#endif // QV_SHADER_GL_STEPS_H
