// Rigid bodies over the real built-in 3D server: the node's defaults equal
// the server's, modes map onto the server's numbering, guarded setters,
// the material override and its deprecated accessors, axis velocity and
// locks, the scale advice, and a box falling onto a static floor, coming
// to rest and falling asleep with its contacts monitored, and a contact
// that ends while both bodies stay in the tree. Signals seen from a script
// run as tests/modules/qvscript/programs/physics_rigid_3d.

#include "core/config/project_settings.h"
#include "scene/physics_3d/collision_shape.h"
#include "scene/physics_3d/rigid_body.h"
#include "tests/scene/physics_3d/physics_3d_fixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Runs a hook on each contact signal it is connected to.
class RigidContactHook : public Object {
	QVCLASS(RigidContactHook, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("whole", &RigidContactHook::whole);
		ClassDB::bind_method("shape", &RigidContactHook::shape);
	}

public:
	std::function<void(const String &)> hook;
	std::vector<std::string> lines;
	std::vector<Object *> others; // the body of each whole-body signal
	void whole(Object *p_other, const String &p_signal) {
		others.push_back(p_other);
		run(p_signal);
	}
	void shape(int64_t p_id, Object *p_other, int p_body_shape, int p_local_shape, const String &p_signal) { run(p_signal); }
	void run(const String &p_signal) {
		lines.push_back(p_signal.utf8().get_data());
		if (hook) {
			hook(p_signal);
		}
	}
	void listen(RigidBody *p_body) {
		for (const char *s : { "body_entered", "body_exited" }) {
			p_body->connect(s, this, "whole", varray(String(s)));
		}
		for (const char *s : { "body_shape_entered", "body_shape_exited" }) {
			p_body->connect(s, this, "shape", varray(String(s)));
		}
	}
};

class RigidBodyTest : public Physics3DFixture {
protected:
	float param(RigidBody *p_body, PhysicsServer::BodyParameter p_param) {
		return physics->body_get_param(p_body->get_rid(), p_param);
	}
	static void add_box(CollisionObject *p_body, const Vector3 &p_extents) {
		CollisionShape *shape = memnew(CollisionShape);
		shape->set_shape(box_shape(p_extents));
		p_body->add_child(shape);
	}
};

TEST_F(RigidBodyTest, DefaultsEqualTheServersWithoutAnyCall) {
	RigidBody *body = memnew(RigidBody);
	EXPECT_EQ(physics->body_get_mode(body->get_rid()), PhysicsServer::BODY_MODE_RIGID);
	const struct {
		PhysicsServer::BodyParameter param;
		float node;
	} params[] = {
		{ PhysicsServer::BODY_PARAM_MASS, body->get_mass() },
		{ PhysicsServer::BODY_PARAM_GRAVITY_SCALE, body->get_gravity_scale() },
		{ PhysicsServer::BODY_PARAM_LINEAR_DAMP, body->get_linear_damp() },
		{ PhysicsServer::BODY_PARAM_ANGULAR_DAMP, body->get_angular_damp() },
		{ PhysicsServer::BODY_PARAM_BOUNCE, 0.0f },
		{ PhysicsServer::BODY_PARAM_FRICTION, 1.0f },
	};
	for (const auto &p : params) {
		EXPECT_EQ(param(body, p.param), p.node) << int(p.param);
	}
	EXPECT_EQ(body->get_inverse_inertia_tensor(), Basis());
	EXPECT_TRUE(body->is_able_to_sleep());
	EXPECT_FALSE(body->is_contact_monitor_enabled());
	EXPECT_FLOAT_EQ(body->get_weight(), 9.8f);
	EXPECT_EQ(body->get_inverse_mass(), 1.0f);
	EXPECT_EQ(physics->body_get_max_contacts_reported(body->get_rid()), 0);
	for (int bit = 1; bit <= 32; bit <<= 1) {
		EXPECT_FALSE(body->get_axis_lock(PhysicsServer::BodyAxis(bit))) << bit;
	}
	EXPECT_EQ(errors.count(), 0u);
	memdelete(body);
}

