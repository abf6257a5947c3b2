#ifndef QV_TEST_GL_TEST_CONTEXT_H
#define QV_TEST_GL_TEST_CONTEXT_H

// GLTestContext: a real OpenGL 3.3 core context on the test's X display
// (the private Xvfb of the test script, Mesa's llvmpipe), with a small
// unmapped window as its default framebuffer, the loader loaded and the
// driver's synchronous debug output on. One per test program, made on first
// use; tests that find no display are skipped.
//
// GLDriverTest: a fixture holding a fresh RasterizerGLES3 initialised on
// that context, which fails the test on any GL error or debug report.

#include <gtest/gtest.h>

#include "drivers/gles3/rasterizer_gles3.h"
#include "tests/support/error_capture.h"

#include <string>
#include <vector>

struct Pixel {
	int r, g, b, a;
};

class GLTestContext {
public:
	// True when a context is current (made now or before).
	static bool ensure();
	static const char *failure_reason();
	static int window_width() { return 128; }
	static int window_height() { return 96; }
};

class GLDriverTest : public testing::Test {
protected:
	RasterizerGLES3 *driver = nullptr;
	RasterizerStorageGLES3 *storage = nullptr;
	RasterizerCanvasGLES3 *canvas = nullptr;
	ErrorCapture *errors = nullptr;
	std::vector<RasterizerCanvas::Item *> items;

	void SetUp() override;
	void TearDown() override;

	// A new driver in place of the fixture's, started as the window starts
	// one: for what it reads of the settings only then. Whatever the old
	// one held is gone with it.
	void restart_driver();
	// A render target of the size, current, cleared to p_clear.
	RID begin_target(int p_width, int p_height, const Color &p_clear, bool p_transparent = false);
	// Draws the items (one z level) into the current target and ends the frame on it.
	void draw_items(const std::vector<RasterizerCanvas::Item *> &p_items, const Color &p_canvas_modulate = Color(1, 1, 1, 1));
	// A new item with identity transform (freed by the fixture).
	RasterizerCanvas::Item *new_item();
	RasterizerCanvas::Item::CommandRect *add_rect(RasterizerCanvas::Item *p_item, const Rect2 &p_rect, const Color &p_color, RID p_texture = RID());
	// Every pixel of a target, rows from the top (canvas y down).
	std::vector<Pixel> read_target(RID p_target, int p_width, int p_height);
	// A texture from RGBA8 bytes (rows from the top).
	RID make_texture(int p_width, int p_height, const std::vector<uint8_t> &p_rgba, uint32_t p_flags = 0);

private:
	void _start_driver();
};

// The source texts of every stage of a linked program, one after another:
// what shows which conditional defines a program variant was built with.
std::string gl_program_source(GLuint p_program);

// Colour equality within p_tolerance of 255 per channel.
::testing::AssertionResult pixel_near(const Pixel &p_actual, const Pixel &p_expected, int p_tolerance = 2);

#define GL_TEST_REQUIRE_CONTEXT()                                 \
	if (!GLTestContext::ensure()) {                               \
		GTEST_SKIP() << GLTestContext::failure_reason();          \
	}

#endif // QV_TEST_GL_TEST_CONTEXT_H
