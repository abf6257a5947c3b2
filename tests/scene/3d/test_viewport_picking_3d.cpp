// Physics object picking in 3D: a camera's rays through viewport points,
// and the picking run against collision objects of the root's world (box
// shapes in its physics space on the built-in server), with pointer events
// through the tree's input entry and physics frames driven by hand.

#include "scene/3d/camera.h"
#include "tests/scene/physics_3d/physics_3d_fixture.h"
#include "tests/support/input_event_builders.h"

namespace QV_TEST_UNIT {

namespace {

// Logs what picking calls on it as "name:what".
class LogCollisionObject : public BareCollisionObject {
	QVCLASS(LogCollisionObject, BareCollisionObject);

public:
	std::function<void(LogCollisionObject *)> on_input;
	void _record(const std::string &p_what) { scene_log().push_back(std::string(String(get_name()).utf8().get_data()) + ":" + p_what); }
	void _input_event(Object *p_camera, const Ref<InputEvent> &p_event, const Vector3 &p_position, const Vector3 &p_normal, int p_shape) override {
		std::string what = p_event->get_class().utf8().get_data();
		if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
			what += std::string(mb->is_pressed() ? " press " : " release ") + std::to_string(mb->get_button_index());
		}
		const std::string at = " at " + std::to_string(int(p_position.z)) + " n " + std::to_string(int(p_normal.z)) + " s " + std::to_string(p_shape);
		_record(what + at);
		// A copy runs: the handler may free this object with its members.
		const std::function<void(LogCollisionObject *)> handler = on_input;
		if (handler) {
			handler(this);
		}
	}
	void _mouse_enter() override { _record("enter"); }
	std::function<void()> on_exit;
	void _mouse_exit() override {
		_record("exit");
		const std::function<void()> handler = on_exit;
		if (handler) {
			handler();
		}
	}
};

class Picking3DTest : public Physics3DFixture {
protected:
	Camera *camera = nullptr;

	void SetUp() override {
		Physics3DFixture::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<LogCollisionObject>();
			registered = true;
		}
		root()->set_physics_object_picking(true);
		camera = memnew(Camera);
		camera->set_perspective(90, 0.1f, 100);
		root()->add_child(camera);
	}
	// A 2x2x2 box centred at p_pos.
	LogCollisionObject *box(const String &p_name, const Vector3 &p_pos) {
		LogCollisionObject *o = memnew(LogCollisionObject);
		o->set_name(p_name);
		o->shape_owner_add_shape(o->create_shape_owner(o), box_shape());
		o->set_transform(Transform(Basis(), p_pos));
		root()->add_child(o);
		return o;
	}
	void move(const Vector2 &p_pos) {
		Ref<InputEventMouseMotion> mm = new_event<InputEventMouseMotion>();
		mm->set_position(p_pos);
		mm->set_global_position(p_pos);
		tree->input_event(mm);
	}
	void button(const Vector2 &p_pos, int p_index, bool p_pressed) {
		Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
		mb->set_position(p_pos);
		mb->set_global_position(p_pos);
		mb->set_button_index(p_index);
		mb->set_pressed(p_pressed);
		tree->input_event(mb);
	}
	// The middle of the root, where the camera looks straight ahead.
	Vector2 mid() const { return root()->get_size() / 2; }
	static std::vector<std::string> picks() {
		std::vector<std::string> out = scene_log_with(":");
		scene_log().clear();
		return out;
	}
	using Log = std::vector<std::string>;
};

} // namespace