TEST_F(RigidBodyTest, ModesAndGuardedSetters) {
	RigidBody *body = memnew(RigidBody);
	const struct {
		int mode;
		PhysicsServer::BodyMode server;
	} modes[] = {
		{ RigidBody::MODE_KINEMATIC, PhysicsServer::BODY_MODE_KINEMATIC },
		{ RigidBody::MODE_CHARACTER, PhysicsServer::BODY_MODE_CHARACTER },
		{ RigidBody::MODE_STATIC, PhysicsServer::BODY_MODE_STATIC },
		{ 5, PhysicsServer::BODY_MODE_STATIC }, // stored, not sent
		{ RigidBody::MODE_RIGID, PhysicsServer::BODY_MODE_RIGID },
	};
	for (const auto &m : modes) {
		body->set_mode(RigidBody::Mode(m.mode));
		EXPECT_EQ(int(body->get_mode()), m.mode);
		EXPECT_EQ(physics->body_get_mode(body->get_rid()), m.server) << m.mode;
	}

	const struct {
		std::function<void()> call;
		const char *report;
	} refused[] = {
		{ [&] { body->set_mass(0); }, "Condition \"p_mass <= 0\" is true." },
		{ [&] { body->set_mass(-1); }, "Condition \"p_mass <= 0\" is true." },
		{ [&] { body->set_weight(0); }, "Condition \"p_mass <= 0\" is true." },
		{ [&] { body->set_linear_damp(-1.5); }, "Condition \"p_linear_damp < -1\" is true." },
		{ [&] { body->set_angular_damp(-2); }, "Condition \"p_angular_damp < -1\" is true." },
	};
	for (const auto &r : refused) {
		errors.clear();
		r.call();
		ASSERT_EQ(errors.count(), 1u) << r.report;
		// A guard with its own message is known by that message.
		const CapturedError &e = errors.errors.back();
		EXPECT_EQ(e.message.empty() ? e.error : e.message, r.report);
	}
	EXPECT_EQ(body->get_mass(), 1.0f);
	EXPECT_EQ(body->get_linear_damp(), -1.0f);
	EXPECT_EQ(body->get_angular_damp(), -1.0f);
	// A NaN or infinite mass is stored and sent as given.
	errors.clear();
	body->set_mass(NAN);
	EXPECT_TRUE(std::isnan(body->get_mass()));
	EXPECT_TRUE(std::isnan(physics->body_get_param(body->get_rid(), PhysicsServer::BODY_PARAM_MASS)));
	body->set_weight(INFINITY);
	EXPECT_TRUE(std::isinf(body->get_mass()));
	EXPECT_EQ(errors.count(), 0u);
	body->set_mass(1);

	body->set_weight(19.6);
	EXPECT_FLOAT_EQ(param(body, PhysicsServer::BODY_PARAM_MASS), 2.0f);
	EXPECT_FLOAT_EQ(body->get_weight(), 19.6f);
	// Without gravity every mass weighs 0. No weight gives a NaN or infinite
	// mass; a negative one is refused as the negative mass it gives.
	ProjectSettings *ps = ProjectSettings::get_singleton();
	const Variant gravity = ps->get("physics/3d/default_gravity");
	ps->set("physics/3d/default_gravity", 0.0);
	EXPECT_EQ(body->get_weight(), 0.0f);
	const struct {
		real_t weight;
		const char *report; // null: silent
		const char *function;
	} weightless[] = {
		{ 0, nullptr, nullptr },
		{ 5, "A rigid body has no weight while the default gravity is 0.", "set_weight" },
		{ -5, "Condition \"p_mass <= 0\" is true.", "set_mass" },
	};
	for (const auto &w : weightless) {
		errors.clear();
		body->set_weight(w.weight);
		if (w.report) {
			ASSERT_EQ(errors.count(), 1u) << w.weight;
			const CapturedError &e = errors.errors.back();
			EXPECT_EQ(e.message.empty() ? e.error : e.message, w.report);
			EXPECT_EQ(e.function, w.function);
		} else {
			EXPECT_EQ(errors.count(), 0u) << w.weight;
		}
		EXPECT_FLOAT_EQ(body->get_mass(), 2.0f) << w.weight;
		EXPECT_FLOAT_EQ(param(body, PhysicsServer::BODY_PARAM_MASS), 2.0f) << w.weight;
	}
	ps->set("physics/3d/default_gravity", gravity);
	body->set_linear_damp(-1);
	body->set_angular_damp(0.5);
	body->set_gravity_scale(-3);
	EXPECT_EQ(param(body, PhysicsServer::BODY_PARAM_ANGULAR_DAMP), 0.5f);
	EXPECT_EQ(param(body, PhysicsServer::BODY_PARAM_GRAVITY_SCALE), -3.0f);
	body->set_max_contacts_reported(6);
	EXPECT_EQ(physics->body_get_max_contacts_reported(body->get_rid()), 6);
	body->set_axis_lock(PhysicsServer::BODY_AXIS_ANGULAR_Y, true);
	EXPECT_TRUE(physics->body_is_axis_locked(body->get_rid(), PhysicsServer::BODY_AXIS_ANGULAR_Y));
	EXPECT_TRUE(bool(body->get("axis_lock_angular_y")));
	EXPECT_FALSE(bool(body->get("axis_lock_angular_x")));
	body->set("axis_lock_linear_z", true);
	EXPECT_TRUE(physics->body_is_axis_locked(body->get_rid(), PhysicsServer::BODY_AXIS_LINEAR_Z));
	memdelete(body);
}

