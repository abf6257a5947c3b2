#ifndef QV_TEST_GL_PROGRAM_FIXTURE_H
#define QV_TEST_GL_PROGRAM_FIXTURE_H

// GLProgramTest: the driver's programs on their own, on the test context
// (gl_test_context.h) with synchronous debug output: full-screen quads as
// the 3D renderer draws them, small textures and targets made and freed
// here, pixels read back. Any GL error or "GL ERROR:" report fails the test.

#include "tests/drivers/gles3/gl_test_context.h"

#include "drivers/gles3/shader_gles3.h"
#include "servers/visual/shader_types.h"

#include <vector>

class GLProgramTest : public testing::Test {
protected:
	struct Target {
		GLuint fbo = 0;
		GLuint texture = 0;
		int width = 0;
		int height = 0;
	};

	ErrorCapture *errors = nullptr;

	void SetUp() override;
	void TearDown() override;

	// A texture of the target kind with nearest (or the given) filtering and
	// edge clamping, freed with the test.
	GLuint make_texture(GLenum p_target, int p_width, int p_height, int p_depth, GLenum p_internal, GLenum p_format, GLenum p_type, const void *p_data, GLenum p_filter = GL_NEAREST);
	// A colour target (or a depth-only one for a depth format).
	Target make_target(int p_width, int p_height, GLenum p_internal);
	// The full-screen quad (clip space, uv at location 4) or the unit quad
	// (0..1 at location 0), drawn as a fan into the target.
	void draw_quad(const Target &p_target);
	void draw_unit_quad(const Target &p_target);
	// Rows from the bottom, as GL keeps them.
	std::vector<float> read_floats(const Target &p_target, GLenum p_format = GL_RGBA);
	std::vector<Pixel> read_pixels(const Target &p_target);
	// Binds p_texture to p_unit.
	static void bind_texture(int p_unit, GLenum p_target, GLuint p_texture);
	// Every conditional of the manager from the mask.
	static void set_conditionals(ShaderGLES3 &p_shader, uint32_t p_mask, int p_count);
	// Binds the requested variant; true when a usable one is in use then
	// (bind() itself answers false when that variant was in use already).
	static bool bind_usable(ShaderGLES3 &p_shader) {
		p_shader.bind();
		return p_shader.is_bound();
	}
	// Reports other than the debug output's lines.
	size_t engine_reports() const;

private:
	ShaderTypes *types = nullptr;
	GLuint quad_vao = 0, quad_buffer = 0;
	GLuint unit_vao = 0, unit_buffer = 0;
	std::vector<GLuint> textures;
	std::vector<Target> targets;
};

#endif // QV_TEST_GL_PROGRAM_FIXTURE_H