TEST_F(Picking3DTest, RaysThroughViewportPoints) {
	root()->set_size(Size2(200, 200));
	struct Case {
		Vector2 point;
		Vector3 normal;
	};
	const real_t d = Math_SQRT12;
	const Case cases[] = {
		{ Vector2(100, 100), Vector3(0, 0, -1) },
		{ Vector2(200, 100), Vector3(d, 0, -d) }, // right edge, 45 degrees off with a 90 degree view
		{ Vector2(100, 0), Vector3(0, d, -d) }, // top edge
		{ Vector2(0, 200), Vector3(-0.57735f, -0.57735f, -0.57735f) },
	};
	for (const Case &c : cases) {
		const Vector3 n = camera->project_ray_normal(c.point);
		EXPECT_NEAR(n.x, c.normal.x, 1e-5) << c.point.x << "," << c.point.y;
		EXPECT_NEAR(n.y, c.normal.y, 1e-5);
		EXPECT_NEAR(n.z, c.normal.z, 1e-5);
		EXPECT_EQ(camera->project_ray_origin(c.point), Vector3());
	}
	// Turned and moved: the ray turns and starts with the camera.
	camera->set_global_transform(Transform(Basis(Vector3(0, 1, 0), Math_PI / 2), Vector3(1, 2, 3)));
	const Vector3 n = camera->project_ray_normal(Vector2(100, 100));
	EXPECT_NEAR(n.x, -1, 1e-5);
	EXPECT_NEAR(n.z, 0, 1e-5);
	EXPECT_EQ(camera->project_ray_origin(Vector2(100, 100)), Vector3(1, 2, 3));
	// Orthogonal: parallel rays from the near plane.
	camera->set_global_transform(Transform());
	camera->set_orthogonal(2, 0.5f, 100);
	EXPECT_EQ(camera->project_ray_normal(Vector2(0, 0)), Vector3(0, 0, -1));
	EXPECT_EQ(camera->project_ray_origin(Vector2(0, 0)), Vector3(-1, 1, -0.5f));
	EXPECT_EQ(camera->project_ray_origin(Vector2(150, 100)), Vector3(0.5f, 0, -0.5f));
	// A zero height and a camera outside the tree: zero, reported.
	root()->set_size(Size2(200, 0));
	errors.clear();
	EXPECT_EQ(camera->project_ray_origin(Vector2(1, 1)), Vector3());
	EXPECT_EQ(errors.last(), "Condition \"viewport_size.y == 0\" is true. Returned: Vector3()");
	root()->remove_child(camera);
	EXPECT_EQ(camera->project_ray_origin(Vector2(1, 1)), Vector3());
	EXPECT_EQ(errors.last(), "Condition \"!is_inside_tree()\" is true. Returned: Vector3()");
	EXPECT_EQ(camera->project_ray_normal(Vector2(1, 1)), Vector3());
	root()->add_child(camera);
}

TEST_F(Picking3DTest, ThePointerEntersAndLeavesObjectsAndAStillPointerIsReplayed) {
	LogCollisionObject *a = box("a", Vector3(0, 0, -5));
	box("behind", Vector3(0, 0, -9)); // hidden by a
	scene_log().clear();
	move(mid());
	physics_frame();
	EXPECT_EQ(picks(), (Log{ "a:InputEventMouseMotion at -4 n 1 s 0", "a:enter" }));
	// Nothing moved: the made-up motion reaches nobody.
	physics_frame();
	EXPECT_EQ(picks(), Log{});
	// The object moved under the still pointer: it gets the made-up motion.
	a->set_global_transform(Transform(Basis(), Vector3(0, 0, -6)));
	physics_frame();
	EXPECT_EQ(picks(), (Log{ "a:InputEventMouseMotion at -5 n 1 s 0" }));
	// It moves away: the ray now meets the one behind.
	a->set_global_transform(Transform(Basis(), Vector3(50, 0, -6)));
	physics_frame();
	EXPECT_EQ(picks(), (Log{ "behind:InputEventMouseMotion at -8 n 1 s 0", "a:exit", "behind:enter" }));
	// Keys pick nothing; touches reach what they hit without hover changes.
	Ref<InputEventKey> key = new_event<InputEventKey>();
	key->set_pressed(true);
	tree->input_event(key);
	Ref<InputEventScreenTouch> touch = new_event<InputEventScreenTouch>();
	touch->set_position(Vector2(root()->get_size().x * 0.95f, mid().y));
	touch->set_pressed(true);
	tree->input_event(touch);
	physics_frame();
	EXPECT_EQ(picks(), Log{});
	// The window losing the pointer leaves the hovered object.
	root()->notification(Node::NOTIFICATION_WM_MOUSE_EXIT);
	EXPECT_EQ(picks(), (Log{ "behind:exit" }));
	physics_frame();
	EXPECT_EQ(picks(), Log{});
}

TEST_F(Picking3DTest, EventsAtOnePointInAFrameShareOneRay) {
	LogCollisionObject *a = box("a", Vector3(0, 0, -5));
	box("b", Vector3(0, 0, -9));
	// The first event's handler moves a away; the second event at the same
	// point still goes to a, with the first ray's hit.
	a->on_input = [](LogCollisionObject *o) { o->set_global_transform(Transform(Basis(), Vector3(50, 0, 0))); };
	scene_log().clear();
	button(mid(), 2, true);
	button(mid(), 2, false);
	physics_frame();
	EXPECT_EQ(picks(), (Log{ "a:InputEventMouseButton press 2 at -4 n 1 s 0", "a:enter", "a:InputEventMouseButton release 2 at -4 n 1 s 0" }));
	a->on_input = nullptr;
	// A new frame casts again.
	move(mid());
	physics_frame();
	EXPECT_EQ(picks(), (Log{ "b:InputEventMouseMotion at -8 n 1 s 0", "a:exit", "b:enter" }));
}