// The rough and absorbent flags reach the server negated; the deprecated
// accessors work on the held material and never make one for a default.
// Without gravity a positive weight is refused rather than sent as the
// infinite mass it divides into: the server would step the body to NaN.
TEST_F(RigidBodyTest, AWeightWithoutGravityLeavesTheBodyWhole) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	const Variant gravity = ps->get("physics/3d/default_gravity");
	ps->set("physics/3d/default_gravity", 0.0);
	RigidBody *box = memnew(RigidBody);
	add_box(box, Vector3(0.5, 0.5, 0.5));
	box->set_transform(Transform(Basis(), Vector3(0, 2, 0)));
	root()->add_child(box);
	box->set_linear_velocity(Vector3(1, 0, 0));
	box->set_angular_velocity(Vector3(0, 1, 0));
	box->set_weight(5);
	for (int f = 0; f < 10; f++) {
		physics_frame();
	}
	const Transform t = box->get_global_transform();
	EXPECT_TRUE(std::isfinite(t.origin.x) && std::isfinite(t.origin.y) && std::isfinite(t.basis[0][0])) << t.origin.x;
	EXPECT_EQ(box->get_mass(), 1.0f);
	ps->set("physics/3d/default_gravity", gravity);
}

TEST_F(RigidBodyTest, MaterialOverrideAndDeprecatedAccessors) {
	RigidBody *body = memnew(RigidBody);
	body->set_friction(1.0);
	EXPECT_TRUE(body->get_physics_material_override().is_null());
	body->set_friction(2.0);
	EXPECT_EQ(errors.last(), "Condition \"p_friction < 0 || p_friction > 1\" is true.");
	EXPECT_EQ(errors.errors.back().function, "set_friction");
	EXPECT_TRUE(body->get_physics_material_override().is_null());
	body->set_bounce(0.25);
	ASSERT_TRUE(body->get_physics_material_override().is_valid());
	EXPECT_EQ(param(body, PhysicsServer::BODY_PARAM_BOUNCE), 0.25f);

	Ref<PhysicsMaterial> material;
	material.instance();
	material->set_friction(0.3);
	material->set_rough(true);
	body->set_physics_material_override(material);
	EXPECT_FLOAT_EQ(param(body, PhysicsServer::BODY_PARAM_FRICTION), -0.3f);
	EXPECT_FLOAT_EQ(body->get_friction(), 0.3f);
	// Editing the held material reloads the body.
	material->set_absorbent(true);
	material->set_bounce(0.5);
	EXPECT_EQ(param(body, PhysicsServer::BODY_PARAM_BOUNCE), -0.5f);
	body->set_physics_material_override(Ref<PhysicsMaterial>());
	EXPECT_EQ(param(body, PhysicsServer::BODY_PARAM_BOUNCE), 0.0f);
	EXPECT_EQ(param(body, PhysicsServer::BODY_PARAM_FRICTION), 1.0f);
	material->set_bounce(0.75);
	EXPECT_EQ(param(body, PhysicsServer::BODY_PARAM_BOUNCE), 0.0f);
	memdelete(body);
}

TEST_F(RigidBodyTest, AxisVelocityReplacesOneComponent) {
	RigidBody *body = memnew(RigidBody);
	root()->add_child(body);
	body->set_linear_velocity(Vector3(3, -2, 0));
	body->set_axis_velocity(Vector3(0, 5, 0));
	EXPECT_EQ(body->get_linear_velocity(), Vector3(3, 5, 0));
	EXPECT_EQ(Vector3(physics->body_get_state(body->get_rid(), PhysicsServer::BODY_STATE_LINEAR_VELOCITY)), Vector3(3, 5, 0));
	body->set_axis_velocity(Vector3());
	EXPECT_EQ(body->get_linear_velocity(), Vector3(3, 5, 0));
	body->set_angular_velocity(Vector3(0, 1, 0));
	EXPECT_EQ(Vector3(physics->body_get_state(body->get_rid(), PhysicsServer::BODY_STATE_ANGULAR_VELOCITY)), Vector3(0, 1, 0));
}

