// Joint nodes over the real 2D physics server: when a joint is built and
// freed, the collision exclusion between its bodies, the spring's and the
// pin's parameters as the server holds them, and a body freed while a
// joint holds it.

#include "scene/2d/area_2d.h"
#include "scene/2d/joint_2d.h"
#include "scene/2d/rigid_body_2d.h"
#include "tests/scene/2d/physics_2d_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class Joint2DTest : public Physics2DFixture {
protected:
	RigidBody2D *a = nullptr;
	RigidBody2D *b = nullptr;

	void SetUp() override {
		Physics2DFixture::SetUp();
		a = body<RigidBody2D>("A");
		b = body<RigidBody2D>("B");
	}
	template <class T>
	T *body(const String &p_name) {
		T *o = memnew(T);
		o->set_name(p_name);
		root()->add_child(o);
		return o;
	}
	template <class J>
	J *joint(const NodePath &p_a, const NodePath &p_b) {
		J *j = memnew(J);
		j->set_node_a(p_a);
		j->set_node_b(p_b);
		root()->add_child(j);
		return j;
	}
	int exceptions_of(PhysicsBody2D *p_body) { return p_body->get_collision_exceptions().size(); }
};

TEST_F(Joint2DTest, BuiltOnReadyOnlyBetweenTwoBodies) {
	Area2D *area = body<Area2D>("Zone");
	const struct {
		const char *a, *b;
		bool built;
	} cases[] = {
		{ "../A", "../B", true },
		{ "", "../B", false },
		{ "../A", "../Nowhere", false },
		{ "../A", "../Zone", false },
		{ "../A", ".", false },
	};
	for (const auto &c : cases) {
		PinJoint2D *j = joint<PinJoint2D>(NodePath(c.a), NodePath(c.b));
		EXPECT_EQ(j->get_joint().is_valid(), c.built) << c.a << " " << c.b;
		EXPECT_EQ(exceptions_of(a), c.built ? 1 : 0) << c.a << " " << c.b;
		memdelete(j);
		EXPECT_EQ(exceptions_of(a), 0);
	}
	EXPECT_EQ(errors.count(), 0u);
	memdelete(area);
}

// The exclusion lasts while the joint exists; switching it off rebuilds
// the joint without it; leaving the tree frees the joint for good.
TEST_F(Joint2DTest, CollisionExclusionFollowsTheJoint) {
	PinJoint2D *j = joint<PinJoint2D>(NodePath("../A"), NodePath("../B"));
	EXPECT_EQ(exceptions_of(a), 1);
	EXPECT_EQ(exceptions_of(b), 1);
	// Told apart by id: a rebuilt joint may be given the freed one's address.
	const uint32_t first_id = j->get_joint().get_id();
	j->set_exclude_nodes_from_collision(false);
	ASSERT_TRUE(j->get_joint().is_valid());
	EXPECT_NE(j->get_joint().get_id(), first_id);
	EXPECT_EQ(exceptions_of(a), 0);
	j->set_exclude_nodes_from_collision(true);
	EXPECT_EQ(exceptions_of(b), 1);

	root()->remove_child(j);
	EXPECT_FALSE(j->get_joint().is_valid());
	EXPECT_EQ(exceptions_of(a), 0);
	root()->add_child(j);
	EXPECT_FALSE(j->get_joint().is_valid()); // entering again does not rebuild
	j->set_node_b(NodePath("../A"));
	EXPECT_TRUE(j->get_joint().is_valid());
	memdelete(j);
}

TEST_F(Joint2DTest, ParametersAsTheServerHoldsThem) {
	DampedSpringJoint2D *spring = joint<DampedSpringJoint2D>(NodePath("../A"), NodePath("../B"));
	const RID s = spring->get_joint();
	EXPECT_FLOAT_EQ(physics->damped_string_joint_get_param(s, Physics2DServer::DAMPED_STRING_REST_LENGTH), 50);
	EXPECT_FLOAT_EQ(physics->damped_string_joint_get_param(s, Physics2DServer::DAMPED_STRING_STIFFNESS), 20);
	EXPECT_FLOAT_EQ(physics->damped_string_joint_get_param(s, Physics2DServer::DAMPED_STRING_DAMPING), 1);
	spring->set_rest_length(30);
	EXPECT_FLOAT_EQ(physics->damped_string_joint_get_param(s, Physics2DServer::DAMPED_STRING_REST_LENGTH), 30);
	spring->set_rest_length(0); // back to the length
	EXPECT_FLOAT_EQ(physics->damped_string_joint_get_param(s, Physics2DServer::DAMPED_STRING_REST_LENGTH), 50);
	spring->set_bias(0.5);
	EXPECT_FLOAT_EQ(physics->joint_get_param(s, Physics2DServer::JOINT_PARAM_BIAS), 0.5);
	EXPECT_EQ(spring->get_joint(), s); // no rebuild
	memdelete(spring);

	PinJoint2D *pin = memnew(PinJoint2D);
	pin->set_softness(-1);
	pin->set_node_a(NodePath("../A"));
	pin->set_node_b(NodePath("../B"));
	root()->add_child(pin);
	EXPECT_FLOAT_EQ(physics->pin_joint_get_param(pin->get_joint(), Physics2DServer::PIN_JOINT_SOFTNESS), -1);
	memdelete(pin);
}

// A body freed under a live joint: stepping, and then freeing the joint
// node, stay safe. The freed body's place in the other's exceptions stays
// (the server keeps it) and reads as null.
TEST_F(Joint2DTest, BodyFreedWhileHeld) {
	GrooveJoint2D *groove = joint<GrooveJoint2D>(NodePath("../A"), NodePath("../B"));
	ASSERT_TRUE(groove->get_joint().is_valid());
	memdelete(b);
	physics_frame();
	physics_frame();
	memdelete(groove);
	const Array left = a->get_collision_exceptions();
	ASSERT_EQ(left.size(), 1);
	EXPECT_EQ(Object::cast_to<Object>(left[0]), nullptr);
}

} // namespace

} // namespace QV_TEST_UNIT
