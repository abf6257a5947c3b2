// VisibilityNotifier and VisibilityEnabler as 3D nodes: their boxes follow
// their transforms into the world's index, the first and last of several
// cameras bring the screen signals, leaving the tree or a world that the
// viewport replaces sends the exits, and the enabler pauses the animation
// players of its scene while no camera sees it.

#include "scene/3d/camera.h"
#include "scene/3d/visibility_notifier.h"
#include "scene/animation/animation_player.h"
#include "tests/scene/3d/spatial_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Logs the notifier's four signals as "name signal" (the camera's name
// after the camera signals).
class NotifierLog : public Object {
	QVCLASS(NotifierLog, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("screen", &NotifierLog::screen);
		ClassDB::bind_method("camera", &NotifierLog::camera);
	}

public:
	std::vector<std::string> log;
	void screen(const String &p_what) { log.push_back(p_what.utf8().get_data()); }
	void camera(Object *p_camera, const String &p_what) { log.push_back(std::string(p_what.utf8().get_data()) + " " + String(Object::cast_to<Node>(p_camera)->get_name()).utf8().get_data()); }
	void watch(Node *p_notifier) {
		const String name = p_notifier->get_name();
		for (const char *s : { "screen_entered", "screen_exited" }) {
			p_notifier->connect(s, this, "screen", varray(name + " " + s));
		}
		for (const char *s : { "camera_entered", "camera_exited" }) {
			p_notifier->connect(s, this, "camera", varray(name + " " + s));
		}
	}
	std::vector<std::string> take() {
		std::vector<std::string> out;
		out.swap(log);
		return out;
	}
};

class VisibilityNotifierTest : public SpatialFixture {
protected:
	NotifierLog *log = nullptr;

	void SetUp() override {
		SpatialFixture::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<NotifierLog>();
		}
		log = memnew(NotifierLog);
	}
	void TearDown() override {
		SpatialFixture::TearDown();
		memdelete(log);
	}
	// A current camera at the origin looking down -z, in p_parent.
	Camera *camera(Node *p_parent, const String &p_name) {
		Camera *c = memnew(Camera);
		c->set_name(p_name);
		c->set_perspective(90, 0.1f, 100);
		p_parent->add_child(c);
		c->make_current();
		return c;
	}
	VisibilityNotifier *notifier(Node *p_parent, const String &p_name, const Vector3 &p_at) {
		VisibilityNotifier *n = memnew(VisibilityNotifier);
		n->set_name(p_name);
		n->set_translation(p_at);
		log->watch(n);
		p_parent->add_child(n);
		return n;
	}
	// A viewport of its own size, showing p_world (the root's when null).
	Viewport *viewport(const String &p_name, const Ref<World> &p_world) {
		Viewport *vp = memnew(Viewport);
		vp->set_name(p_name);
		vp->set_size(Size2(100, 100));
		vp->set_world(p_world.is_valid() ? p_world : root()->find_world());
		root()->add_child(vp);
		return vp;
	}
};

typedef std::vector<std::string> Log;

} // namespace

TEST_F(VisibilityNotifierTest, TheBoxMovesWithTheNode) {
	camera(root(), "cam");
	VisibilityNotifier *n = notifier(root(), "n", Vector3(0, 0, 5)); // behind the camera
	EXPECT_FALSE(n->is_on_screen());
	frame();
	EXPECT_TRUE(log->take().empty());
	n->set_translation(Vector3(0, 0, -5));
	EXPECT_FALSE(n->is_on_screen()); // until the next world update
	frame();
	EXPECT_EQ(log->take(), (Log{ "n screen_entered", "n camera_entered cam" }));
	EXPECT_TRUE(n->is_on_screen());
	// A box moved out of view by the node's own scale and offset leaves.
	n->set_aabb(AABB(Vector3(-1, -1, 10), Vector3(1, 1, 1)));
	frame();
	EXPECT_EQ(log->take(), (Log{ "n camera_exited cam", "n screen_exited" }));
	n->set_scale(Vector3(-1, 1, -1)); // turned round: the box is ahead again
	frame();
	EXPECT_EQ(log->take(), (Log{ "n screen_entered", "n camera_entered cam" }));

	errors.clear();
	n->_exit_camera(n);
	EXPECT_EQ(errors.last(), "Condition \"!cameras.has(p_camera)\" is true.");
	EXPECT_TRUE(log->take().empty());
}

