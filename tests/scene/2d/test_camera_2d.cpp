// Camera2D: the view computation (anchor, zoom, limits, offset, rotation,
// drag margins, smoothing), the current-camera handshake of a viewport, what
// a scroll tells the viewport's parallax group, and the script interface.

#include "scene/2d/camera_2d.h"
#include "tests/scene/2d/canvas_2d_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

// Stands where a parallax background would: records each "_camera_moved".
class CameraWatcher : public Node {
	QVCLASS(CameraWatcher, Node);

protected:
	static void _bind_methods() { ClassDB::bind_method("_camera_moved", &CameraWatcher::_camera_moved); }

public:
	std::vector<std::pair<Transform2D, Vector2>> moves;
	void _camera_moved(const Transform2D &p_xform, const Vector2 &p_screen_offset) { moves.emplace_back(p_xform, p_screen_offset); }
};

const Size2 SCREEN(1000, 600);

class Camera2DTest : public Canvas2DFixture {
protected:
	void SetUp() override {
		Canvas2DFixture::SetUp();
		ClassDB::register_class<CameraWatcher>();
		root()->set_size(SCREEN);
	}
	// A current camera at p_at in the root viewport, after its first frame.
	Camera2D *camera(const Vector2 &p_at, const std::function<void(Camera2D *)> &p_setup = nullptr) {
		Camera2D *c = memnew(Camera2D);
		c->set_position(p_at);
		if (p_setup) {
			p_setup(c);
		}
		c->_set_current(true);
		root()->add_child(c);
		frame();
		return c;
	}
	Vector2 view_corner() const { return root()->get_canvas_transform().affine_inverse().get_origin(); }
	String viewport_group() const { return "__cameras_" + itos(root()->get_viewport_rid().get_id()); }
};

void expect_vec(const Vector2 &p_got, const Vector2 &p_want, const char *p_what) {
	EXPECT_NEAR(p_got.x, p_want.x, 1e-3) << p_what;
	EXPECT_NEAR(p_got.y, p_want.y, 1e-3) << p_what;
}

// A by-name call with one argument, as scripts make it.
Variant call1(Object *p_object, const StringName &p_method, const Variant &p_arg) {
	const Variant *args[1] = { &p_arg };
	VariantCallError error;
	return p_object->call(p_method, args, 1, error);
}

} // namespace

