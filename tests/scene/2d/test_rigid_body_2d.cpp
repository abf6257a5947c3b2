// Rigid bodies over the real 2D physics server: the node's defaults equal
// the server's, modes map onto the server's numbering, guarded setters,
// axis velocity, the refusal of foreign direct states, and a contact that
// ends while both bodies stay in the tree. Falling, sleeping and the other
// contact signals run as a script (tests/modules/qvscript/programs/physics_rigid).

#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/rigid_body_2d.h"
#include "tests/scene/2d/physics_2d_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Records the contact signals of a body, with the other body of each
// whole-body one.
class RigidContactLog2D : public Object {
	QVCLASS(RigidContactLog2D, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("whole", &RigidContactLog2D::whole);
		ClassDB::bind_method("shape", &RigidContactLog2D::shape);
	}

public:
	std::vector<std::string> lines;
	std::vector<Object *> others;
	void whole(Object *p_other, const String &p_signal) {
		lines.push_back(p_signal.utf8().get_data());
		others.push_back(p_other);
	}
	void shape(int64_t p_id, Object *p_other, int p_body_shape, int p_local_shape, const String &p_signal) {
		lines.push_back(p_signal.utf8().get_data());
	}
	void listen(RigidBody2D *p_body) {
		for (const char *s : { "body_entered", "body_exited" }) {
			p_body->connect(s, this, "whole", varray(String(s)));
		}
		for (const char *s : { "body_shape_entered", "body_shape_exited" }) {
			p_body->connect(s, this, "shape", varray(String(s)));
		}
	}
};

class RigidBody2DTest : public Physics2DFixture {
protected:
	void SetUp() override {
		Physics2DFixture::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<RigidContactLog2D>();
		}
	}
	float param(RigidBody2D *p_body, Physics2DServer::BodyParameter p_param) {
		return physics->body_get_param(p_body->get_rid(), p_param);
	}
	template <class T>
	T *box(const Vector2 &p_position, const Vector2 &p_extents) {
		T *body = memnew(T);
		CollisionShape2D *shape = memnew(CollisionShape2D);
		shape->set_shape(rect(p_extents));
		body->add_child(shape);
		body->set_position(p_position);
		return body;
	}
};

TEST_F(RigidBody2DTest, DefaultsEqualTheServersWithoutAnyCall) {
	RigidBody2D *body = memnew(RigidBody2D);
	EXPECT_EQ(physics->body_get_mode(body->get_rid()), Physics2DServer::BODY_MODE_RIGID);
	const struct {
		Physics2DServer::BodyParameter param;
		float node;
	} params[] = {
		{ Physics2DServer::BODY_PARAM_MASS, body->get_mass() },
		{ Physics2DServer::BODY_PARAM_GRAVITY_SCALE, body->get_gravity_scale() },
		{ Physics2DServer::BODY_PARAM_LINEAR_DAMP, body->get_linear_damp() },
		{ Physics2DServer::BODY_PARAM_ANGULAR_DAMP, body->get_angular_damp() },
		{ Physics2DServer::BODY_PARAM_BOUNCE, 0.0f },
		{ Physics2DServer::BODY_PARAM_FRICTION, 1.0f },
	};
	for (const auto &p : params) {
		EXPECT_EQ(param(body, p.param), p.node) << int(p.param);
	}
	EXPECT_FLOAT_EQ(body->get_weight(), 9.8f);
	EXPECT_EQ(physics->body_get_max_contacts_reported(body->get_rid()), 0);
	memdelete(body);
}

TEST_F(RigidBody2DTest, ModesAndGuardedSetters) {
	RigidBody2D *body = memnew(RigidBody2D);
	const struct {
		int mode;
		Physics2DServer::BodyMode server;
	} modes[] = {
		{ RigidBody2D::MODE_KINEMATIC, Physics2DServer::BODY_MODE_KINEMATIC },
		{ RigidBody2D::MODE_CHARACTER, Physics2DServer::BODY_MODE_CHARACTER },
		{ RigidBody2D::MODE_STATIC, Physics2DServer::BODY_MODE_STATIC },
		{ 7, Physics2DServer::BODY_MODE_STATIC }, // stored, not sent
		{ RigidBody2D::MODE_RIGID, Physics2DServer::BODY_MODE_RIGID },
	};
	for (const auto &m : modes) {
		body->set_mode(RigidBody2D::Mode(m.mode));
		EXPECT_EQ(int(body->get_mode()), m.mode);
		EXPECT_EQ(physics->body_get_mode(body->get_rid()), m.server) << m.mode;
	}

	const struct {
		std::function<void()> call;
		const char *report;
	} refused[] = {
		{ [&] { body->set_mass(0); }, "Condition \"p_mass <= 0\" is true." },
		{ [&] { body->set_weight(-1); }, "Condition \"p_mass <= 0\" is true." },
		{ [&] { body->set_inertia(-1); }, "Condition \"p_inertia < 0\" is true." },
		{ [&] { body->set_linear_damp(-1.5); }, "Condition \"p_linear_damp < -1\" is true." },
		{ [&] { body->set_angular_damp(-2); }, "Condition \"p_angular_damp < -1\" is true." },
	};
	for (const auto &r : refused) {
		errors.clear();
		r.call();
		EXPECT_EQ(errors.last(), r.report);
	}
	EXPECT_EQ(body->get_mass(), 1.0f);
	EXPECT_EQ(body->get_linear_damp(), -1.0f);
	body->set_weight(19.6);
	EXPECT_FLOAT_EQ(param(body, Physics2DServer::BODY_PARAM_MASS), 2.0f);

	// The weight follows the project's gravity as set, fractions included.
	ProjectSettings *ps = ProjectSettings::get_singleton();
	const Variant gravity = ps->get("physics/2d/default_gravity");
	ps->set("physics/2d/default_gravity", 49.5);
	EXPECT_FLOAT_EQ(body->get_weight(), 9.9f);
	body->set_weight(4.95);
	EXPECT_FLOAT_EQ(body->get_mass(), 1.0f);
	ps->set("physics/2d/default_gravity", gravity);
	memdelete(body);
}