TEST_F(VisibilityNotifierTest, TheFirstAndLastOfSeveralCamerasBringTheScreenSignals) {
	camera(root(), "one");
	Viewport *vp = viewport("vp", Ref<World>()); // the same world, a camera of its own
	Camera *two = camera(vp, "two");
	VisibilityNotifier *n = notifier(root(), "n", Vector3(0, 0, -5));
	frame();
	Log first = log->take();
	ASSERT_EQ(first.size(), 3u);
	EXPECT_EQ(first[0], "n screen_entered");

	two->set_global_transform(Transform(Basis(Vector3(0, 1, 0), Math_PI), Vector3()));
	frame();
	EXPECT_EQ(log->take(), (Log{ "n camera_exited two" }));
	EXPECT_TRUE(n->is_on_screen());

	// Leaving the tree while seen sends every exit before it is out.
	two->set_global_transform(Transform());
	frame();
	log->take();
	root()->remove_child(n);
	const Log exits = log->take();
	ASSERT_EQ(exits.size(), 3u);
	EXPECT_EQ(exits[2], "n screen_exited");
	EXPECT_FALSE(n->is_on_screen());
	memdelete(n);
}

TEST_F(VisibilityNotifierTest, AViewportThatReplacesItsWorldTakesTheNotifierAlong) {
	Ref<World> first;
	first.instance();
	Viewport *vp = viewport("vp", first);
	camera(vp, "cam");
	notifier(vp, "n", Vector3(0, 0, -5));
	frame();
	EXPECT_EQ(log->take(), (Log{ "n screen_entered", "n camera_entered cam" }));

	// The old world drops the box (telling it the camera left); the new
	// one sees it at its next update.
	Ref<World> second;
	second.instance();
	vp->set_world(second);
	EXPECT_EQ(log->take(), (Log{ "n camera_exited cam", "n screen_exited" }));
	frame();
	EXPECT_EQ(log->take(), (Log{ "n screen_entered", "n camera_entered cam" }));
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(VisibilityNotifierTest, TheEnablerPausesItsScenesPlayersWhileUnseen) {
	Node *scene = add(root(), "scene");
	AnimationPlayer *player = memnew(AnimationPlayer);
	scene->add_child(player);
	Node *inner = add(scene, "inner");
	inner->set_filename("res://inner.tscn"); // another scene: left alone
	AnimationPlayer *inner_player = memnew(AnimationPlayer);
	inner->add_child(inner_player);
	VisibilityEnabler *e = memnew(VisibilityEnabler);
	e->set_translation(Vector3(0, 0, 5)); // behind the camera
	scene->add_child(e);
	EXPECT_FALSE(player->is_active());
	EXPECT_TRUE(inner_player->is_active());

	Camera *cam = camera(root(), "cam");
	frame();
	EXPECT_FALSE(player->is_active());
	cam->set_global_transform(Transform(Basis(Vector3(0, 1, 0), Math_PI), Vector3()));
	frame();
	EXPECT_TRUE(player->is_active());

	// With the flag off, leaving the view no longer pauses players.
	e->set_enabler(VisibilityEnabler::ENABLER_PAUSE_ANIMATIONS, false);
	cam->set_global_transform(Transform());
	frame();
	EXPECT_TRUE(player->is_active());
	e->set_enabler(VisibilityEnabler::ENABLER_PAUSE_ANIMATIONS, true);
	cam->set_global_transform(Transform(Basis(Vector3(0, 1, 0), Math_PI), Vector3()));
	frame();
	cam->set_global_transform(Transform());
	frame();
	EXPECT_FALSE(player->is_active());

	// A controlled node that leaves while unseen is running again first;
	// the enabler leaving does the same for the rest.
	AnimationPlayer *second = memnew(AnimationPlayer);
	scene->remove_child(e);
	scene->add_child(second);
	scene->add_child(e);
	EXPECT_FALSE(second->is_active());
	scene->remove_child(player);
	EXPECT_TRUE(player->is_active());
	memdelete(player);
	scene->remove_child(e);
	EXPECT_TRUE(second->is_active());
	memdelete(e);

	errors.clear();
	VisibilityEnabler *bad = memnew(VisibilityEnabler);
	bad->set_enabler(VisibilityEnabler::Enabler(2), true);
	EXPECT_FALSE(bad->is_enabler_enabled(VisibilityEnabler::Enabler(-1)));
	EXPECT_EQ(errors.count(), 2u);
	memdelete(bad);
}

} // namespace QV_TEST_UNIT