// A scaled body adds nothing of its own: without base advice the text
// stays empty. (The separator after a tool script's advice is checked by
// the script program.)
TEST_F(RigidBodyTest, ScaleAddsNoAdviceOfItsOwn) {
	RigidBody *body = memnew(RigidBody);
	body->set_transform(Transform(Basis().scaled(Vector3(1, 1, 1.1f)), Vector3()));
	EXPECT_EQ(body->get_configuration_warning(), String());
	memdelete(body);
}

// The callback is reachable by name: anything but a body state is refused.
TEST_F(RigidBodyTest, ForeignDirectStateAndMonitorGuards) {
	RigidBody *body = memnew(RigidBody);
	const Variant arg = body;
	const Variant *args[1] = { &arg };
	Variant::CallError ce;
	body->call("_direct_state_changed", args, 1, ce);
	EXPECT_EQ(errors.last(), "Parameter \"state\" is null.");
	EXPECT_EQ(body->get_colliding_bodies().size(), 0);
	EXPECT_EQ(errors.last(), "Condition \"!contact_monitor\" is true. Returned: Array()");
	// The tree callbacks report under their own names.
	body->call("_body_enter_tree", int64_t(body->get_instance_id()), Variant(), Variant(), Variant(), Variant());
	EXPECT_EQ(errors.last(), "Condition \"!contact_monitor\" is true.");
	EXPECT_EQ(errors.errors.back().function, "_body_enter_tree");
	body->call("_body_exit_tree", int64_t(1) << 50, Variant(), Variant(), Variant(), Variant());
	EXPECT_EQ(errors.last(), "Condition \"!node\" is true.");
	EXPECT_EQ(errors.errors.back().function, "_body_exit_tree");
	body->set_contact_monitor(true);
	body->call("_body_exit_tree", int64_t(body->get_instance_id()), Variant(), Variant(), Variant(), Variant());
	EXPECT_EQ(errors.last(), "Condition \"!E\" is true.");
	EXPECT_EQ(errors.errors.back().function, "_body_exit_tree");
	errors.clear();
	EXPECT_EQ(body->get_colliding_bodies().size(), 0);
	EXPECT_EQ(errors.count(), 0u);
	memdelete(body);
}

// A box dropped 0.6 above a static floor lands, rests on it, is seen as
// the colliding body and falls asleep; the simulated state reaches the node.
TEST_F(RigidBodyTest, FallsRestsAndSleepsOnAStaticFloor) {
	StaticBody *floor = memnew(StaticBody);
	add_box(floor, Vector3(10, 1, 10));
	root()->add_child(floor);
	RigidBody *box = memnew(RigidBody);
	add_box(box, Vector3(0.5, 0.5, 0.5));
	box->set_transform(Transform(Basis(), Vector3(0, 2.1, 0)));
	box->set_contact_monitor(true);
	box->set_max_contacts_reported(8);
	root()->add_child(box);

	int landed_at = 0;
	int slept_at = 0;
	float lowest = 10;
	for (int f = 1; f <= 300 && !slept_at; f++) {
		physics_frame();
		lowest = MIN(lowest, box->get_global_transform().origin.y);
		if (!landed_at && box->get_colliding_bodies().size() == 1) {
			landed_at = f;
			EXPECT_EQ(Object::cast_to<Object>(box->get_colliding_bodies()[0]), floor);
		}
		if (box->is_sleeping()) {
			slept_at = f;
		}
	}
	EXPECT_GT(landed_at, 5);
	EXPECT_GT(slept_at, landed_at);
	EXPECT_NEAR(box->get_global_transform().origin.y, 1.5f, 0.05f);
	EXPECT_GT(lowest, 1.4f); // no sinking through the floor
	EXPECT_LT(box->get_linear_velocity().length(), 0.1f);
	// A unit-mass box of side 1 has inertia 1/6 about each axis.
	EXPECT_NEAR(box->get_inverse_inertia_tensor()[0][0], 6.0f, 0.01f);
	EXPECT_EQ(errors.count(), 0u);
}

