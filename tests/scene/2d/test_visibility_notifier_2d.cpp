// VisibilityNotifier2D: the rectangle reaches the world through the node's
// global transform (moves, rotation, scale, negative sizes), and removal from
// the tree tells every viewport's exit before the screen's.

#include "scene/2d/animated_sprite.h"
#include "scene/2d/visibility_notifier_2d.h"
#include "scene/animation/animation_player.h"
#include "tests/scene/2d/canvas_2d_fixture.h"

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

// Records the notifier's exits in order, viewport ones with their viewport.
class ExitRecorder : public Node {
	QVCLASS(ExitRecorder, Node);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("_viewport_exited", &ExitRecorder::_viewport_exited);
		ClassDB::bind_method("_screen_exited", &ExitRecorder::_screen_exited);
	}

public:
	std::vector<Object *> exits; // nullptr stands for "screen_exited"
	void _viewport_exited(Object *p_viewport) { exits.push_back(p_viewport); }
	void _screen_exited() { exits.push_back(nullptr); }
};

class VisibilityNotifier2DTest : public Canvas2DFixture {
protected:
	void SetUp() override {
		Canvas2DFixture::SetUp();
		ClassDB::register_class<ExitRecorder>();
		root()->set_size(Size2(100, 100));
	}
};

} // namespace

TEST_F(VisibilityNotifier2DTest, WorldSeesTheTransformedRectangle) {
	struct Case {
		const char *name;
		Vector2 position;
		float rotation;
		Vector2 scale;
		Rect2 rect;
		bool seen;
	};
	const Case cases[] = {
		{ "inside", { 50, 50 }, 0, { 1, 1 }, Rect2(-10, -10, 20, 20), true },
		{ "moved away", { 500, 500 }, 0, { 1, 1 }, Rect2(-10, -10, 20, 20), false },
		{ "rotated off the view", { -210, 50 }, float(Math_PI), { 1, 1 }, Rect2(0, 0, 300, 10), false },
		{ "unrotated in the view", { -210, 50 }, 0, { 1, 1 }, Rect2(0, 0, 300, 10), true },
		{ "scaled into the view", { -200, 50 }, 0, { 30, 1 }, Rect2(0, 0, 10, 10), true },
		{ "negative size", { 50, 50 }, 0, { 1, 1 }, Rect2(10, 10, -20, -20), true },
		{ "negative size away", { 350, 50 }, 0, { 1, 1 }, Rect2(-10, 10, -20, -20), false },
	};
	for (const Case &c : cases) {
		VisibilityNotifier2D *n = memnew(VisibilityNotifier2D);
		n->set_rect(c.rect);
		root()->add_child(n);
		frame();
		// Moved after entering: the transform change must reach the world.
		n->set_position(c.position);
		n->set_rotation(c.rotation);
		n->set_scale(c.scale);
		frame();
		frame();
		EXPECT_EQ(n->is_on_screen(), c.seen) << c.name;
		EXPECT_EQ(n->get_rect(), c.rect) << c.name;
		memdelete(n);
	}
}

TEST_F(VisibilityNotifier2DTest, LeavingTheTreeExitsEveryViewportThenTheScreen) {
	ExitRecorder recorder;
	VisibilityNotifier2D *n = memnew(VisibilityNotifier2D);
	n->set_position(Vector2(50, 50));
	n->connect("viewport_exited", &recorder, "_viewport_exited");
	n->connect("screen_exited", &recorder, "_screen_exited");
	root()->add_child(n);
	EXPECT_FALSE(n->is_on_screen());
	frame();
	EXPECT_TRUE(n->is_on_screen());
	root()->remove_child(n);
	EXPECT_FALSE(n->is_on_screen());
	const std::vector<Object *> expected = { root(), nullptr };
	EXPECT_EQ(recorder.exits, expected);
	// Told to leave a viewport it is not in: the index and the notifier
	// disagree, which is reported, and nothing is signalled.
	errors.clear();
	n->_exit_viewport(root());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Condition \"!viewports.has(p_viewport)\" is true.");
	EXPECT_EQ(recorder.exits, expected);
	memdelete(n);
}

TEST_F(VisibilityNotifier2DTest, EnablerDefaultsAndIndexGuard) {
	VisibilityEnabler2D *e = memnew(VisibilityEnabler2D);
	const bool defaults[] = { true, true, true, false, false, true };
	for (int i = 0; i < VisibilityEnabler2D::ENABLER_MAX; i++) {
		EXPECT_EQ(e->is_enabler_enabled(i), defaults[i]) << i;
	}
	EXPECT_FALSE(e->is_on_screen());
	EXPECT_EQ(e->get_rect(), Rect2(-10, -10, 20, 20));
	e->set_enabler(6, true);
	e->set_enabler(-1, true);
	EXPECT_FALSE(e->is_enabler_enabled(6));
	EXPECT_EQ(errors.count(), 3u);
	memdelete(e);
}

TEST_F(VisibilityNotifier2DTest, EnablerRestsItsSceneOffScreen) {
	// A scene root (it has a file) holding the enabler, a player, a sprite,
	// and an instanced sub-scene whose player is not ours.
	Node2D *scene = memnew(Node2D);
	scene->set_filename("res://level.tscn");
	VisibilityEnabler2D *enabler = memnew(VisibilityEnabler2D);
	enabler->set_position(Vector2(500, 500));
	enabler->set_enabler(VisibilityEnabler2D::ENABLER_PARENT_PROCESS, true);
	AnimationPlayer *player = memnew(AnimationPlayer);
	AnimatedSprite *sprite = memnew(AnimatedSprite);
	Node2D *sub = memnew(Node2D);
	sub->set_filename("res://sub.tscn");
	AnimationPlayer *foreign = memnew(AnimationPlayer);
	sub->add_child(foreign);
	scene->add_child(enabler);
	scene->add_child(player);
	scene->add_child(sprite);
	scene->add_child(sub);
	scene->set_process(true);
	root()->add_child(scene);

	EXPECT_FALSE(player->is_active());
	EXPECT_FALSE(sprite->is_playing());
	EXPECT_TRUE(foreign->is_active());
	EXPECT_FALSE(scene->is_processing()); // switched off at its "ready"

	enabler->set_position(Vector2(50, 50));
	frame();
	frame();
	ASSERT_TRUE(enabler->is_on_screen());
	EXPECT_TRUE(player->is_active());
	EXPECT_TRUE(sprite->is_playing());
	EXPECT_TRUE(scene->is_processing());

	enabler->set_position(Vector2(500, 500));
	frame();
	frame();
	ASSERT_FALSE(enabler->is_on_screen());
	EXPECT_FALSE(player->is_active());
	EXPECT_FALSE(sprite->is_playing());
	EXPECT_FALSE(scene->is_processing());

	// A node leaving while off screen is woken first; the rest wake when the
	// enabler itself leaves.
	scene->remove_child(player);
	EXPECT_TRUE(player->is_active());
	scene->remove_child(enabler);
	EXPECT_TRUE(sprite->is_playing());
	EXPECT_EQ(errors.count(), 0u);
	memdelete(player);
	memdelete(enabler);
	memdelete(scene);
}

} // namespace QV_TEST_UNIT