TEST_F(Picking3DTest, ALeftPressCapturesThePointerUntilTheLeftRelease) {
	LogCollisionObject *a = box("a", Vector3(0, 0, -5));
	a->set_capture_input_on_drag(true);
	move(mid());
	physics_frame();
	scene_log().clear();
	button(mid(), 1, true);
	move(Vector2(0, 0)); // off the object: still a's, with no hit data
	button(Vector2(0, 0), 2, true); // the right button neither starts nor ends it
	button(Vector2(0, 0), 2, false);
	button(Vector2(0, 0), 1, false);
	physics_frame();
	EXPECT_EQ(picks(), (Log{
							   "a:InputEventMouseButton press 1 at -4 n 1 s 0",
							   "a:InputEventMouseMotion at 0 n 0 s 0",
							   "a:InputEventMouseButton press 2 at 0 n 0 s 0",
							   "a:InputEventMouseButton release 2 at 0 n 0 s 0",
							   "a:InputEventMouseButton release 1 at 0 n 0 s 0",
					   }));
	move(Vector2(1, 0));
	physics_frame();
	EXPECT_EQ(picks(), (Log{ "a:exit" }));
	// A captor that is freed ends the capture.
	move(mid());
	button(mid(), 1, true);
	physics_frame();
	scene_log().clear();
	memdelete(a);
	LogCollisionObject *b = box("b", Vector3(0, 0, -5));
	move(mid() + Vector2(0, 1));
	physics_frame();
	EXPECT_EQ(picks(), (Log{ "b:InputEventMouseMotion at -4 n 1 s 0", "b:enter" }));
	// Without a camera nothing is picked in 3D.
	memdelete(camera);
	camera = nullptr;
	move(Vector2(0, 0));
	physics_frame();
	EXPECT_EQ(picks(), Log{});
	(void)b;
}

TEST_F(Picking3DTest, HandlersThatFreeTheObjectOrTheCameraAreSafe) {
	LogCollisionObject *a = box("a", Vector3(0, 0, -5));
	a->on_input = [](LogCollisionObject *o) { memdelete(o); };
	move(mid());
	button(mid(), 1, true);
	physics_frame();
	EXPECT_EQ(picks(), (Log{ "a:InputEventMouseMotion at -4 n 1 s 0" }));
	LogCollisionObject *b = box("b", Vector3(0, 0, -5));
	b->on_input = [this](LogCollisionObject *) {
		memdelete(camera);
		camera = nullptr;
	};
	move(mid());
	move(mid());
	physics_frame();
	EXPECT_EQ(picks(), (Log{ "b:InputEventMouseMotion at -4 n 1 s 0", "b:enter" }));
}

TEST_F(Picking3DTest, AnExitHandlerThatFreesTheViewportWhenTheHoverIsDropped) {
	// A nested viewport sharing the root's world, with a camera of its own;
	// a handled event drops the hover and the exit frees the viewport.
	Viewport *vp = memnew(Viewport);
	vp->set_size(Size2(200, 200));
	vp->set_physics_object_picking(true);
	root()->add_child(vp);
	Camera *inner = memnew(Camera);
	inner->set_perspective(90, 0.1f, 100);
	vp->add_child(inner);
	LogCollisionObject *o = box("o", Vector3(0, 0, -5));
	Ref<InputEventMouseMotion> mm = new_event<InputEventMouseMotion>();
	mm->set_position(Vector2(100, 100));
	mm->set_global_position(Vector2(100, 100));
	vp->unhandled_input(mm);
	scene_log().clear();
	physics_frame();
	EXPECT_EQ(picks(), (Log{ "o:InputEventMouseMotion at -4 n 1 s 0", "o:enter" }));
	const ObjectID vp_id = vp->get_instance_id();
	o->on_exit = [vp_id]() {
		if (Object *v = ObjectDB::get_instance(vp_id)) {
			memdelete(v);
		}
	};
	vp->set_input_as_handled();
	EXPECT_EQ(ObjectDB::get_instance(vp_id), nullptr);
	EXPECT_EQ(picks(), (Log{ "o:exit" }));
	memdelete(o);
}

} // namespace QV_TEST_UNIT
