/*
 * Draws quads with single shader programs into small framebuffers and reads the result back,
 * without starting the renderer. A test makes its textures and targets, binds a program and its
 * inputs, draws one of the two quads and reads the target. The GL context outlives each test, so
 * SetUp first puts the state it relies on back to known values, and TearDown unbinds and deletes
 * what was made. Texture and framebuffer names are recorded as they are created, which is how
 * TearDown finds them.
 */
#include "tests/drivers/gles3/gl_program_fixture.h"

// If the context check ends SetUp early, errors stays null, and TearDown takes that to mean there
// is nothing to undo.
void GLProgramTest::SetUp() {
	GL_TEST_REQUIRE_CONTEXT();
	errors = new ErrorCapture();
	// Made only when no other code has set up the singleton; types then marks it as owned here, so
	// TearDown leaves a foreign one alone.
	if (!ShaderTypes::get_singleton()) {
		types = memnew(ShaderTypes);
	}
	RasterizerGLES3::enable_debug_output();
	const GLFunctions &gl = GLLoader::gl;
	// Earlier tests on this context may leave blending or tests on.
	gl.Disable(GL_BLEND);
	gl.Disable(GL_DEPTH_TEST);
	gl.Disable(GL_SCISSOR_TEST);
	gl.Disable(GL_CULL_FACE);
	gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	gl.DepthMask(GL_TRUE);
	// Position (clip space) and uv of each corner, counter-clockwise.
	static const float QUAD[16] = { -1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, 1, 0, 1 };
	gl.GenVertexArrays(1, &quad_vao);
	gl.BindVertexArray(quad_vao);
	gl.GenBuffers(1, &quad_buffer);
	gl.BindBuffer(GL_ARRAY_BUFFER, quad_buffer);
	gl.BufferData(GL_ARRAY_BUFFER, sizeof(QUAD), QUAD, GL_STATIC_DRAW);
	gl.EnableVertexAttribArray(0);
	// Each corner takes 16 bytes: two floats of position, then two of uv from byte 8. The second
	// corner is floats 4 to 7, position (1, -1) with uv (1, 0).
	gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
	gl.EnableVertexAttribArray(4);
	gl.VertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, 16, (const void *)8);
	static const float UNIT[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
	gl.GenVertexArrays(1, &unit_vao);
	gl.BindVertexArray(unit_vao);
	gl.GenBuffers(1, &unit_buffer);
	gl.BindBuffer(GL_ARRAY_BUFFER, unit_buffer);
	gl.BufferData(GL_ARRAY_BUFFER, sizeof(UNIT), UNIT, GL_STATIC_DRAW);
	gl.EnableVertexAttribArray(0);
	gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
	gl.BindVertexArray(0);
	// The vertex arrays noted their buffers in VertexAttribPointer, so clearing this binding does
	// not detach them.
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

void GLProgramTest::TearDown() {
	if (!errors) {
		return;
	}
	const GLFunctions &gl = GLLoader::gl;
	// Read before any cleanup call, so a pending error comes from the test itself.
	EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
	gl.UseProgram(0);
	gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	for (const Target &t : targets) {
		// Only the framebuffer is deleted here; the target's texture came from make_texture and
		// goes with the textures list.
		gl.DeleteFramebuffers(1, &t.fbo);
	}
	if (!textures.empty()) {
		gl.DeleteTextures(GLsizei(textures.size()), textures.data());
	}
	// Deleting a texture already unbinds it, so this loop matters for 2D textures the fixture did
	// not make, which could otherwise stay bound into the next test.
	for (int i = 0; i < 16; i++) {
		gl.ActiveTexture(GL_TEXTURE0 + i);
		gl.BindTexture(GL_TEXTURE_2D, 0);
	}
	gl.ActiveTexture(GL_TEXTURE0);
	gl.DeleteVertexArrays(1, &quad_vao);
	gl.DeleteVertexArrays(1, &unit_vao);
	gl.DeleteBuffers(1, &quad_buffer);
	gl.DeleteBuffers(1, &unit_buffer);
	// Checked after the deletions, so GL errors raised by the cleanup count too. Other reports are
	// left to the test, which can count them with engine_reports().
	for (const CapturedError &e : errors->errors) {
		EXPECT_EQ(e.error.find("GL ERROR"), std::string::npos) << e.error;
	}
	delete errors;
	errors = nullptr;
	if (types) {
		memdelete(types);
		types = nullptr;
	}
}

// Fills level 0 only, and p_depth matters just for 3D and array textures. It binds and then
// unbinds on unit 0, so a test should bind its inputs after its last make_texture or make_target
// call, or unit 0 loses a texture of the same target.
GLuint GLProgramTest::make_texture(GLenum p_target, int p_width, int p_height, int p_depth, GLenum p_internal, GLenum p_format, GLenum p_type, const void *p_data, GLenum p_filter) {
	const GLFunctions &gl = GLLoader::gl;
	GLuint id = 0;
	gl.GenTextures(1, &id);
	textures.push_back(id);
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(p_target, id);
	// Rows in p_data are tightly packed. With the default alignment of 4, a row of three RGB byte
	// texels would be read as 12 bytes instead of 9.
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
	if (p_target == GL_TEXTURE_3D || p_target == GL_TEXTURE_2D_ARRAY) {
		gl.TexImage3D(p_target, 0, GLint(p_internal), p_width, p_height, p_depth, 0, p_format, p_type, p_data);
	} else if (p_target == GL_TEXTURE_CUBE_MAP) {
		// p_data holds the six faces one after the other (floats or bytes).
		const size_t texel = p_type == GL_FLOAT ? sizeof(float) : 1;
		const size_t channels = p_format == GL_RED ? 1 : p_format == GL_RG ? 2 : p_format == GL_RGB ? 3 : 4;
		// Bytes in one face: 2x2 RGB bytes give 12, so face 3 starts at byte 36.
		const size_t face = size_t(p_width) * p_height * channels * texel;
		for (int f = 0; f < 6; f++) {
			gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GLint(p_internal), p_width, p_height, 0, p_format, p_type, p_data ? (const uint8_t *)p_data + face * f : nullptr);
		}
	} else {
		gl.TexImage2D(p_target, 0, GLint(p_internal), p_width, p_height, 0, p_format, p_type, p_data);
	}
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
	gl.TexParameteri(p_target, GL_TEXTURE_MIN_FILTER, GLint(p_filter));
	// Magnification has no mipmap modes; passing GL_LINEAR_MIPMAP_LINEAR here would raise a GL
	// error.
	gl.TexParameteri(p_target, GL_TEXTURE_MAG_FILTER, GLint(p_filter == GL_LINEAR_MIPMAP_LINEAR ? GL_LINEAR : p_filter));
	gl.TexParameteri(p_target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(p_target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(p_target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
	// Capping the levels at 0 makes a texture with a single level complete. With the mipmap filter
	// the cap stays at GL's default of 1000, and the test must supply the further levels before
	// sampling.
	gl.TexParameteri(p_target, GL_TEXTURE_MAX_LEVEL, p_filter == GL_LINEAR_MIPMAP_LINEAR ? 1000 : 0);
	gl.BindTexture(p_target, 0);
	return id;
}

GLProgramTest::Target GLProgramTest::make_target(int p_width, int p_height, GLenum p_internal) {
	const GLFunctions &gl = GLLoader::gl;
	const bool depth = p_internal == GL_DEPTH_COMPONENT32F || p_internal == GL_DEPTH_COMPONENT24;
	Target t;
	t.width = p_width;
	t.height = p_height;
	// Even without data, GL refuses a depth internal format paired with a colour format, so the
	// pair is derived from p_internal: depth formats and R32F or R16F read as one float channel,
	// RGBA8 as four bytes, the rest as four floats.
	t.texture = make_texture(GL_TEXTURE_2D, p_width, p_height, 1, p_internal, depth ? GL_DEPTH_COMPONENT : (p_internal == GL_R32F || p_internal == GL_R16F ? GL_RED : GL_RGBA), depth || p_internal != GL_RGBA8 ? GL_FLOAT : GL_UNSIGNED_BYTE, nullptr);
	gl.GenFramebuffers(1, &t.fbo);
	gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
	gl.FramebufferTexture2D(GL_FRAMEBUFFER, depth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
	EXPECT_EQ(gl.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
	gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	targets.push_back(t);
	return t;
}

// The program must be in use already. The target stays bound with its viewport set, until a read
// or another draw changes it.
void GLProgramTest::draw_quad(const Target &p_target) {
	const GLFunctions &gl = GLLoader::gl;
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_target.fbo);
	gl.Viewport(0, 0, p_target.width, p_target.height);
	gl.BindVertexArray(quad_vao);
	gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
	gl.BindVertexArray(0);
}

// The program has to map 0..1 to clip space itself; used unchanged, these corners cover only the
// upper right quarter.
void GLProgramTest::draw_unit_quad(const Target &p_target) {
	const GLFunctions &gl = GLLoader::gl;
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_target.fbo);
	gl.Viewport(0, 0, p_target.width, p_target.height);
	gl.BindVertexArray(unit_vao);
	gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
	gl.BindVertexArray(0);
}

std::vector<float> GLProgramTest::read_floats(const Target &p_target, GLenum p_format) {
	const GLFunctions &gl = GLLoader::gl;
	// Anything but GL_RGBA is sized as one channel, so p_format must be GL_RGBA or a format such
	// as GL_RED or GL_DEPTH_COMPONENT. A 4x2 target gives 32 floats or 8.
	const int channels = p_format == GL_RGBA ? 4 : 1;
	std::vector<float> out(size_t(p_target.width) * p_target.height * channels);
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, p_target.fbo);
	gl.ReadPixels(0, 0, p_target.width, p_target.height, p_format, GL_FLOAT, out.data());
	// GL_FRAMEBUFFER covers both the read and the draw binding, so a read also unbinds the target
	// for drawing.
	gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	return out;
}

std::vector<Pixel> GLProgramTest::read_pixels(const Target &p_target) {
	const GLFunctions &gl = GLLoader::gl;
	std::vector<uint8_t> bytes(size_t(p_target.width) * p_target.height * 4);
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, p_target.fbo);
	gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
	gl.ReadPixels(0, 0, p_target.width, p_target.height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
	gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	std::vector<Pixel> out(bytes.size() / 4);
	for (size_t i = 0; i < out.size(); i++) {
		out[i] = { bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3] };
	}
	return out;
}

void GLProgramTest::bind_texture(int p_unit, GLenum p_target, GLuint p_texture) {
	GLLoader::gl.ActiveTexture(GL_TEXTURE0 + p_unit);
	GLLoader::gl.BindTexture(p_target, p_texture);
	GLLoader::gl.ActiveTexture(GL_TEXTURE0);
}

void GLProgramTest::set_conditionals(ShaderGLES3 &p_shader, uint32_t p_mask, int p_count) {
	for (int i = 0; i < p_count; i++) {
		// Clear bits are written as well, so nothing remains from an earlier mask: mask 5 with
		// count 3 turns 0 and 2 on and 1 off. p_count may not pass the 32 bits of the mask.
		p_shader._set_conditional(i, (p_mask >> i) & 1);
	}
}

size_t GLProgramTest::engine_reports() const {
	size_t n = 0;
	for (const CapturedError &e : errors->errors) {
		// The comparison adds 1 for a report without "GL ERROR" in it and 0 for the others.
		n += e.error.find("GL ERROR") == std::string::npos;
	}
	return n;
}
