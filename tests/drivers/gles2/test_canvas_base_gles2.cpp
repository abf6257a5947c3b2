// The 2.1 driver's canvas state and low-level draws: streamed geometry,
// the screen copy and the window margins, read back from the framebuffers.

#include "tests/drivers/gles2/gl2_test_context.h"
#include "tests/drivers/window_margin_scene.h"

#include <functional>
#include <vector>

namespace QV_TEST_UNIT {

typedef RasterizerStorageGLES2 S;

// Fills two opposite quarters by two different draw routes and leaves the other two at the clear
// colour, so a shape that is shifted, mirrored or too large changes one of the probed pixels.
TEST_F(GLES2DriverTest, StreamedDrawsFillTheirShapesInCanvasSpace) {
	const RID rt = make_target(16, 16);
	driver->set_current_render_target(rt);
	// The clear is only requested here and canvas_begin() spends it, so it has to come first.
	driver->clear_render_target(Color(0, 0, 0, 1));
	canvas->canvas_begin();
	canvas->_set_texture_rect_mode(false);
	// Uniforms go to the program in use, so the program is bound before _set_uniforms().
	canvas->canvas_program.bind();
	canvas->_set_uniforms();
	canvas->_bind_canvas_texture(RID(), RID());
	// The top-left quarter, one colour, through the indexed polygon path.
	const Vector2 quad[4] = { Vector2(0, 0), Vector2(8, 0), Vector2(8, 8), Vector2(0, 8) };
	const int indices[6] = { 0, 1, 2, 2, 3, 0 };
	const Color red[1] = { Color(1, 0, 0, 1) };
	// The last argument says that the colour array holds one colour for all the vertices. The fan
	// below passes false and so needs four colours for its four points.
	canvas->_draw_polygon(indices, 6, 4, quad, nullptr, red, true);
	// The bottom-right quarter with colours per vertex, as a fan.
	const Vector2 quad2[4] = { Vector2(8, 8), Vector2(16, 8), Vector2(16, 16), Vector2(8, 16) };
	const Color greens[4] = { Color(0, 1, 0, 1), Color(0, 1, 0, 1), Color(0, 1, 0, 1), Color(0, 1, 0, 1) };
	canvas->_draw_generic(GL_TRIANGLE_FAN, 4, quad2, nullptr, greens, false);
	canvas->canvas_end();
	// One GL draw for each of the two calls: nothing is merged or split on these routes.
	EXPECT_EQ(storage->info.current_counts.draw_calls_2d, 2u);
	// The GL name is fetched while the target's record exists; freeing the target comes after the
	// read.
	const GLuint fbo = storage->render_target_owner.get_or_null(rt)->fbo;
	driver->set_current_render_target(RID());
	const std::vector<Pixel2> px = read_fbo(fbo, 16, 16);
	// Pixels are indexed as y * 16 + x: (2, 2) lies in the red quarter, (13, 13) in the green one
	// and (13, 2) in the untouched top right.
	EXPECT_TRUE(pixel2_near(px[2 * 16 + 2], { 255, 0, 0, 255 }));
	EXPECT_TRUE(pixel2_near(px[13 * 16 + 13], { 0, 255, 0, 255 }));
	EXPECT_TRUE(pixel2_near(px[2 * 16 + 13], { 0, 0, 0, 255 }));
	storage->free(rt);
}

// A streamed draw whose vertices or indices do not fit the stream buffers is
// refused with a report and draws nothing, by every route: uploaded as it
// is, GL would refuse the write past the buffer's end (GL_INVALID_VALUE)
// and the draw would read what was never uploaded.
TEST_F(GLES2DriverTest, StreamedDrawsLargerThanTheirBuffersAreRefused) {
	const RID rt = make_target(16, 16);
	driver->set_current_render_target(rt);
	canvas->canvas_begin();
	canvas->_set_texture_rect_mode(false);
	canvas->canvas_program.bind();
	canvas->_set_uniforms();
	canvas->_bind_canvas_texture(RID(), RID());
	// Counts positions alone, since the draws below pass no texture coordinates and a single
	// colour. For a buffer of 800 bytes and points of 8 bytes, 100 fit and 101 are refused.
	const int fitting = int(canvas->stream_buffer_size / sizeof(Vector2));
	const int too_many_vertices = fitting + 1;
	const int too_many_indices = int(canvas->stream_index_buffer_size / sizeof(int)) + 1;
	std::vector<Vector2> points(MAX(too_many_vertices, too_many_indices));
	// Every index names point 0, which exists in each case, so size is the only ground for a
	// refusal.
	std::vector<int> indices(too_many_indices, 0);
	const Color red[1] = { Color(1, 0, 0, 1) };
	// Each case breaks one limit and keeps the other: too many vertices with 3 indices or none, or
	// too many indices with 3 vertices.
	const struct {
		const char *route;
		std::function<void()> draw;
	} cases[] = {
		{ "fan", [&]() { canvas->_draw_generic(GL_TRIANGLE_FAN, too_many_vertices, points.data(), nullptr, red, true); } },
		{ "indexed, vertices", [&]() { canvas->_draw_generic_indices(GL_TRIANGLES, indices.data(), 3, too_many_vertices, points.data(), nullptr, red, true); } },
		{ "indexed, indices", [&]() { canvas->_draw_generic_indices(GL_TRIANGLES, indices.data(), too_many_indices, 3, points.data(), nullptr, red, true); } },
		{ "polygon, vertices", [&]() { canvas->_draw_polygon(indices.data(), 3, too_many_vertices, points.data(), nullptr, red, true); } },
		{ "polygon, indices", [&]() { canvas->_draw_polygon(indices.data(), too_many_indices, 3, points.data(), nullptr, red, true); } },
	};
	for (const auto &c : cases) {
		errors->clear();
		c.draw();
		// One report without the GL prefix means the driver's own check stopped the draw before GL
		// saw it.
		EXPECT_EQ(errors->count(), 1u) << c.route;
		EXPECT_EQ(errors->last().find("GL ERROR"), std::string::npos) << c.route;
		EXPECT_EQ(GLLoader::gl.GetError(), GLenum(GL_NO_ERROR)) << c.route;
		// The counter is not reset between cases, so it stays at 0 only if none of the routes so
		// far has drawn.
		EXPECT_EQ(storage->info.current_counts.draw_calls_2d, 0u) << c.route;
	}
	// As many vertices as fit are drawn.
	errors->clear();
	canvas->_draw_generic(GL_TRIANGLE_FAN, fitting, points.data(), nullptr, red, true);
	EXPECT_EQ(errors->count(), 0u);
	// The refused draws added nothing, so this is the first one counted.
	EXPECT_EQ(storage->info.current_counts.draw_calls_2d, 1u);
	canvas->canvas_end();
	driver->set_current_render_target(RID());
	storage->free(rt);
}

// First copies a whole target that holds nothing but its clear colour, then asks for a copy from a
// target that has no copy buffer and expects a report.
TEST_F(GLES2DriverTest, ScreenCopyTakesTheTargetOrRefusesWithoutOne) {
	const RID rt = make_target(8, 8);
	driver->set_current_render_target(rt);
	driver->clear_render_target(Color(0, 0, 1, 1));
	canvas->canvas_begin(); // spends the clear
	// An empty rect stands for the whole target, not for a section of no size.
	canvas->_copy_screen(Rect2());
	canvas->canvas_end();
	const S::RenderTarget *r = storage->render_target_owner.get_or_null(rt);
	const std::vector<Pixel2> copy = read_fbo(r->copy_screen_effect.fbo, 8, 8);
	EXPECT_TRUE(pixel2_near(copy[4 * 8 + 4], { 0, 0, 255, 255 }));
	driver->set_current_render_target(RID());
	storage->free(rt);

	const RID plain = storage->render_target_create();
	// Set before the size, so that the buffers are made with the flag known. The target then has
	// no copy texture, which is the condition the report names.
	storage->render_target_set_flag(plain, RasterizerStorage::RENDER_TARGET_FLAG_NO_SAMPLING, true);
	storage->render_target_set_size(plain, 8, 8);
	driver->set_current_render_target(plain);
	canvas->canvas_begin();
	canvas->_copy_screen(Rect2());
	canvas->canvas_end();
	// The report quotes the driver's condition as it is spelled in the source, so rewording that
	// check means changing this text too.
	EXPECT_TRUE(errors->has("Condition \"storage->frame.current_rt->copy_screen_effect.color == 0\" is true."));
	driver->set_current_render_target(RID());
	storage->free(plain);
}

// A section of the screen copy takes the target's own rows, flipped or
// not: the canvas's top half (red) is copied, the rest of the copy keeps
// what it held (blue).
TEST_F(GLES2DriverTest, ScreenCopyOfASectionTakesTheSameRowsOfTheTarget) {
	const GLFunctions &gl = GLLoader::gl;
	for (const bool vflip : { false, true }) {
		const RID rt = make_target(8, 8);
		storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_FLAG_VFLIP, vflip);
		driver->set_current_render_target(rt);
		driver->clear_render_target(Color(0, 0, 0, 1));
		const S::RenderTarget *r = storage->render_target_owner.get_or_null(rt);
		// Fills the copy with blue, a colour the target never holds. A pixel still blue afterwards
		// was not written, and a green one was taken from the wrong rows.
		gl.BindFramebuffer(GL_FRAMEBUFFER, r->copy_screen_effect.fbo);
		gl.ClearColor(0, 0, 1, 1);
		gl.Clear(GL_COLOR_BUFFER_BIT);
		canvas->canvas_begin();
		canvas->_set_texture_rect_mode(false);
		canvas->canvas_program.bind();
		canvas->_set_uniforms();
		canvas->_bind_canvas_texture(RID(), RID());
		const int indices[6] = { 0, 1, 2, 2, 3, 0 };
		// The two halves meet at y = 4 and together cover the target, so each of its pixels ends
		// up red or green.
		const Vector2 top[4] = { Vector2(0, 0), Vector2(8, 0), Vector2(8, 4), Vector2(0, 4) };
		const Vector2 bottom[4] = { Vector2(0, 4), Vector2(8, 4), Vector2(8, 8), Vector2(0, 8) };
		const Color red[1] = { Color(1, 0, 0, 1) }, green[1] = { Color(0, 1, 0, 1) };
		canvas->_draw_polygon(indices, 6, 4, top, nullptr, red, true);
		canvas->_draw_polygon(indices, 6, 4, bottom, nullptr, green, true);
		canvas->_copy_screen(Rect2(0, 0, 8, 4));
		canvas->canvas_end();
		// Both are read with the same row order, so index i names the same place in each, flipped
		// or not.
		const std::vector<Pixel2> target = read_fbo(r->fbo, 8, 8), copy = read_fbo(r->copy_screen_effect.fbo, 8, 8);
		int copied = 0;
		for (size_t i = 0; i < target.size(); i++) {
			// The section is found from the target's own red pixels instead of from row numbers,
			// so one check serves both orientations.
			const bool in_section = pixel2_near(target[i], { 255, 0, 0, 255 });
			copied += in_section;
			EXPECT_TRUE(pixel2_near(copy[i], in_section ? Pixel2{ 255, 0, 0, 255 } : Pixel2{ 0, 0, 255, 255 })) << "flipped " << vflip << " at " << i % 8 << ", " << i / 8;
		}
		// 8 columns by 4 rows. Without this count the loop would also pass if the target held no
		// red and nothing had been copied.
		EXPECT_EQ(copied, 32) << "flipped " << vflip;
		driver->set_current_render_target(RID());
		storage->free(rt);
	}
}