TEST_F(Camera2DTest, ViewCornerFollowsAnchorZoomLimitsAndOffset) {
	struct Case {
		const char *name;
		Vector2 at;
		std::function<void(Camera2D *)> setup;
		Vector2 corner; // top-left of the shown world rectangle
		Vector2 scale; // basis of the canvas transform
	};
	const Case cases[] = {
		{ "defaults centre the camera", { 300, 200 }, nullptr, { -200, -100 }, { 1, 1 } },
		{ "fixed top-left", { 300, 200 }, [](Camera2D *c) { c->set_anchor_mode(Camera2D::ANCHOR_MODE_FIXED_TOP_LEFT); }, { 300, 200 }, { 1, 1 } },
		{ "wider than the limits: right wins", { 50, 50 }, [](Camera2D *c) { c->set_limit(MARGIN_LEFT, 0); c->set_limit(MARGIN_RIGHT, 100); }, { -900, -250 }, { 1, 1 } },
		{ "taller than the limits: top wins", { 50, 50 }, [](Camera2D *c) { c->set_limit(MARGIN_TOP, 0); c->set_limit(MARGIN_BOTTOM, 100); }, { -450, 0 }, { 1, 1 } },
		{ "offset goes past the limit", { 900, 300 }, [](Camera2D *c) { c->set_limit(MARGIN_RIGHT, 1000); c->set_offset(Vector2(50, 0)); }, { 50, 0 }, { 1, 1 } },
		{ "zoom doubles the rectangle", { 300, 200 }, [](Camera2D *c) { c->set_zoom(Vector2(2, 2)); }, { -700, -400 }, { 0.5, 0.5 } },
		{ "zoom against a limit", { 300, 200 }, [](Camera2D *c) { c->set_zoom(Vector2(2, 2)); c->set_limit(MARGIN_LEFT, 0); }, { 0, -400 }, { 0.5, 0.5 } },
	};
	for (const Case &c : cases) {
		Camera2D *cam = camera(c.at, c.setup);
		const Transform2D xform = root()->get_canvas_transform();
		expect_vec(view_corner(), c.corner, c.name);
		EXPECT_FLOAT_EQ(xform.elements[0].x, c.scale.x) << c.name;
		EXPECT_FLOAT_EQ(xform.elements[1].y, c.scale.y) << c.name;
		expect_vec(cam->get_camera_screen_center(), c.corner + SCREEN * cam->get_zoom() * 0.5, c.name);
		memdelete(cam);
	}
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(Camera2DTest, RotatingViewKeepsTheCameraAtTheScreenCentre) {
	Camera2D *cam = camera(Vector2(300, 200), [](Camera2D *c) {
		c->set_rotation(float(Math_PI / 3));
		c->set_rotating(true);
		c->set_zoom(Vector2(1.5, 1.5));
	});
	expect_vec(root()->get_canvas_transform().xform(Vector2(300, 200)), SCREEN * 0.5, "rotated");
	cam->set_rotating(false);
	expect_vec(root()->get_canvas_transform().xform(Vector2(300, 200)), SCREEN * 0.5, "unrotated");
	memdelete(cam);
}

TEST_F(Camera2DTest, DragMarginsAndOffsetsPlaceTheFollowedPosition) {
	// Horizontal dragging off: offset_h places the camera by the margins, zoom aside.
	for (float zoom : { 1.0f, 3.0f }) {
		Camera2D *cam = camera(Vector2(300, 200), [zoom](Camera2D *c) {
			c->set_zoom(Vector2(zoom, zoom));
			c->set_drag_margin(MARGIN_RIGHT, 0.5);
		});
		cam->set_h_offset(-1);
		EXPECT_FLOAT_EQ(cam->get_camera_position().x, 50) << zoom;
		memdelete(cam);
	}
	// Dragging on: the target moves freely inside the margins...
	Camera2D *cam = camera(Vector2(300, 200), [](Camera2D *c) { c->set_h_drag_enabled(true); });
	cam->set_position(Vector2(350, 200));
	frame();
	EXPECT_FLOAT_EQ(cam->get_camera_position().x, 300);
	// ...and is pulled along past them (margin 0.2 of half the screen = 100).
	cam->set_position(Vector2(450, 200));
	frame();
	EXPECT_FLOAT_EQ(cam->get_camera_position().x, 350);
	// A changed offset places the camera once, then dragging resumes.
	cam->set_h_offset(1);
	EXPECT_FLOAT_EQ(cam->get_camera_position().x, 550);
	cam->set_position(Vector2(460, 200));
	frame();
	EXPECT_FLOAT_EQ(cam->get_camera_position().x, 550);
	memdelete(cam);
}

TEST_F(Camera2DTest, SmoothingFollowsBySpeedAndFrameTime) {
	struct Case {
		const char *name;
		Camera2D::Camera2DProcessMode mode;
		float speed;
		float expected_x; // smoothed position after one 0.05 s frame toward x = 100
	};
	const Case cases[] = {
		{ "idle", Camera2D::CAMERA2D_PROCESS_IDLE, 10, 50 },
		{ "speed 0 holds the view", Camera2D::CAMERA2D_PROCESS_IDLE, 0, 0 },
		{ "factor above 1 overshoots", Camera2D::CAMERA2D_PROCESS_IDLE, 30, 150 },
		// Both passes run (the speed switched idle processing on), each with the physics step.
		{ "physics step on both passes", Camera2D::CAMERA2D_PROCESS_PHYSICS, 10, 75 },
	};
	for (const Case &c : cases) {
		Camera2D *cam = camera(Vector2(0, 0), [&c](Camera2D *cm) {
			cm->set_process_mode(c.mode);
			cm->set_enable_follow_smoothing(true);
		});
		cam->set_follow_smoothing(c.speed);
		cam->set_position(Vector2(100, 0));
		frame(0.05f);
		EXPECT_NEAR(cam->get_camera_screen_center().x, c.expected_x, 1e-3) << c.name;
		memdelete(cam);
	}
}

// The idle mode updates on the idle pass; every other value, named or not, on
// the physics pass. The mode is kept as given.
TEST_F(Camera2DTest, ProcessModePicksThePassItUpdatesOn) {
	const struct {
		int mode;
		bool idle_pass;
	} cases[] = {
		{ Camera2D::CAMERA2D_PROCESS_PHYSICS, false },
		{ Camera2D::CAMERA2D_PROCESS_IDLE, true },
		{ 5, false },
		{ -1, false },
	};
	Camera2D *cam = camera(Vector2(0, 0));
	for (const auto &c : cases) {
		cam->set_process_mode(Camera2D::Camera2DProcessMode(c.mode));
		EXPECT_EQ(int(cam->get_process_mode()), c.mode);
		EXPECT_EQ(cam->is_processing_internal(), c.idle_pass) << c.mode;
		EXPECT_EQ(cam->is_physics_processing_internal(), !c.idle_pass) << c.mode;
	}
	EXPECT_EQ(errors.count(), 0u);
	memdelete(cam);
}

TEST_F(Camera2DTest, SettersShowTheSettingWithoutAdvancingSmoothing) {
	Camera2D *cam = camera(Vector2(0, 0), [](Camera2D *c) { c->set_enable_follow_smoothing(true); });
	cam->set_follow_smoothing(0); // no per-frame scroll: only transform changes scroll
	EXPECT_FALSE(cam->is_processing_internal());
	cam->set_follow_smoothing(10);
	cam->set_position(Vector2(100, 0));
	for (int i = 0; i < 10; i++) {
		cam->set_zoom(Vector2(1, 1));
	}
	frame(0.05f);
	EXPECT_NEAR(cam->get_camera_screen_center().x, 50, 1e-3);
	cam->reset_smoothing();
	EXPECT_NEAR(cam->get_camera_screen_center().x, 100, 1e-3);
	memdelete(cam);
}

TEST_F(Camera2DTest, OneCurrentCameraPerViewport) {
	Camera2D *a = camera(Vector2(100, 100));
	Camera2D *b = memnew(Camera2D);
	b->set_position(Vector2(700, 700));
	root()->add_child(b);
	EXPECT_TRUE(a->is_current());
	EXPECT_FALSE(b->is_current());
	b->make_current();
	EXPECT_FALSE(a->is_current());
	EXPECT_TRUE(b->is_current());
	expect_vec(view_corner(), Vector2(200, 400), "b drives the view");

	// Clearing clears every camera and leaves the view.
	a->_make_current(a);
	b->clear_current();
	EXPECT_FALSE(a->is_current());
	EXPECT_FALSE(b->is_current());
	expect_vec(view_corner(), Vector2(200, 400), "view kept");

	// Only a current camera resets the view when it leaves.
	root()->remove_child(a);
	expect_vec(view_corner(), Vector2(200, 400), "non-current left");
	b->make_current();
	root()->remove_child(b);
	EXPECT_EQ(root()->get_canvas_transform(), Transform2D());
	EXPECT_TRUE(b->is_current());

	// Outside the tree make_current only marks; both may then be current.
	a->make_current();
	root()->add_child(a);
	root()->add_child(b);
	EXPECT_TRUE(a->is_current());
	EXPECT_TRUE(b->is_current());
	memdelete(a);
	memdelete(b);
}

TEST_F(Camera2DTest, ScrollTellsTheViewportGroupWithScreenOffset) {
	CameraWatcher *watcher = memnew(CameraWatcher);
	root()->add_child(watcher);
	watcher->add_to_group(viewport_group());
	Camera2D *cam = camera(Vector2(300, 200));
	ASSERT_FALSE(watcher->moves.empty());
	EXPECT_EQ(watcher->moves.back().first, root()->get_canvas_transform());
	EXPECT_EQ(watcher->moves.back().second, SCREEN * 0.5);
	EXPECT_TRUE(cam->is_in_group(viewport_group()));
	cam->set_zoom(Vector2(2, 2)); // not scaled by the zoom
	EXPECT_EQ(watcher->moves.back().second, SCREEN * 0.5);
	cam->set_anchor_mode(Camera2D::ANCHOR_MODE_FIXED_TOP_LEFT);
	EXPECT_EQ(watcher->moves.back().second, Vector2());
	memdelete(cam);
	memdelete(watcher);
}

TEST_F(Camera2DTest, CustomViewportAndItsFreeing) {
	Viewport *other = memnew(Viewport);
	other->set_size(Size2(200, 100));
	root()->add_child(other);
	Camera2D *cam = camera(Vector2(300, 200));
	cam->set_custom_viewport(other);
	EXPECT_EQ(cam->get_custom_viewport(), other);
	EXPECT_TRUE(cam->is_in_group("__cameras_" + itos(other->get_viewport_rid().get_id())));
	cam->force_update_scroll();
	expect_vec(other->get_canvas_transform().affine_inverse().get_origin(), Vector2(200, 150), "custom view");

	memdelete(other);
	EXPECT_EQ(cam->get_custom_viewport(), nullptr);
	errors.clear();
	cam->force_update_scroll();
	EXPECT_TRUE(errors.has("Condition \"custom_viewport && !ObjectDB::get_instance(custom_viewport_id)\" is true."));
	errors.clear();
	cam->align();
	EXPECT_EQ(errors.count(), 1u);

	// Not a viewport: back to its own.
	cam->set_custom_viewport(cam);
	EXPECT_EQ(cam->get_custom_viewport(), nullptr);
	EXPECT_TRUE(cam->is_in_group(viewport_group()));
	errors.clear();
	cam->set_custom_viewport(nullptr);
	EXPECT_TRUE(errors.has("Parameter \"p_viewport\" is null."));
	memdelete(cam);
}

TEST_F(Camera2DTest, MarginIndexGuards) {
	Camera2D *cam = memnew(Camera2D);
	cam->set_limit(Margin(4), 0);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_FLOAT_EQ(cam->get_drag_margin(Margin(4)), 0.0f);
	EXPECT_EQ(errors.count(), 2u);
	for (int m = 0; m < 4; m++) {
		EXPECT_FLOAT_EQ(cam->get_drag_margin(Margin(m)), 0.2f);
	}
	memdelete(cam);
}

TEST_F(Camera2DTest, ScriptInterface) {
	Camera2D *cam = memnew(Camera2D);
	cam->set("limit_right", 77);
	EXPECT_EQ(cam->get_limit(MARGIN_RIGHT), 77);
	cam->set("drag_margin_top", 0.5);
	EXPECT_FLOAT_EQ(cam->get_drag_margin(MARGIN_TOP), 0.5f);
	call1(cam, "_set_old_smoothing", 0);
	EXPECT_FALSE(cam->is_follow_smoothing_enabled());
	call1(cam, "_set_old_smoothing", 3);
	EXPECT_TRUE(cam->is_follow_smoothing_enabled());
	EXPECT_FLOAT_EQ(cam->get_follow_smoothing(), 3.0f);
	cam->set("current", true); // outside the tree: only marked
	EXPECT_TRUE(cam->is_current());

	List<PropertyInfo> props;
	cam->get_property_list(&props);
	bool seen_viewport = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "custom_viewport") {
			seen_viewport = true;
			EXPECT_EQ(E->get().usage, 0u);
		}
	}
	EXPECT_TRUE(seen_viewport);
	bool valid = false;
	EXPECT_EQ(int(ClassDB::get_integer_constant("Camera2D", "CAMERA2D_PROCESS_IDLE", &valid)), 1);
	EXPECT_TRUE(valid);
	memdelete(cam);
}

} // namespace QV_TEST_UNIT
