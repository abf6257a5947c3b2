#ifndef QV_TEST_GL2_TEST_CONTEXT_H
#define QV_TEST_GL2_TEST_CONTEXT_H

// GL2TestContext: a real OpenGL compatibility context (what the 2.1 driver
// runs on) on the test's X display (the private Xvfb of the test script,
// Mesa's llvmpipe), with a small unmapped window as its default
// framebuffer and the loader loaded. One per test program, made on first
// use; tests that find no display are skipped.
//
// GLES2DriverTest: a fixture holding a fresh RasterizerGLES2 initialised on
// that context with synchronous debug output; any GL error or "GL ERROR"
// report fails the test.

#include <gtest/gtest.h>

#include "drivers/gles2/rasterizer_gles2.h"
#include "tests/support/error_capture.h"

#include <string>
#include <vector>

struct Pixel2 {
	int r, g, b, a;
};

class GL2TestContext {
public:
	static bool ensure();
	static const char *failure_reason();
	static int window_width() { return 64; }
	static int window_height() { return 48; }
};

class GLES2DriverTest : public testing::Test {
protected:
	RasterizerGLES2 *driver = nullptr;
	RasterizerStorageGLES2 *storage = nullptr;
	RasterizerCanvasGLES2 *canvas = nullptr;
	ErrorCapture *errors = nullptr;

	void SetUp() override;
	void TearDown() override;

	// A render target of the size (no 3D, so no post-effect chains unless asked).
	RID make_target(int p_width, int p_height, bool p_transparent = false);
	// Every pixel of a framebuffer, rows from the top.
	std::vector<Pixel2> read_fbo(GLuint p_fbo, int p_width, int p_height);
	RID make_texture(int p_width, int p_height, Image::Format p_format, const std::vector<uint8_t> &p_bytes, uint32_t p_flags = 0);
};

// Runs glslangValidator on one stage's source; "" when it passes, else its output.
std::string gl2_validate_glsl(const String &p_source, bool p_fragment);
bool gl2_has_glslang();

#define GL2_TEST_REQUIRE_GLSLANG()                          \
	if (!gl2_has_glslang()) {                               \
		GTEST_SKIP() << "glslangValidator is not installed"; \
	}

::testing::AssertionResult pixel2_near(const Pixel2 &p_actual, const Pixel2 &p_expected, int p_tolerance = 2);

#define GL2_TEST_REQUIRE_CONTEXT()                                 \
	if (!GL2TestContext::ensure()) {                 \
		GTEST_SKIP() << GL2TestContext::failure_reason(); \
	}

#endif // QV_TEST_GL2_TEST_CONTEXT_H