// A box lifted off the floor: the contact ends while both bodies stay in
// the tree, and the box reports the floor gone, then the shape pair.
TEST_F(RigidBodyTest, AContactEndingInTheTreeReportsTheBodyExited) {
	RigidContactHook &hooks = *memnew(RigidContactHook);
	StaticBody *floor = memnew(StaticBody);
	add_box(floor, Vector3(10, 1, 10));
	root()->add_child(floor);
	RigidBody *box = memnew(RigidBody);
	add_box(box, Vector3(0.5, 0.5, 0.5));
	box->set_transform(Transform(Basis(), Vector3(0, 1.7f, 0)));
	box->set_contact_monitor(true);
	box->set_max_contacts_reported(8);
	root()->add_child(box);
	hooks.listen(box);
	for (int f = 0; f < 60 && box->get_colliding_bodies().size() == 0; f++) {
		physics_frame();
	}
	ASSERT_EQ(box->get_colliding_bodies().size(), 1);
	ASSERT_EQ(hooks.lines[0], "body_entered");
	box->call("_body_enter_tree", int64_t(floor->get_instance_id()), Variant(), Variant(), Variant(), Variant());
	EXPECT_EQ(errors.last(), "Condition \"E->get().in_tree\" is true.");
	EXPECT_EQ(errors.errors.back().function, "_body_enter_tree");
	hooks.lines.clear();
	hooks.others.clear();

	box->apply_central_impulse(Vector3(0, 6, 0));
	for (int f = 0; f < 30 && hooks.lines.empty(); f++) {
		physics_frame();
	}
	ASSERT_GE(hooks.lines.size(), 2u);
	EXPECT_EQ(hooks.lines[0], "body_exited");
	ASSERT_EQ(hooks.others.size(), 1u);
	EXPECT_EQ(hooks.others[0], floor);
	for (size_t i = 1; i < hooks.lines.size(); i++) {
		EXPECT_EQ(hooks.lines[i], "body_shape_exited") << i;
	}
	EXPECT_TRUE(floor->is_inside_tree());
	EXPECT_TRUE(box->is_inside_tree());
	EXPECT_EQ(box->get_colliding_bodies().size(), 0);
	EXPECT_GT(box->get_global_transform().origin.y, 1.5f);
	memdelete(&hooks);
}

// Handlers that free the other body, or the monitored body itself, in the
// middle of the contact step leave the step safe; switching the monitor
// off from a handler is refused.
TEST_F(RigidBodyTest, HandlersFreeingBodiesDuringTheContactStep) {
	RigidContactHook &hooks = *memnew(RigidContactHook);
	StaticBody *floor = memnew(StaticBody);
	add_box(floor, Vector3(10, 1, 10));
	root()->add_child(floor);
	RigidBody *box = memnew(RigidBody);
	add_box(box, Vector3(0.5, 0.5, 0.5));
	box->set_transform(Transform(Basis(), Vector3(0, 1.7f, 0)));
	box->set_contact_monitor(true);
	box->set_max_contacts_reported(8);
	root()->add_child(box);
	hooks.listen(box);
	hooks.hook = [&](const String &p_signal) {
		if (p_signal == "body_entered") {
			box->set_contact_monitor(false);
			memdelete(floor);
			floor = nullptr;
		}
	};
	for (int f = 0; f < 40 && floor; f++) {
		physics_frame();
	}
	ASSERT_EQ(floor, nullptr);
	EXPECT_TRUE(errors.has("Condition \"contact_monitor->locked\" is true."));
	// The floor left the tree inside its own entry: its exits came at once
	// and the later shape entries of that step were for a gone object.
	EXPECT_EQ(hooks.lines[0], "body_entered");
	EXPECT_EQ(hooks.lines[1], "body_exited");
	EXPECT_TRUE(box->is_contact_monitor_enabled());
	EXPECT_EQ(box->get_colliding_bodies().size(), 0);

	// A second floor; the box frees itself from its own first contact.
	StaticBody *second = memnew(StaticBody);
	add_box(second, Vector3(10, 1, 10));
	second->set_transform(Transform(Basis(), Vector3(0, -3, 0)));
	root()->add_child(second);
	bool freed = false;
	hooks.hook = [&](const String &p_signal) {
		if (p_signal == "body_shape_entered" && !freed) {
			freed = true;
			memdelete(box);
		}
	};
	for (int f = 0; f < 120 && !freed; f++) {
		physics_frame();
	}
	EXPECT_TRUE(freed);
	physics_frame();
	physics_frame();
	memdelete(&hooks);
}

} // namespace

} // namespace QV_TEST_UNIT
