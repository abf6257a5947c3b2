#include "drivers/gles_common/shader_gl_uniforms.h"

#include "core/math/camera_matrix.h"
#include "core/math/color.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"

void shader_gl_uniform(GLint p_location, int p_value) {
	if (p_location >= 0) {
		GLLoader::gl.Uniform1i(p_location, p_value);
	}
}

void shader_gl_uniform(GLint p_location, uint32_t p_value) {
	if (p_location >= 0) {
		GLLoader::gl.Uniform1ui(p_location, p_value);
	}
}

void shader_gl_uniform(GLint p_location, bool p_value) {
	shader_gl_uniform(p_location, int(p_value ? 1 : 0));
}

void shader_gl_uniform(GLint p_location, float p_value) {
	if (p_location >= 0) {
		GLLoader::gl.Uniform1f(p_location, p_value);
	}
}

void shader_gl_uniform(GLint p_location, const Vector2 &p_value) {
	if (p_location >= 0) {
		const GLfloat v[2] = { p_value.x, p_value.y };
		GLLoader::gl.Uniform2fv(p_location, 1, v);
	}
}

void shader_gl_uniform(GLint p_location, const Vector3 &p_value) {
	if (p_location >= 0) {
		const GLfloat v[3] = { p_value.x, p_value.y, p_value.z };
		GLLoader::gl.Uniform3fv(p_location, 1, v);
	}
}

void shader_gl_uniform(GLint p_location, const Color &p_value) {
	if (p_location >= 0) {
		const GLfloat v[4] = { p_value.r, p_value.g, p_value.b, p_value.a };
		GLLoader::gl.Uniform4fv(p_location, 1, v);
	}
}

void shader_gl_uniform(GLint p_location, const Transform2D &p_value) {
	if (p_location >= 0) {
		const Transform2D &t = p_value;
		const GLfloat m[16] = {
			t.elements[0][0], t.elements[0][1], 0, 0,
			t.elements[1][0], t.elements[1][1], 0, 0,
			0, 0, 1, 0,
			t.elements[2][0], t.elements[2][1], 0, 1
		};
		GLLoader::gl.UniformMatrix4fv(p_location, 1, GL_FALSE, m);
	}
}

void shader_gl_uniform(GLint p_location, const Transform &p_value) {
	if (p_location >= 0) {
		GLfloat m[16];
		shader_gl_transform_columns(p_value, m);
		GLLoader::gl.UniformMatrix4fv(p_location, 1, GL_FALSE, m);
	}
}

void shader_gl_uniform(GLint p_location, const CameraMatrix &p_value) {
	if (p_location >= 0) {
		GLLoader::gl.UniformMatrix4fv(p_location, 1, GL_FALSE, &p_value.matrix[0][0]);
	}
}

void shader_gl_transform_columns(const Transform &p_transform, GLfloat r_columns[16]) {
	const Basis &b = p_transform.basis;
	const Vector3 &o = p_transform.origin;
	const GLfloat m[16] = {
		b.elements[0][0], b.elements[1][0], b.elements[2][0], 0,
		b.elements[0][1], b.elements[1][1], b.elements[2][1], 0,
		b.elements[0][2], b.elements[1][2], b.elements[2][2], 0,
		o.x, o.y, o.z, 1
	};
	for (int i = 0; i < 16; i++) {
		r_columns[i] = m[i];
	}
}

CameraMatrix shader_gl_matrix_of(const Transform &p_transform) {
	CameraMatrix m;
	for (int c = 0; c < 3; c++) {
		for (int r = 0; r < 3; r++) {
			m.matrix[c][r] = p_transform.basis.elements[r][c];
		}
		m.matrix[c][3] = 0;
	}
	m.matrix[3][0] = p_transform.origin.x;
	m.matrix[3][1] = p_transform.origin.y;
	m.matrix[3][2] = p_transform.origin.z;
	m.matrix[3][3] = 1;
	return m;
}
