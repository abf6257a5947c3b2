// The 3D joint nodes over the real built-in server: defaults and degree
// properties, refused indices, the base's building and freeing of the
// server joint (paths, one body, exclusion, priority, leaving the tree),
// body-space pivots, and each kind holding a body against gravity.

#include "scene/physics_3d/area.h"
#include "scene/physics_3d/collision_shape.h"
#include "scene/physics_3d/physics_joint.h"
#include "scene/physics_3d/rigid_body.h"
#include "tests/scene/physics_3d/physics_3d_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

class PhysicsJointTest : public Physics3DFixture {
protected:
	template <class T>
	T *body(const String &p_name, const Vector3 &p_origin) {
		T *b = memnew(T);
		b->set_name(p_name);
		CollisionShape *s = memnew(CollisionShape);
		s->set_shape(box_shape(Vector3(0.25, 0.25, 0.25)));
		b->add_child(s);
		b->set_translation(p_origin);
		root()->add_child(b);
		return b;
	}
	template <class T>
	T *joint(const Vector3 &p_origin, const NodePath &p_a, const NodePath &p_b = NodePath()) {
		T *j = memnew(T);
		j->set_translation(p_origin);
		j->set_node_a(p_a);
		j->set_node_b(p_b);
		root()->add_child(j);
		return j;
	}
	static int exceptions_of(PhysicsServer *p_ps, RID p_body) {
		List<RID> list;
		p_ps->body_get_collision_exceptions(p_body, &list);
		return list.size();
	}
};

TEST_F(PhysicsJointTest, DefaultsDegreesAndRefusedIndices) {
	HingeJoint *hinge = memnew(HingeJoint);
	SliderJoint *slider = memnew(SliderJoint);
	ConeTwistJoint *cone = memnew(ConeTwistJoint);
	Generic6DOFJoint *free_joint = memnew(Generic6DOFJoint);
	PinJoint *pin = memnew(PinJoint);
	const struct {
		Object *joint;
		const char *property;
		float value;
	} defaults[] = {
		{ pin, "params/bias", 0.3f },
		{ pin, "solver/priority", 1 },
		{ hinge, "angular_limit/upper", 90 },
		{ hinge, "angular_limit/lower", -90 },
		{ hinge, "angular_limit/softness", 0.9f },
		{ slider, "linear_limit/lower_distance", -1 },
		{ slider, "angular_limit/damping", 0 },
		{ cone, "swing_span", 45 },
		{ cone, "twist_span", 180 },
		{ free_joint, "angular_motor_x/force_limit", 300 },
		{ free_joint, "linear_limit_z/softness", 0.7f },
		{ free_joint, "linear_spring_y/stiffness", 0.01f },
		{ free_joint, "precision", 1 },
	};
	for (const auto &d : defaults) {
		EXPECT_FLOAT_EQ(float(d.joint->get(d.property)), d.value) << d.property;
	}
	EXPECT_TRUE(bool(pin->get("collision/exclude_nodes")));
	EXPECT_TRUE(bool(free_joint->get("linear_limit_y/enabled")));
	EXPECT_FALSE(bool(free_joint->get("angular_spring_z/enabled")));
	EXPECT_EQ(hinge->get_param(HingeJoint::PARAM_LIMIT_UPPER), 1.5707963705062866f);

	// Degree properties keep radians: set in degrees, read back in degrees.
	hinge->set("angular_limit/upper", 45);
	EXPECT_EQ(hinge->get_param(HingeJoint::PARAM_LIMIT_UPPER), 0.7853981852531433f);
	EXPECT_FLOAT_EQ(float(hinge->get("angular_limit/upper")), 45);
	hinge->set_param(HingeJoint::PARAM_LIMIT_UPPER, 1);
	EXPECT_EQ(float(hinge->get("angular_limit/upper")), 57.295780181884766f);
	cone->set("twist_span", 1000);
	EXPECT_EQ(cone->get_param(ConeTwistJoint::PARAM_TWIST_SPAN), 17.453292846679688f);
	free_joint->set("angular_limit_y/lower_angle", 90);
	EXPECT_EQ(free_joint->get_param_y(Generic6DOFJoint::PARAM_ANGULAR_LOWER_LIMIT), 1.5707963705062866f);
	free_joint->set("linear_spring_x/enabled", true);
	EXPECT_TRUE(free_joint->get_flag_x(Generic6DOFJoint::FLAG_ENABLE_LINEAR_SPRING));

	const struct {
		std::function<void()> call;
		const char *function;
		const char *report;
	} refused[] = {
		{ [&] { pin->set_param(PinJoint::Param(3), 0.5); }, "set_param", "Index p_param = 3 is out of bounds (3 = 3)." },
		{ [&] { hinge->set_param(HingeJoint::Param(-1), 0.5); }, "set_param", "Index p_param = -1 is out of bounds (PARAM_MAX = 8)." },
		{ [&] { hinge->set_flag(HingeJoint::FLAG_MAX, true); }, "set_flag", "Index p_flag = 2 is out of bounds (FLAG_MAX = 2)." },
		{ [&] { slider->set_param(SliderJoint::PARAM_MAX, 0.5); }, "set_param", "Index p_param = 22 is out of bounds (PARAM_MAX = 22)." },
		{ [&] { cone->get_param(ConeTwistJoint::PARAM_MAX); }, "get_param", "Index p_param = 5 is out of bounds (PARAM_MAX = 5)." },
		{ [&] { free_joint->set_flag_z(Generic6DOFJoint::FLAG_MAX, true); }, "set_flag_z", "Index p_flag = 6 is out of bounds (FLAG_MAX = 6)." },
		{ [&] { free_joint->set_param_x(Generic6DOFJoint::Param(99), 1.0); }, "set_param_x", "Index p_param = 99 is out of bounds (PARAM_MAX = 22)." },
		{ [&] { free_joint->get_param_y(Generic6DOFJoint::Param(-1)); }, "get_param_y", "Index p_param = -1 is out of bounds (PARAM_MAX = 22)." },
		{ [&] { free_joint->get_flag_x(Generic6DOFJoint::FLAG_MAX); }, "get_flag_x", "Index p_flag = 6 is out of bounds (FLAG_MAX = 6)." },
	};
	for (const auto &r : refused) {
		errors.clear();
		r.call();
		EXPECT_EQ(errors.last(), r.report);
		ASSERT_FALSE(errors.errors.empty());
		EXPECT_EQ(errors.errors.back().function, r.function);
	}
	EXPECT_EQ(pin->get_param(PinJoint::Param(3)), 0.0f);
	EXPECT_FALSE(free_joint->get_flag_z(Generic6DOFJoint::FLAG_MAX));
	for (Object *o : std::initializer_list<Object *>{ hinge, slider, cone, free_joint, pin }) {
		memdelete(o);
	}
}