TEST_F(RigidBody2DTest, AxisVelocityReplacesOneComponent) {
	RigidBody2D *body = memnew(RigidBody2D);
	root()->add_child(body);
	body->set_linear_velocity(Vector2(100, 50));
	body->set_axis_velocity(Vector2(0, -300));
	EXPECT_EQ(body->get_linear_velocity(), Vector2(100, -300));
	EXPECT_EQ(Vector2(physics->body_get_state(body->get_rid(), Physics2DServer::BODY_STATE_LINEAR_VELOCITY)), Vector2(100, -300));
	body->set_axis_velocity(Vector2());
	EXPECT_EQ(body->get_linear_velocity(), Vector2(100, -300));
}

// The callback is reachable by name: anything but a body state is refused.
TEST_F(RigidBody2DTest, ForeignDirectStateIsRefused) {
	RigidBody2D *body = memnew(RigidBody2D);
	const Variant arg = body;
	const Variant *args[1] = { &arg };
	Variant::CallError ce;
	body->call("_direct_state_changed", args, 1, ce);
	EXPECT_EQ(errors.last(), "Parameter \"body_state\" is null.");
	memdelete(body);
}

// Contact monitoring off: the guard; switched on: an empty list.
TEST_F(RigidBody2DTest, CollidingBodiesNeedTheMonitor) {
	RigidBody2D *body = memnew(RigidBody2D);
	EXPECT_EQ(body->get_colliding_bodies().size(), 0);
	EXPECT_EQ(errors.last(), "Condition \"!contact_monitor\" is true. Returned: Array()");
	body->set_contact_monitor(true);
	errors.clear();
	EXPECT_EQ(body->get_colliding_bodies().size(), 0);
	EXPECT_EQ(errors.count(), 0u);
	memdelete(body);
}

// A box knocked up off the floor: the contact ends while both bodies stay
// in the tree, and the box reports the floor gone, then the shape pair.
TEST_F(RigidBody2DTest, AContactEndingInTheTreeReportsTheBodyExited) {
	RigidContactLog2D &record = *memnew(RigidContactLog2D);
	StaticBody2D *floor = box<StaticBody2D>(Vector2(0, 100), Vector2(200, 10));
	root()->add_child(floor);
	RigidBody2D *body = box<RigidBody2D>(Vector2(0, 75), Vector2(10, 10));
	body->set_contact_monitor(true);
	body->set_max_contacts_reported(4);
	root()->add_child(body);
	record.listen(body);
	for (int f = 0; f < 60 && body->get_colliding_bodies().size() == 0; f++) {
		physics_frame();
	}
	ASSERT_EQ(body->get_colliding_bodies().size(), 1);
	ASSERT_EQ(record.lines[0], "body_entered");
	// The floor is recorded inside the tree: telling the body it entered
	// again is refused by the record's guard.
	body->call("_body_enter_tree", int64_t(floor->get_instance_id()), Variant(), Variant(), Variant(), Variant());
	EXPECT_EQ(errors.last(), "Condition \"E->get().in_scene\" is true.");
	EXPECT_EQ(errors.errors.back().function, "_body_enter_tree");
	record.lines.clear();
	record.others.clear();

	body->apply_central_impulse(Vector2(0, -200));
	for (int f = 0; f < 30 && record.lines.empty(); f++) {
		physics_frame();
	}
	ASSERT_GE(record.lines.size(), 2u);
	EXPECT_EQ(record.lines[0], "body_exited");
	ASSERT_EQ(record.others.size(), 1u);
	EXPECT_EQ(record.others[0], floor);
	for (size_t i = 1; i < record.lines.size(); i++) {
		EXPECT_EQ(record.lines[i], "body_shape_exited") << i;
	}
	EXPECT_TRUE(floor->is_inside_tree());
	EXPECT_TRUE(body->is_inside_tree());
	EXPECT_EQ(body->get_colliding_bodies().size(), 0);
	EXPECT_LT(body->get_position().y, 75);
	memdelete(&record);
}

} // namespace

} // namespace QV_TEST_UNIT
