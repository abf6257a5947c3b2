#ifndef QV_TEST_PIXELS_FIXTURE_H
#define QV_TEST_PIXELS_FIXTURE_H

// PixelsFixture: the canvas fixture drawn for real: the scene tree's
// redraws go to the working rendering server over the GLES3 driver (Xvfb +
// llvmpipe), one 64 x 64 viewport shows the root's canvas, and each
// render() reads it back for checks against the geometry drawn.

#include "core/object/message_queue.h"
#include "core/os/os.h"
#include "drivers/gles3/rasterizer_gles3.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "tests/drivers/gles3/gl_test_context.h"
#include "tests/scene/2d/canvas_2d_fixture.h"
#include "tests/support/test_os.h"

const int SIZE = 64;

class PixelsFixture : public Canvas2DFixture {
protected:
	RID viewport;
	Ref<Image> shot;
	Size2 saved_window;
	bool saved_fake_time = false;

	void SetUp() override {
		GL_TEST_REQUIRE_CONTEXT();
		TestOS *os = static_cast<TestOS *>(OS::get_singleton());
		saved_window = os->window_size;
		saved_fake_time = os->fake_time;
		os->window_size = Size2(GLTestContext::window_width(), GLTestContext::window_height());
		if (!MessageQueue::get_singleton()) {
			queue = memnew(MessageQueue);
		}
		RasterizerGLES3::make_current();
		server = memnew(RedoruRezizeRaster);
		server->init();
		server->set_default_clear_color(Color(0, 0, 0, 1));
		tree = memnew(SceneTree);
		tree->init();
		viewport = server->viewport_create();
		server->viewport_set_size(viewport, SIZE, SIZE);
		server->viewport_set_update_mode(viewport, RedoruRezize::VIEWPORT_UPDATE_ALWAYS);
		server->viewport_set_active(viewport, true);
		server->viewport_attach_canvas(viewport, root()->get_canvas());
	}
	void TearDown() override {
		if (!server) {
			return;
		}
		shot.unref();
		server->free(viewport);
		SceneFixture::TearDown();
		static_cast<TestOS *>(OS::get_singleton())->window_size = saved_window;
		static_cast<TestOS *>(OS::get_singleton())->fake_time = saved_fake_time;
	}
	// Runs a frame of the tree, draws and reads the viewport back.
	void render() {
		frame();
		server->draw(false);
		shot = server->texture_get_data(server->viewport_get_texture(viewport));
		ASSERT_TRUE(shot.is_valid());
	}
	// The canvas pixel at (p_x, p_y). The viewport is not flipped, so its
	// texture reads back with the canvas's bottom row first, as GL keeps it.
	Pixel at(int p_x, int p_y) {
		shot->lock();
		const Color c = shot->get_pixel(p_x, shot->get_height() - 1 - p_y);
		shot->unlock();
		return { int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f), int(c.a * 255 + 0.5f) };
	}
	DrawProbe *rect_node(Node *p_parent, const Rect2 &p_rect, const Color &p_color) {
		DrawProbe *p = probe(p_parent, "rect");
		p->body = [p_rect, p_color](DrawProbe *self) { self->draw_rect(p_rect, p_color); };
		return p;
	}
};

#endif // QV_TEST_PIXELS_FIXTURE_H