TEST_F(PhysicsJointTest, BuildsAndFreesTheServerJoint) {
	RigidBody *a = body<RigidBody>("A", Vector3(0, 0, 0));
	RigidBody *b = body<RigidBody>("B", Vector3(1, 0, 0));
	body<Area>("Zone", Vector3(0, 0, 0));
	PinJoint *pin = joint<PinJoint>(Vector3(1, 2, 3), NodePath("../A"), NodePath("../B"));
	const RID first = pin->get_joint();
	ASSERT_TRUE(first.is_valid());
	// Told apart by id: a rebuilt joint may be given the freed one's address.
	const uint32_t first_id = first.get_id();
	EXPECT_EQ(physics->pin_joint_get_local_a(first), Vector3(1, 2, 3));
	EXPECT_EQ(physics->pin_joint_get_local_b(first), Vector3(0, 2, 3));
	EXPECT_EQ(exceptions_of(physics, a->get_rid()), 1);
	EXPECT_EQ(exceptions_of(physics, b->get_rid()), 1);
	pin->set_solver_priority(5);
	EXPECT_EQ(physics->joint_get_solver_priority(first), 5);
	pin->set_param(PinJoint::PARAM_DAMPING, 2);
	EXPECT_EQ(physics->pin_joint_get_param(first, PhysicsServer::PIN_JOINT_DAMPING), 2.0f);

	// The same path changes nothing; leaving the exclusion rebuilds, and
	// the freed joint leaves no exception behind either way.
	pin->set_node_a(NodePath("../A"));
	EXPECT_EQ(pin->get_joint(), first);
	pin->set_exclude_nodes_from_collision(false);
	ASSERT_TRUE(pin->get_joint().is_valid());
	EXPECT_NE(pin->get_joint().get_id(), first_id);
	EXPECT_EQ(exceptions_of(physics, a->get_rid()), 0);
	EXPECT_EQ(exceptions_of(physics, b->get_rid()), 0);
	EXPECT_EQ(physics->joint_get_solver_priority(pin->get_joint()), 5);

	// An area is no body: the rigid body is joined to the world, at the
	// joint's world position.
	pin->set_node_a(NodePath("../Zone"));
	ASSERT_TRUE(pin->get_joint().is_valid());
	EXPECT_EQ(physics->pin_joint_get_local_a(pin->get_joint()), Vector3(0, 2, 3));
	EXPECT_EQ(physics->pin_joint_get_local_b(pin->get_joint()), Vector3(1, 2, 3));
	pin->set_node_b(NodePath());
	EXPECT_FALSE(pin->get_joint().is_valid());

	// Leaving the tree frees the joint; coming back does not rebuild it.
	pin->set_node_a(NodePath("../A"));
	ASSERT_TRUE(pin->get_joint().is_valid());
	root()->remove_child(pin);
	EXPECT_FALSE(pin->get_joint().is_valid());
	root()->add_child(pin);
	EXPECT_FALSE(pin->get_joint().is_valid());
	memdelete(pin);

	// A joint freed with the exclusion on leaves neither body excepted:
	// the server excepted the pair both ways.
	PinJoint *excluding = joint<PinJoint>(Vector3(), NodePath("../A"), NodePath("../B"));
	ASSERT_EQ(exceptions_of(physics, b->get_rid()), 1);
	root()->remove_child(excluding);
	EXPECT_EQ(exceptions_of(physics, a->get_rid()), 0);
	EXPECT_EQ(exceptions_of(physics, b->get_rid()), 0);
	memdelete(excluding);

	// One that does not exclude leaves an exception the bodies' owner made
	// while it was built.
	PinJoint *plain = joint<PinJoint>(Vector3(), NodePath("../A"), NodePath("../B"));
	plain->set_exclude_nodes_from_collision(false);
	physics->body_add_collision_exception(b->get_rid(), a->get_rid());
	root()->remove_child(plain);
	EXPECT_EQ(exceptions_of(physics, b->get_rid()), 1);
	physics->body_remove_collision_exception(b->get_rid(), a->get_rid());
	memdelete(plain);

	// A scaled body: the pin is in its scaled local space, a hinge frame
	// loses the scale but keeps the joint's rotation.
	a->set_transform(Transform(Basis().scaled(Vector3(2, 2, 2)), Vector3()));
	PinJoint *scaled = joint<PinJoint>(Vector3(2, 0, 0), NodePath("../A"));
	EXPECT_EQ(physics->pin_joint_get_local_a(scaled->get_joint()), Vector3(1, 0, 0));
	EXPECT_EQ(errors.count(), 0u);
}

