// What a Camera2D and a parallax layer put on screen: the camera's limits,
// offset and smoothing move the drawn world, and a mirrored layer repeats
// its drawing after wrapping into one interval.

#include "scene/2d/camera_2d.h"
#include "scene/2d/parallax_background.h"
#include "scene/2d/parallax_layer.h"
#include "tests/scene/2d/pixels_fixture.h"

namespace QV_TEST_UNIT {

namespace {

const Pixel DARK = { 0, 0, 0, 255 };
const Pixel RED_PX = { 255, 0, 0, 255 };
const Pixel GREEN_PX = { 0, 255, 0, 255 };

class CameraPixelsTest : public PixelsFixture {
protected:
	void SetUp() override {
		PixelsFixture::SetUp();
		if (!server) {
			return;
		}
		root()->set_size(Size2(SIZE, SIZE));
		rect_node(root(), Rect2(0, 0, 8, 8), Color(1, 0, 0));
		rect_node(root(), Rect2(100, 100, 8, 8), Color(0, 1, 0));
	}
	// The fixture's viewport shows the root canvas: give it the canvas
	// transform the camera set on the root viewport, then draw.
	void render_view(float p_step = 0.016f) {
		frame(p_step);
		server->viewport_set_canvas_transform(viewport, root()->get_canvas(), root()->get_canvas_transform());
		server->draw(false);
		shot = server->texture_get_data(server->viewport_get_texture(viewport));
		ASSERT_TRUE(shot.is_valid());
	}
	Camera2D *camera(const Vector2 &p_at) {
		Camera2D *c = memnew(Camera2D);
		c->set_position(p_at);
		c->_set_current(true);
		root()->add_child(c);
		return c;
	}
};

} // namespace

TEST_F(CameraPixelsTest, LimitsAndOffsetMoveTheView) {
	Camera2D *cam = camera(Vector2(104, 104));
	render_view();
	EXPECT_TRUE(pixel_near(at(32, 32), GREEN_PX)); // the camera's position is the screen centre
	EXPECT_TRUE(pixel_near(at(4, 4), DARK));

	cam->set_limit(MARGIN_RIGHT, 60);
	cam->set_limit(MARGIN_BOTTOM, 60);
	render_view();
	EXPECT_TRUE(pixel_near(at(6, 6), RED_PX)); // the view ends at the limits: corner (-4, -4)
	EXPECT_TRUE(pixel_near(at(2, 2), DARK));

	cam->set_offset(Vector2(-4, -4)); // past the limits
	render_view();
	EXPECT_TRUE(pixel_near(at(14, 14), RED_PX));
	EXPECT_TRUE(pixel_near(at(6, 6), DARK));
}

TEST_F(CameraPixelsTest, SmoothingShowsTheViewHalfway) {
	Camera2D *cam = camera(Vector2(0, 0));
	cam->set_enable_follow_smoothing(true);
	cam->set_follow_smoothing(10);
	render_view(0.05f);
	EXPECT_TRUE(pixel_near(at(36, 36), RED_PX));
	cam->set_position(Vector2(64, 0));
	render_view(0.05f); // half of the way: the red square sits at the left edge
	EXPECT_TRUE(pixel_near(at(4, 36), RED_PX));
	EXPECT_TRUE(pixel_near(at(36, 36), DARK));
}

TEST_F(CameraPixelsTest, MirroredLayerRepeatsAfterWrapping) {
	ParallaxBackground *background = memnew(ParallaxBackground);
	ParallaxLayer *layer = memnew(ParallaxLayer);
	background->add_child(layer);
	rect_node(layer, Rect2(0, 0, 4, SIZE), Color(1, 0, 0));
	root()->add_child(background);
	server->viewport_attach_canvas(viewport, background->get_canvas());
	server->viewport_set_canvas_stacking(viewport, background->get_canvas(), -100, 0);

	layer->set_mirroring(Vector2(16, 0));
	background->set_scroll_offset(Vector2(-6, 0)); // the layer wraps to -6: a copy at 10
	render_view();
	EXPECT_TRUE(pixel_near(at(12, 32), RED_PX));
	EXPECT_TRUE(pixel_near(at(4, 32), DARK));

	layer->set_mirroring(Vector2());
	background->set_scroll_offset(Vector2(-6, 0));
	render_view();
	EXPECT_TRUE(pixel_near(at(12, 32), DARK));
	memdelete(background);
}

} // namespace QV_TEST_UNIT
