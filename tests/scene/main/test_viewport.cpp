// Viewport: size, size override and the stretch transform; the scene
// tree's screen stretch onto the root; and the input entry: the "_input"
// and unhandled passes, the handled flag of the tree or of the viewport, a
// viewport not shown on the screen, picking's queue, and the viewport
// without the controls' area.

#include "core/os/input_default.h"
#include "core/os/input_hooks.h"
#include "core/os/os.h"
#include "scene/2d/node_2d.h"
#include "scene/main/scene_tree.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/input_event_builders.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "tests/support/test_os.h"

#include <cmath>
#include <cstdlib>

namespace QV_TEST_UNIT {

namespace {

using Log = std::vector<std::string>;

class ViewportTest : public SceneFixture {
protected:
	TestOS *os() const { return static_cast<TestOS *>(OS::get_singleton()); }
	Size2 saved_window;

	void SetUp() override {
		SceneFixture::SetUp();
		saved_window = os()->window_size;
	}
	void TearDown() override {
		os()->window_size = saved_window;
		SceneFixture::TearDown();
	}
	void resize_window(const Size2 &p_size) {
		os()->window_size = p_size;
		tree->idle(0.01f);
	}
	static bool finite(const Transform2D &p_t) {
		for (int i = 0; i < 3; i++) {
			if (!std::isfinite(p_t.elements[i].x) || !std::isfinite(p_t.elements[i].y)) {
				return false;
			}
		}
		return true;
	}
};

} // namespace

TEST_F(ViewportTest, SizeIsFlooredAndOnlyAChangeSignals) {
	Viewport *vp = memnew(Viewport);
	int signals = 0;
	LogNode *sink = add(root(), "sink");
	sink->on_touch = [&](LogNode *, int) { signals++; };
	Vector<Variant> binds;
	binds.push_back(0);
	vp->connect("size_changed", sink, "touch", binds);
	vp->set_size(Size2(100.7, 50.2));
	EXPECT_EQ(vp->get_size(), Size2(100, 50));
	vp->set_size(Size2(100.2, 50.9));
	EXPECT_EQ(signals, 1);
	vp->set_size(Size2(-0.5, 10));
	EXPECT_EQ(vp->get_size(), Size2(-1, 10));
	// No size yet: the window's; with the override: the overridden size.
	Viewport *fresh = memnew(Viewport);
	EXPECT_EQ(fresh->get_visible_rect().size, os()->window_size);
	fresh->set_size_override(true);
	EXPECT_EQ(fresh->get_size_override(), Size2(1, 1));
	EXPECT_EQ(fresh->get_visible_rect().size, Size2(1, 1));
	memdelete(fresh);
	memdelete(vp);
}

TEST_F(ViewportTest, StretchTransformScalesTheOverriddenAreaOntoTheRealSize) {
	Viewport *vp = memnew(Viewport);
	vp->set_size(Size2(800, 600));
	vp->set_size_override_stretch(true);
	vp->set_size_override(true, Size2(400, 300));
	EXPECT_EQ(vp->get_stretch_transform(), Transform2D(2, 0, 0, 2, 0, 0));
	vp->set_size_override(true, Size2(400, 300), Size2(50, 0)); // the margin alone changes nothing
	EXPECT_EQ(vp->get_stretch_transform().elements[2], Vector2());
	vp->set_size_override(false, Size2(400, 300));
	vp->set_size_override(true, Size2(400, 300), Size2(50, 0));
	EXPECT_FLOAT_EQ(vp->get_stretch_transform().elements[0].x, 1.6f);
	EXPECT_FLOAT_EQ(vp->get_stretch_transform().elements[2].x, 80);
	// An overridden area of no size has no scale: the transform stays finite.
	vp->set_size_override(true, Size2(0, 300), Size2(0, 0));
	EXPECT_TRUE(finite(vp->get_stretch_transform()));
	EXPECT_TRUE(finite(vp->get_final_transform().affine_inverse()));
	vp->set_size_override_stretch(false);
	EXPECT_EQ(vp->get_stretch_transform(), Transform2D());
	memdelete(vp);
}

TEST_F(ViewportTest, ScreenStretchFitsTheRootToTheWindow) {
	struct Case {
		SceneTree::StretchMode mode;
		SceneTree::StretchAspect aspect;
		Size2 window;
		Size2 design;
		float shrink;
		Size2 root_size;
		Rect2 screen;
		bool stretched;
	};
	const Case cases[] = {
		{ SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(1280, 720), Size2(1024, 600), 1, Size2(1228, 720), Rect2(26, 0, 1228, 720), true },
		// A mode of no name leaves the root as the last one made it.
		{ SceneTree::StretchMode(5), SceneTree::STRETCH_ASPECT_KEEP, Size2(1280, 720), Size2(640, 480), 2, Size2(1228, 720), Rect2(26, 0, 1228, 720), true },
		{ SceneTree::STRETCH_MODE_DISABLED, SceneTree::STRETCH_ASPECT_IGNORE, Size2(1025, 601), Size2(), 2, Size2(512, 300), Rect2(0, 0, 1025, 601), false },
		{ SceneTree::STRETCH_MODE_VIEWPORT, SceneTree::STRETCH_ASPECT_KEEP, Size2(1280, 720), Size2(1024, 600), 1, Size2(1024, 600), Rect2(26, 0, 1228, 720), false },
		{ SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_EXPAND, Size2(1280, 720), Size2(1024, 600), 1, Size2(1280, 720), Rect2(0, 0, 1280, 720), true },
		// No design size, or a shrink of zero: defined sizes, never NaN cast to int.
		{ SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(640, 480), Size2(0, 600), 1, Size2(640, 480), Rect2(0, 0, 640, 480), false },
		// A negative design side would give the root a negative size and bars
		// wider than the window: it counts as no design too.
		{ SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(1280, 720), Size2(-1024, 600), 1, Size2(1280, 720), Rect2(0, 0, 1280, 720), false },
		{ SceneTree::STRETCH_MODE_VIEWPORT, SceneTree::STRETCH_ASPECT_KEEP, Size2(640, 480), Size2(320, 240), 0, Size2(320, 240), Rect2(0, 0, 640, 480), false },
		{ SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(0, 0), Size2(320, 240), 1, Size2(0, 0), Rect2(0, 0, 0, 0), true },
	};
	for (const Case &c : cases) {
		os()->window_size = c.window;
		tree->idle(0.01f);
		tree->set_screen_stretch(c.mode, c.aspect, c.design, c.shrink);
		EXPECT_EQ(root()->get_size(), c.root_size) << int(c.mode) << " " << int(c.aspect);
		EXPECT_EQ(root()->get_attach_to_screen_rect(), c.screen) << int(c.mode) << " " << int(c.aspect);
		EXPECT_EQ(root()->is_size_override_enabled(), c.stretched);
		EXPECT_TRUE(finite(root()->get_final_transform()));
	}
	EXPECT_EQ(root()->get_size_override(), Size2(320, 240));
}

// Start-up sets the root's usage and stretch after the tree is made; each
// size, or change of a flag that shapes the buffers, of a target that has a
// size makes its buffers anew. The root's target gets its size once, at
// init, after all of them.
TEST_F(ViewportTest, TheRootTargetIsSizedOnceAfterStartUpSettings) {
	struct Case {
		SceneTree::StretchMode mode;
		Size2 design;
		Viewport::Usage usage;
		const char *size;
	};
	const Case cases[] = {
		{ SceneTree::STRETCH_MODE_DISABLED, Size2(), Viewport::USAGE_2D, "render_target_set_size 1280 720" },
		{ SceneTree::STRETCH_MODE_2D, Size2(1024, 600), Viewport::USAGE_3D_NO_EFFECTS, "render_target_set_size 1228 720" },
	};
	RasterizerLog &log = RasterizerRecording::last_created->log;
	for (const Case &c : cases) {
		os()->window_size = Size2(1280, 720);
		log.calls = Vector<String>();
		log.enabled = true;
		SceneTree *started = memnew(SceneTree);
		started->set_screen_stretch(c.mode, SceneTree::STRETCH_ASPECT_KEEP, c.design, 1);
		started->get_root()->set_hdr(false);
		started->get_root()->set_usage(c.usage);
		started->init();
		log.enabled = false;
		Log sizes;
		int rebuilds_after_size = 0;
		for (int i = 0; i < log.calls.size(); i++) {
			const std::string call = log.calls[i].utf8().get_data();
			if (call.rfind("render_target_set_size", 0) == 0 && call != "render_target_set_size 0 0") {
				sizes.push_back(call);
			}
			const int flag = call.rfind("render_target_set_flag ", 0) == 0 ? std::atoi(call.c_str() + 23) : -1;
			const bool shapes_buffers = flag >= RasterizerStorage::RENDER_TARGET_FLAG_NO_3D_EFFECTS && flag <= RasterizerStorage::RENDER_TARGET_FLAG_HDR;
			rebuilds_after_size += shapes_buffers && !sizes.empty();
		}
		EXPECT_EQ(sizes, Log{ c.size }) << int(c.mode);
		EXPECT_EQ(rebuilds_after_size, 0) << int(c.mode);
		started->finish();
		memdelete(started);
	}
}

TEST_F(ViewportTest, InputRunsLastNodeFirstAndStopsWhenTheTreeMarksItHandled) {
	LogNode *a = add(root(), "A");
	LogNode *b = add(root(), "B");
	LogNode *c = add(root(), "C");
	for (LogNode *n : { a, b, c }) {
		n->set_process_input(true);
		n->set_process_unhandled_input(true);
		n->set_process_unhandled_key_input(true);
	}
	EXPECT_TRUE(a->is_in_group("_vp_input" + itos(root()->get_instance_id())));
	tree->input_event(new_event<InputEventMouseMotion>());
	EXPECT_EQ(scene_log_with("input"), (Log{ "C:_input", "B:_input", "A:_input", "C:_unhandled_input", "B:_unhandled_input", "A:_unhandled_input" }));

	scene_log().clear();
	tree->input_event(new_event<InputEventKey>());
	EXPECT_EQ(scene_log_with("key_input"), (Log{ "C:_unhandled_key_input", "B:_unhandled_key_input", "A:_unhandled_key_input" }));

	// B takes it: A's "_input" and every unhandled pass are skipped; the
	// flag stays set until the next event.
	b->on_input = [](LogNode *n, const char *p_what) {
		if (String(p_what) == "_input") {
			n->get_viewport()->set_input_as_handled();
		}
	};
	scene_log().clear();
	tree->input_event(new_event<InputEventKey>());
	EXPECT_EQ(scene_log(), (Log{ "C:_input", "B:_input" }));
	EXPECT_TRUE(tree->is_input_handled());
	EXPECT_TRUE(root()->is_input_handled());

	// Paused: nodes that cannot process get nothing.
	b->on_input = nullptr;
	tree->set_pause(true);
	scene_log().clear();
	tree->input_event(new_event<InputEventKey>());
	EXPECT_TRUE(scene_log_with("input").empty());
	tree->set_pause(false);
}

TEST_F(ViewportTest, ALocalViewportKeepsItsOwnFlagAndOneOffScreenGetsNothing) {
	Viewport *sub = memnew(Viewport);
	root()->add_child(sub);
	LogNode *inner = add(sub, "Inner");
	inner->set_process_input(true);
	inner->set_process_unhandled_input(true);
	EXPECT_TRUE(inner->is_in_group("_vp_input" + itos(sub->get_instance_id())));
	scene_log().clear();
	tree->input_event(new_event<InputEventMouseButton>());
	EXPECT_TRUE(scene_log_with("Inner").empty()); // not shown on the screen
	sub->input(new_event<InputEventMouseButton>()); // a direct call still works
	EXPECT_EQ(scene_log_with("Inner"), (Log{ "Inner:_input" }));

	sub->set_attach_to_screen_rect(Rect2(0, 0, 100, 100));
	sub->set_size(Size2(100, 100));
	inner->on_input = [](LogNode *n, const char *) { n->get_viewport()->set_input_as_handled(); };
	scene_log().clear();
	tree->input_event(new_event<InputEventMouseButton>());
	// Handled locally: the tree's flag is clear, so the unhandled pass runs.
	EXPECT_EQ(scene_log_with("Inner"), (Log{ "Inner:_input", "Inner:_unhandled_input" }));
	EXPECT_TRUE(sub->is_input_handled());
	EXPECT_FALSE(tree->is_input_handled());

	sub->set_disable_input(true);
	scene_log().clear();
	tree->input_event(new_event<InputEventMouseButton>());
	EXPECT_TRUE(scene_log_with("Inner").empty());
}

TEST_F(ViewportTest, PointerEventsComeInViewportCoordinates) {
	Viewport *sub = memnew(Viewport);
	root()->add_child(sub);
	sub->set_attach_to_screen_rect(Rect2(100, 50, 200, 100));
	sub->set_size(Size2(400, 200)); // twice the screen rectangle
	Ref<InputEventMouseButton> ev = new_event<InputEventMouseButton>();
	ev->set_position(Vector2(150, 100));
	Ref<InputEventMouseButton> local = sub->_make_input_local(ev);
	EXPECT_EQ(local->get_position(), Vector2(100, 100));
	EXPECT_EQ(ev->get_position(), Vector2(150, 100)); // the original is untouched
}

// warp_mouse is the inverse of get_mouse_position, the offset of the node
// that shows the viewport included: the pointer lands on the point asked
// for, not that far from the window's corner.
TEST_F(ViewportTest, WarpingThePointerIsTheInverseOfReadingIt) {
	InputDefault *owned = Input::get_singleton() ? nullptr : memnew(InputDefault);
	static std::vector<Vector2> warps;
	warps.clear();
	InputHooks::warp_mouse_position = [](const Vector2 &p_to) { warps.push_back(p_to); };
	Node2D *holder = memnew(Node2D);
	holder->set_position(Vector2(30, 40));
	root()->add_child(holder);
	Viewport *sub = memnew(Viewport);
	holder->add_child(sub);
	sub->set_size(Size2(100, 100));
	sub->set_global_canvas_transform(Transform2D().scaled(Vector2(2, 2)));
	sub->warp_mouse(Vector2(5, 6));
	ASSERT_EQ(warps.size(), 1u);
	EXPECT_EQ(warps[0], Vector2(40, 52));
	InputDefault *input = Object::cast_to<InputDefault>(Input::get_singleton());
	ASSERT_TRUE(input);
	const Vector2 saved = input->get_mouse_position();
	input->set_mouse_position(warps[0]);
	EXPECT_EQ(sub->get_mouse_position(), Vector2(5, 6));
	input->set_mouse_position(saved);
	InputHooks::reset();
	if (owned) {
		memdelete(owned);
	}
}

TEST_F(ViewportTest, PickingQueuesPointerAndKeyEventsForTheNextPhysicsStep) {
	ASSERT_TRUE(root()->get_physics_object_picking());
	tree->input_event(new_event<InputEventMouseMotion>());
	tree->input_event(new_event<InputEventKey>());
	tree->input_event(new_event<InputEventJoypadButton>());
	EXPECT_EQ(root()->get_pending_pick_event_count(), 2);
	tree->iteration(0.01f);
	EXPECT_EQ(root()->get_pending_pick_event_count(), 0);
	root()->set_physics_object_picking(false);
	tree->input_event(new_event<InputEventMouseMotion>());
	EXPECT_EQ(root()->get_pending_pick_event_count(), 0);
}

// Without the controls' area (no GUI factory installed) the viewport still
// delivers input to its nodes and picking, and its GUI calls answer as for
// an empty GUI; once the factory is back, the GUI half is made on first use.
TEST_F(ViewportTest, WithoutTheControlsAreaInputStillReachesTheNodes) {
	struct FactoryOff {
		ViewportGui *(*saved)(Viewport *) = Viewport::gui_factory;
		FactoryOff() { Viewport::gui_factory = nullptr; }
		~FactoryOff() { Viewport::gui_factory = saved; }
	};
	Viewport *sub = memnew(Viewport);
	sub->set_size(Size2(100, 100));
	sub->set_attach_to_screen_rect(Rect2(0, 0, 100, 100));
	sub->set_physics_object_picking(true);
	root()->add_child(sub);
	LogNode *inner = add(sub, "Inner");
	inner->set_process_input(true);
	inner->set_process_unhandled_input(true);
	{
		FactoryOff off;
		scene_log().clear();
		tree->input_event(new_event<InputEventMouseButton>());
		EXPECT_EQ(sub->get_pending_pick_event_count(), 1);
		frame();
		sub->notification(Node::NOTIFICATION_WM_MOUSE_EXIT);
		sub->_gui_show_tooltip();
		sub->_gui_remove_focus();
		EXPECT_EQ(scene_log_with("Inner:_"), (Log{ "Inner:_input", "Inner:_unhandled_input" }));
		EXPECT_EQ(sub->get_pending_pick_event_count(), 0);
		EXPECT_EQ(sub->get_gui(), nullptr);
		EXPECT_FALSE(sub->gui_has_modal_stack());
		EXPECT_EQ(sub->get_modal_stack_top(), nullptr);
		EXPECT_FALSE(sub->gui_is_dragging());
	}
	EXPECT_NE(sub->get_gui(), nullptr);
}
} // namespace QV_TEST_UNIT