TEST_F(GLES2DriverTest, WindowMarginsWithoutImagesAreBlack) {
	const int w = GL2TestContext::window_width(), h = GL2TestContext::window_height();
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	// White ground, so that a black margin can be told from a part of the window that was not
	// drawn.
	GLLoader::gl.ClearColor(1, 1, 1, 1);
	GLLoader::gl.Clear(GL_COLOR_BUFFER_BIT);
	int margins[4] = { 4, 0, 6, 0 }; // left, top, right, bottom
	// Default RIDs are null, which here means that no side has an image.
	RID images[4];
	canvas->draw_window_margins(margins, images);
	const std::vector<Pixel2> px = read_fbo(0, w, h);
	// In a window 64 wide, x = 2 is inside the left 4 columns and x = 61 inside the right 6 (58 to
	// 63). The middle, x = 32, must stay white.
	EXPECT_TRUE(pixel2_near(px[size_t(10) * w + 2], { 0, 0, 0, 255 }));
	EXPECT_TRUE(pixel2_near(px[size_t(10) * w + w - 3], { 0, 0, 0, 255 }));
	EXPECT_TRUE(pixel2_near(px[size_t(10) * w + w / 2], { 255, 255, 255, 255 }));
}

// The window's margins show their images, repeated at their own size,
// and black where a side has none.
TEST_F(GLES2DriverTest, WindowMarginsShowTheirImagesOrBlack) {
	namespace M = window_margin_scene;
	const int w = GL2TestContext::window_width(), h = GL2TestContext::window_height();
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	GLLoader::gl.ClearColor(1, 1, 1, 1);
	GLLoader::gl.Clear(GL_COLOR_BUFFER_BIT);
	int margins[4];
	M::margins(margins);
	RID images[4];
	// Only the left side gets an image; the other three stay null and are to come out black. The
	// repeat flag lets the 2 x 1 texture tile over a larger margin instead of stretching its edge
	// texels.
	images[0] = make_texture(2, 1, Image::FORMAT_RGBA8, M::left_image(), RedoruRezize::TEXTURE_FLAG_REPEAT);
	canvas->draw_window_margins(margins, images);
	const std::vector<Pixel2> px = read_fbo(0, w, h);
	// The probes are worked out from the window's size, so they follow if that size changes.
	for (const M::Probe &p : M::probes(w, h)) {
		EXPECT_TRUE(pixel2_near(px[size_t(p.y) * w + p.x], { p.r, p.g, p.b, 255 })) << p.x << ", " << p.y;
	}
	storage->free(images[0]);
}

} // namespace QV_TEST_UNIT
