// ParallaxBackground and ParallaxLayer: following the viewport's current
// camera, the scroll limits, camera zoom, motion, mirroring wrap and canvas
// mirroring, rest position, and the layer's configuration warning.

#include "scene/2d/camera_2d.h"
#include "scene/2d/parallax_background.h"
#include "scene/2d/parallax_layer.h"
#include "tests/scene/2d/canvas_2d_fixture.h"

#include <cmath>
#include <functional>

namespace QV_TEST_UNIT {

namespace {

// Half of this, (500, 300), is the screen offset behind the expected positions below, and the
// width of 1000 decides where the end limit pins the scroll.
const Size2 VIEW(1000, 600);

// Each test starts with one background holding one layer. A scroll offset or camera transform goes
// in at the background, and the result is read from the layer's position and scale.
class ParallaxTest : public Canvas2DFixture {
protected:
	ParallaxBackground *background = nullptr;
	ParallaxLayer *layer = nullptr;

	void SetUp() override {
		Canvas2DFixture::SetUp();
		root()->set_size(VIEW);
		background = memnew(ParallaxBackground);
		layer = memnew(ParallaxLayer);
		background->add_child(layer);
		root()->add_child(background);
	}
	// The background goes first, while the tree it sits in still exists, and takes along the
	// layers still below it.
	void TearDown() override {
		memdelete(background);
		Canvas2DFixture::TearDown();
	}
	// Finds the item's entry among the canvas's direct children, where the server keeps the mirror
	// distance. A missing entry is recorded with ADD_FAILURE because gtest's fatal assertions need
	// a function returning void.
	Point2 canvas_mirror_of(const CanvasItem *p_item) {
		RedoruRezizeCanvas::Canvas *canvas = RedoruRezizeGlobals::canvas->canvas_owner.get_or_null(background->get_canvas());
		for (int i = 0; i < canvas->child_items.size(); i++) {
			if (canvas->child_items[i].item == item_of(p_item)) {
				return canvas->child_items[i].mirror;
			}
		}
		ADD_FAILURE() << "item not on the background's canvas";
		return Point2();
	}
};

} // namespace

TEST_F(ParallaxTest, FollowsTheCurrentCameraOfItsViewportOnly) {
	EXPECT_EQ(background->get_layer(), -100);
	EXPECT_TRUE(background->is_in_group("__cameras_" + itos(root()->get_viewport_rid().get_id())));

	Camera2D *cam = memnew(Camera2D);
	cam->set_position(Vector2(700, 500));
	cam->_set_current(true);
	root()->add_child(cam);
	// Drag centre: canvas origin (-200, -200) with screen offset (500, 300).
	EXPECT_EQ(background->get_scroll_offset(), Vector2(-200, -200));
	EXPECT_EQ(layer->get_position(), Vector2(-200, -200));
	// Zoom is the inverse of the canvas scale: a zoom of 2 halves the background's scale, which is
	// passed on to the layer.
	cam->set_zoom(Vector2(2, 2));
	EXPECT_FLOAT_EQ(background->get_scroll_scale(), 0.5f);
	EXPECT_FLOAT_EQ(layer->get_scale().x, 0.5f);

	// A camera driving another viewport does not reach this background.
	Viewport *other = memnew(Viewport);
	other->set_size(Size2(100, 100));
	root()->add_child(other);
	cam->set_custom_viewport(other);
	// Taken after the switch of viewport, so only the camera's later movement is compared.
	const Vector2 before = background->get_scroll_offset();
	cam->set_position(Vector2(0, 0));
	cam->force_update_scroll();
	// Shows that the camera really did scroll its new viewport; otherwise an unchanged background
	// would prove nothing.
	EXPECT_NE(other->get_canvas_transform(), Transform2D());
	EXPECT_EQ(background->get_scroll_offset(), before);
	memdelete(cam);
	memdelete(other);
}

TEST_F(ParallaxTest, ScrollLimitsPerAxis) {
	struct Case {
		const char *name;
		Vector2 begin, end, scroll, placed;
	};
	// Limits apply to the negated scroll, per axis, and only where begin is below end. Scroll 100
	// becomes -100, below begin 0, and is placed at 0. Scroll -1500 becomes 1500; adding the
	// view's 1000 passes 2000, so it is held at 1000 and placed at -1000. With a range of 500 the
	// same rule gives 500 - 1000 = -500, placed at 500.
	const Case cases[] = {
		{ "default limits: none", { 0, 0 }, { 0, 0 }, { 300, -5000 }, { 300, -5000 } },
		{ "pinned to begin", { 0, 0 }, { 2000, 0 }, { 100, 50 }, { 0, 50 } },
		{ "pinned to the end", { 0, 0 }, { 2000, 0 }, { -1500, 50 }, { -1000, 50 } },
		{ "view wider than the range", { 0, 0 }, { 500, 0 }, { -200, 0 }, { 500, 0 } },
		{ "begin not below end: unlimited", { 100, 0 }, { 100, 2000 }, { 400, 100 }, { 400, 0 } },
	};
	for (const Case &c : cases) {
		background->set_limit_begin(c.begin);
		background->set_limit_end(c.end);
		background->set_scroll_offset(c.scroll);
		EXPECT_EQ(layer->get_position(), c.placed) << c.name;
	}
	// A zero base scale leaves only the base offset.
	background->set_limit_end(Vector2());
	background->set_scroll_base_scale(Vector2(0, 0));
	background->set_scroll_base_offset(Vector2(-7, 3));
	// The scroll is multiplied by the base scale before the base offset is added: 999 * 0 - 7 =
	// -7.
	background->set_scroll_offset(Vector2(999, 999));
	EXPECT_EQ(layer->get_position(), Vector2(-7, 3));
}

TEST_F(ParallaxTest, LayerPlacementWithMotionZoomAndMirroring) {
	struct Case {
		const char *name;
		std::function<void()> setup;
		Transform2D camera; // canvas transform the camera reports
		Vector2 position, scale;
	};
	const Transform2D zoomed(0.5, 0, 0, 0.5, 100, 0); // zoom 2, origin (100, 0)
	// Half motion moves around the screen offset: 500 + (100 - 500) * 0.5 = 300. Ignoring the zoom
	// gives (100 - 500 * 0.5) / 0.5 = -300 at scale 1. Mirroring wraps into the range above minus
	// one interval up to and including 0: 250 - 3 * 100 = -50, and 200 becomes 0. At scale 0.5 an
	// interval of 100 is 50 on screen, so 70 - 2 * 50 = -30.
	const Case cases[] = {
		{ "zoom scales the layer", [] {}, zoomed, { 100, 0 }, { 0.5, 0.5 } },
		{ "ignoring the zoom", [this] { background->set_ignore_camera_zoom(true); }, zoomed, { -300, -300 }, { 1, 1 } },
		{ "half motion around the screen offset", [this] { layer->set_motion_scale(Vector2(0.5, 0.5)); }, Transform2D(1, 0, 0, 1, 100, 100), { 300, 200 }, { 1, 1 } },
		{ "motion offset scales with the camera", [this] { layer->set_motion_offset(Vector2(10, 20)); }, zoomed, { 105, 10 }, { 0.5, 0.5 } },
		{ "mirroring wraps above", [this] { layer->set_mirroring(Vector2(100, 0)); }, Transform2D(1, 0, 0, 1, 250, 0), { -50, 0 }, { 1, 1 } },
		{ "mirroring wraps a whole interval to 0", [this] { layer->set_mirroring(Vector2(100, 0)); }, Transform2D(1, 0, 0, 1, 200, 0), { 0, 0 }, { 1, 1 } },
		{ "mirroring keeps a position inside", [this] { layer->set_mirroring(Vector2(100, 0)); }, Transform2D(1, 0, 0, 1, -30, 0), { -30, 0 }, { 1, 1 } },
		{ "mirroring interval scales with the camera", [this] { layer->set_mirroring(Vector2(0, 100)); }, Transform2D(0.5, 0, 0, 0.5, 0, 70), { 0, -30 }, { 0.5, 0.5 } },
	};
	for (const Case &c : cases) {
		// The cases share one background and one layer, so every setting a case may change is put
		// back first.
		background->set_ignore_camera_zoom(false);
		layer->set_motion_scale(Vector2(1, 1));
		layer->set_motion_offset(Vector2());
		layer->set_mirroring(Vector2());
		c.setup();
		background->_camera_moved(c.camera, VIEW * 0.5);
		EXPECT_NEAR(layer->get_position().x, c.position.x, 1e-3) << c.name;
		EXPECT_NEAR(layer->get_position().y, c.position.y, 1e-3) << c.name;
		EXPECT_NEAR(layer->get_scale().x, c.scale.x, 1e-6) << c.name;
		// The server repeats the layer in canvas units, so its distance is the interval times the
		// layer's scale: 100 * 0.5 = 50 in the last case, and 0 where mirroring is off.
		EXPECT_EQ(canvas_mirror_of(layer), layer->get_mirroring() * layer->get_scale()) << c.name;
	}
}

TEST_F(ParallaxTest, MirroringSetterStoresWithoutMoving) {
	background->set_scroll_offset(Vector2(250, 0));
	// A negative interval is stored as 0, which turns mirroring off for that axis.
	layer->set_mirroring(Vector2(-5, 20));
	EXPECT_EQ(layer->get_mirroring(), Vector2(0, 20));
	// The setter passes the new distance to the server at once but leaves the position alone; the
	// wrap waits for the next scroll, as the -50 below shows.
	EXPECT_EQ(layer->get_position(), Vector2(250, 0));
	EXPECT_EQ(canvas_mirror_of(layer), Point2(0, 20));
	layer->set_mirroring(Vector2(100, 0));
	background->set_scroll_offset(Vector2(250, 0));
	EXPECT_EQ(layer->get_position(), Vector2(-50, 0));
	// -0 is not below 0 and stays; a NaN interval is none (0): kept, the
	// wrap by it would place the layer at NaN, where it is never drawn.
	layer->set_mirroring(Vector2(-0.0f, NAN));
	// An equality check could not tell -0 from 0, so the sign bit is read instead.
	EXPECT_TRUE(std::signbit(layer->get_mirroring().x));
	EXPECT_EQ(layer->get_mirroring().y, 0);
	background->set_scroll_offset(Vector2(250, 70));
	EXPECT_EQ(layer->get_position(), Vector2(250, 70));
}

TEST_F(ParallaxTest, RestPositionAndNesting) {
	ParallaxLayer *own = memnew(ParallaxLayer);
	// Position and scale are set before the layer joins the background, so these are the rest
	// values it keeps.
	own->set_position(Vector2(10, 20));
	own->set_scale(Vector2(2, 2));
	Node2D *holder = memnew(Node2D);
	ParallaxLayer *nested = memnew(ParallaxLayer);
	nested->set_position(Vector2(3, 4));
	// The holder makes this layer a grandchild of the background.
	holder->add_child(nested);
	background->add_child(own);
	background->add_child(holder);

	// With full motion the zero screen offset cancels out, leaving camera origin plus rest
	// position times scale: 100 + 10 * 0.5 = 105 and 0 + 20 * 0.5 = 10.
	background->_camera_moved(Transform2D(0.5, 0, 0, 0.5, 100, 0), Vector2());
	EXPECT_EQ(own->get_position(), Vector2(105, 10)); // rest position scales with the camera
	// The rest scale is multiplied by the camera's: 2 * 0.5 = 1.
	EXPECT_EQ(own->get_scale(), Vector2(1, 1));
	// Only direct children are scrolled, so the nested layer stays where it was put.
	EXPECT_EQ(nested->get_position(), Vector2(3, 4));

	// Leaving the tree gives the layer its rest position and scale back, so scrolled values do not
	// become its new rest values.
	background->remove_child(own);
	EXPECT_EQ(own->get_position(), Vector2(10, 20));
	EXPECT_EQ(own->get_scale(), Vector2(2, 2));
	// No longer a child of the background, so TearDown would not free it.
	memdelete(own);
}

TEST_F(ParallaxTest, LayerWarningOutsideABackground) {
	Node2D *plain = memnew(Node2D);
	ParallaxLayer *stray = memnew(ParallaxLayer);
	plain->add_child(stray);
	EXPECT_EQ(stray->get_configuration_warning(), String());
	EXPECT_EQ(layer->get_configuration_warning(), String());
	memdelete(plain);
}

} // namespace QV_TEST_UNIT