// Each kind, with one body anchored to the world at the body's centre,
// keeps the body from falling; the same body without a joint falls.
TEST_F(PhysicsJointTest, EachKindHoldsABody) {
	const struct {
		const char *name;
		std::function<Joint *()> make;
	} kinds[] = {
		{ "pin", [] { return memnew(PinJoint); } },
		{ "hinge", [] { return memnew(HingeJoint); } },
		{ "slider", [] { return memnew(SliderJoint); } },
		{ "cone", [] { return memnew(ConeTwistJoint); } },
		{ "6dof", [] { return memnew(Generic6DOFJoint); } },
		{ "none", [] { return nullptr; } },
	};
	for (const auto &k : kinds) {
		RigidBody *weight = body<RigidBody>("Weight", Vector3(0, 5, 0));
		Joint *j = k.make();
		if (j) {
			j->set_translation(Vector3(0, 5, 0));
			j->set_node_a(NodePath("../Weight"));
			root()->add_child(j);
			ASSERT_TRUE(j->get_joint().is_valid()) << k.name;
		}
		for (int f = 0; f < 60; f++) {
			physics_frame();
		}
		const float drop = 5 - weight->get_global_transform().origin.y;
		if (j) {
			EXPECT_LT(drop, 0.1f) << k.name;
			memdelete(j);
		} else {
			EXPECT_GT(drop, 3.0f);
		}
		memdelete(weight);
	}
	EXPECT_EQ(errors.count(), 0u);
}

} // namespace

} // namespace QV_TEST_UNIT
