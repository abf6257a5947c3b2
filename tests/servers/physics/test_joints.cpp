// The five joints of the built-in 3D server: their starting values and
// parameter rules, and each one holding its bodies within its limits while
// gravity and pushes work against it.

#include "tests/servers/physics/physics_world_fixture.h"

#include "servers/physics/body_sw.h"
#include "servers/physics/joints/cone_twist_joint_sw.h"
#include "servers/physics/joints/hinge_joint_sw.h"
#include "servers/physics/joints/jacobian_entry_sw.h"
#include "servers/physics/shape_sw.h"
#include "tests/support/error_capture.h"

#include <functional>
#include <iomanip>
#include <limits>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

typedef PhysicsServer PS;

class Joints3D : public testing::Test {
protected:
	PhysicsWorld3D w;
	RID anchor; // a static body at the origin
	RID bob; // a rigid cube hanging below it, its centre one unit below the joints' pivot
	const Vector3 pivot_in_bob = Vector3(0, 1, 0);

	void SetUp() override {
		anchor = w.body_at(PS::BODY_MODE_STATIC, w.box_shape(Vector3(0.1, 0.1, 0.1)), Vector3());
		bob = w.body_at(PS::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0, -1, 0));
		w.server->body_add_collision_exception(bob, anchor);
	}
	Vector3 bob_pos() { return w.pos(bob); }
	Basis bob_basis() { return w.xform(bob).basis; }
};

TEST_F(Joints3D, NewJointsReadTheirStartingValues) {
	const RID pin = w.server->joint_create_pin(anchor, Vector3(), bob, pivot_in_bob);
	const RID hinge = w.server->joint_create_hinge(anchor, Transform(), bob, Transform());
	const RID slider = w.server->joint_create_slider(anchor, Transform(), bob, Transform());
	const RID cone = w.server->joint_create_cone_twist(anchor, Transform(), bob, Transform());
	const RID g6 = w.server->joint_create_generic_6dof(anchor, Transform(), bob, Transform());
	EXPECT_FLOAT_EQ(w.server->pin_joint_get_param(pin, PS::PIN_JOINT_BIAS), 0.3);
	EXPECT_FLOAT_EQ(w.server->pin_joint_get_param(pin, PS::PIN_JOINT_DAMPING), 1.0);
	EXPECT_EQ(w.server->pin_joint_get_local_b(pin), pivot_in_bob);
	EXPECT_FLOAT_EQ(w.server->hinge_joint_get_param(hinge, PS::HINGE_JOINT_LIMIT_UPPER), -Math_PI);
	EXPECT_FLOAT_EQ(w.server->hinge_joint_get_param(hinge, PS::HINGE_JOINT_LIMIT_LOWER), Math_PI);
	EXPECT_FALSE(w.server->hinge_joint_get_flag(hinge, PS::HINGE_JOINT_FLAG_USE_LIMIT));
	EXPECT_FLOAT_EQ(w.server->slider_joint_get_param(slider, PS::SLIDER_JOINT_LINEAR_LIMIT_LOWER), 1.0);
	EXPECT_FLOAT_EQ(w.server->slider_joint_get_param(slider, PS::SLIDER_JOINT_LINEAR_MOTION_DAMPING), 0.0);
	EXPECT_FLOAT_EQ(w.server->slider_joint_get_param(slider, PS::SLIDER_JOINT_ANGULAR_ORTHOGONAL_RESTITUTION), 0.7);
	EXPECT_FLOAT_EQ(w.server->cone_twist_joint_get_param(cone, PS::CONE_TWIST_JOINT_TWIST_SPAN), Math_PI * 2);
	for (int axis = 0; axis < 3; axis++) {
		EXPECT_TRUE(w.server->generic_6dof_joint_get_flag(g6, Vector3::Axis(axis), PS::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT));
		EXPECT_FALSE(w.server->generic_6dof_joint_get_flag(g6, Vector3::Axis(axis), PS::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT));
		EXPECT_FLOAT_EQ(w.server->generic_6dof_joint_get_param(g6, Vector3::Axis(axis), PS::G6DOF_JOINT_ANGULAR_FORCE_LIMIT), 300);
	}
	for (const RID &j : { pin, hinge, slider, cone, g6 }) {
		EXPECT_EQ(w.server->joint_get_solver_priority(j), 1);
		EXPECT_TRUE(w.server->joint_is_disabled_collisions_between_bodies(j));
		w.server->free(j);
	}
}

TEST_F(Joints3D, ParametersGoOnlyToTheirOwnKindAndAxis) {
	const RID hinge = w.server->joint_create_hinge(anchor, Transform(), bob, Transform());
	const RID cone = w.server->joint_create_cone_twist(anchor, Transform(), bob, Transform());
	const RID g6 = w.server->joint_create_generic_6dof(anchor, Transform(), bob, Transform());
	ErrorCapture errors(true);
	w.server->pin_joint_set_local_a(hinge, Vector3(1, 0, 0));
	EXPECT_EQ(errors.last(), "Condition \"joint->get_type() != JOINT_PIN\" is true.");
	EXPECT_EQ(w.server->slider_joint_get_param(cone, PS::SLIDER_JOINT_LINEAR_LIMIT_LOWER), 0);
	EXPECT_EQ(errors.last(), "Condition \"joint->get_type() != JOINT_SLIDER\" is true. Returned: 0");
	w.server->generic_6dof_joint_set_param(g6, Vector3::Axis(3), PS::G6DOF_JOINT_LINEAR_LOWER_LIMIT, 1);
	EXPECT_EQ(errors.last(), "Index p_axis = 3 is out of bounds (3 = 3).");
	errors.clear();

	w.server->cone_twist_joint_set_param(cone, PS::CONE_TWIST_JOINT_SWING_SPAN, 0.5);
	EXPECT_FLOAT_EQ(w.server->cone_twist_joint_get_param(cone, PS::CONE_TWIST_JOINT_SWING_SPAN), 0.5);
	// Linear motors and springs are not in this joint: taken and forgotten.
	w.server->generic_6dof_joint_set_param(g6, Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_MOTOR_TARGET_VELOCITY, 2);
	EXPECT_EQ(w.server->generic_6dof_joint_get_param(g6, Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_MOTOR_TARGET_VELOCITY), 0);
	w.server->generic_6dof_joint_set_flag(g6, Vector3::AXIS_X, PS::G6DOF_JOINT_FLAG_ENABLE_LINEAR_MOTOR, true);
	EXPECT_FALSE(w.server->generic_6dof_joint_get_flag(g6, Vector3::AXIS_X, PS::G6DOF_JOINT_FLAG_ENABLE_LINEAR_MOTOR));
	w.server->generic_6dof_joint_set_param(g6, Vector3::AXIS_Y, PS::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT, 50);
	EXPECT_FLOAT_EQ(w.server->generic_6dof_joint_get_param(g6, Vector3::AXIS_Y, PS::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT), 50);
	EXPECT_FLOAT_EQ(w.server->generic_6dof_joint_get_param(g6, Vector3::AXIS_Y, PS::G6DOF_JOINT_ANGULAR_FORCE_LIMIT), 300);
	w.server->joint_set_solver_priority(hinge, -2);
	EXPECT_EQ(w.server->joint_get_solver_priority(hinge), -2);
	EXPECT_EQ(w.server->generic_6dof_joint_get_precision(RID()), 0);
	EXPECT_EQ(errors.count(), 0u);
	for (const RID &j : { hinge, cone, g6 }) {
		w.server->free(j);
	}
}

TEST_F(Joints3D, NonFiniteFramesAndParametersAreTaken) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	const RID pin = w.server->joint_create_pin(anchor, Vector3(), bob, pivot_in_bob);
	const RID hinge = w.server->joint_create_hinge(anchor, Transform(), bob, Transform(Basis(), pivot_in_bob));
	Transform bad;
	bad.basis[1][2] = nan;
	ErrorCapture errors(true);
	EXPECT_NE(w.server->joint_create_pin(anchor, Vector3(inf, 0, 0), bob, Vector3()), RID());
	EXPECT_NE(w.server->joint_create_hinge(anchor, Transform(), bob, bad), RID());
	EXPECT_NE(w.server->joint_create_generic_6dof(anchor, Transform(), bob, bad), RID());
	w.server->pin_joint_set_param(pin, PS::PIN_JOINT_BIAS, inf);
	EXPECT_EQ(w.server->pin_joint_get_param(pin, PS::PIN_JOINT_BIAS), inf);
	w.server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_UPPER, nan);
	EXPECT_TRUE(std::isnan(w.server->hinge_joint_get_param(hinge, PS::HINGE_JOINT_LIMIT_UPPER)));
	EXPECT_EQ(errors.count(), 0u);
	w.run(60); // NaN in the bob, and nothing worse

	// The joint, its kind, the axis and the bodies are still checked.
	const RID g6 = w.server->joint_create_generic_6dof(anchor, Transform(), bob, Transform());
	const std::vector<std::pair<std::function<void()>, std::string>> first_checks = {
		{ [&]() { w.server->pin_joint_set_param(RID(), PS::PIN_JOINT_BIAS, nan); }, "Condition \"!joint\" is true." },
		{ [&]() { w.server->pin_joint_set_local_a(hinge, Vector3(nan, 0, 0)); }, "Condition \"joint->get_type() != JOINT_PIN\" is true." },
		{ [&]() { w.server->pin_joint_set_local_b(hinge, Vector3(inf, 0, 0)); }, "Condition \"joint->get_type() != JOINT_PIN\" is true." },
		{ [&]() { w.server->hinge_joint_set_param(pin, PS::HINGE_JOINT_BIAS, nan); }, "Condition \"joint->get_type() != JOINT_HINGE\" is true." },
		{ [&]() { w.server->slider_joint_set_param(hinge, PS::SLIDER_JOINT_LINEAR_LIMIT_LOWER, inf); }, "Condition \"joint->get_type() != JOINT_SLIDER\" is true." },
		{ [&]() { w.server->cone_twist_joint_set_param(pin, PS::CONE_TWIST_JOINT_BIAS, nan); }, "Condition \"joint->get_type() != JOINT_CONE_TWIST\" is true." },
		{ [&]() { w.server->generic_6dof_joint_set_param(RID(), Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_LOWER_LIMIT, nan); }, "Condition \"!joint\" is true." },
		{ [&]() { w.server->generic_6dof_joint_set_param(g6, Vector3::Axis(3), PS::G6DOF_JOINT_LINEAR_LOWER_LIMIT, inf); }, "Index p_axis = 3 is out of bounds (3 = 3)." },
		{ [&]() { w.server->joint_create_pin(RID(), Vector3(nan, 0, 0), bob, Vector3()); }, "Condition \"!body_A\" is true. Returned: RID()" },
		{ [&]() { w.server->joint_create_hinge(RID(), bad, bob, Transform()); }, "Condition \"!body_A\" is true. Returned: RID()" },
		{ [&]() { w.server->joint_create_hinge_simple(RID(), Vector3(), Vector3(0, nan, 1), bob, Vector3(), Vector3(0, 0, 1)); }, "Condition \"!body_A\" is true. Returned: RID()" },
		{ [&]() { w.server->joint_create_slider(RID(), bad, bob, Transform()); }, "Condition \"!body_A\" is true. Returned: RID()" },
		{ [&]() { w.server->joint_create_cone_twist(RID(), bad, bob, Transform()); }, "Condition \"!body_A\" is true. Returned: RID()" },
		{ [&]() { w.server->joint_create_generic_6dof(RID(), bad, bob, Transform()); }, "Condition \"!body_A\" is true. Returned: RID()" },
	};
	for (size_t i = 0; i < first_checks.size(); i++) {
		errors.clear();
		first_checks[i].first();
		EXPECT_EQ(errors.count(), 1u) << i;
		EXPECT_EQ(errors.last(), first_checks[i].second) << i;
	}
}

TEST(JointRows3D, PlaneSpaceAndTheFastArctangent) {
	Vector3 p, q;
	plane_space(Vector3(0, 0, 1), p, q);
	EXPECT_TRUE(p.is_equal_approx(Vector3(0, -1, 0)));
	EXPECT_TRUE(q.is_equal_approx(Vector3(1, 0, 0)));
	plane_space(Vector3(1, 0, 0), p, q);
	EXPECT_TRUE(p.is_equal_approx(Vector3(0, 1, 0)));
	EXPECT_TRUE(q.is_equal_approx(Vector3(0, 0, 1)));
	EXPECT_FLOAT_EQ(atan2fast(1, 0), Math_PI / 2);
	EXPECT_FLOAT_EQ(atan2fast(0, -1), Math_PI);
	EXPECT_FLOAT_EQ(atan2fast(-1, 0), -Math_PI / 2);
}

// A hinge made from two axes turns the first onto the second by the
// shortest arc: the cross product divided by s, once rounded (a rounded
// 1 / s times it is a last bit off in about half the cases).
TEST(JointRows3D, ShortestArcDividesByItsScale) {
	struct Case {
		Vector3 from, to;
		Quat arc;
	} cases[] = {
		{ Vector3(-0.875, 0.5, -0.125), Vector3(-0.5, -0.375, 1), Quat(0.302083343f, 0.625f, 0.385416657f, 0.75f) },
		{ Vector3(0, 0.375, 0.625), Vector3(0, 0.75, -0.375), Quat(-0.421135843f, 0, 0, 0.723489821f) },
		{ Vector3(1, 0, 0), Vector3(-1, 0, 0), Quat(0, 1, 0, 0) }, // opposite: the half turn about y
	};
	for (const Case &c : cases) {
		const Quat q = shortest_arc_sw(c.from, c.to);
		EXPECT_EQ(q.x, c.arc.x) << c.from.x << " " << c.to.x;
		EXPECT_EQ(q.y, c.arc.y);
		EXPECT_EQ(q.z, c.arc.z);
		EXPECT_EQ(q.w, c.arc.w);
	}
}

// Between a static body and a rigid body without shapes (no mass, no
// inertia) no body can turn: the joints' turning rows push nothing and the
// bodies stay finite.
TEST_F(Joints3D, JointsBetweenBodiesThatCannotTurnStayFinite) {
	const Transform turned(Basis(Vector3(0, 1, 0), 1.2) * Basis(Vector3(1, 0, 0), 0.7), Vector3());
	const std::vector<std::function<RID(RID)>> joints = {
		[&](RID b) { return w.server->joint_create_hinge(anchor, Transform(), b, turned); },
		[&](RID b) { return w.server->joint_create_slider(anchor, Transform(), b, turned); },
		[&](RID b) { return w.server->joint_create_cone_twist(anchor, Transform(), b, turned); },
	};
	for (size_t i = 0; i < joints.size(); i++) {
		const RID bare = w.server->body_create(PS::BODY_MODE_RIGID);
		w.server->body_set_space(bare, w.space);
		w.server->body_set_state(bare, PS::BODY_STATE_ANGULAR_VELOCITY, Vector3(0, 1, 0));
		const RID j = joints[i](bare);
		w.run(10);
		EXPECT_TRUE(finite_vector3_test(w.server->body_get_state(bare, PS::BODY_STATE_ANGULAR_VELOCITY))) << i;
		EXPECT_TRUE(finite_vector3_test(w.pos(bare))) << i;
		w.server->free(j);
		w.server->free(bare);
	}
}

TEST_F(Joints3D, APinKeepsItsTwoPointsTogether) {
	w.server->joint_create_pin(anchor, Vector3(), bob, pivot_in_bob);
	w.server->body_apply_central_impulse(bob, Vector3(3, 0, 1));
	real_t worst = 0;
	for (int i = 0; i < 600; i++) {
		w.tick();
		const Vector3 pivot = w.xform(bob).xform(pivot_in_bob);
		worst = MAX(worst, pivot.length());
	}
	EXPECT_LT(worst, 0.05);
	EXPECT_TRUE(finite_vector3_test(bob_pos()));
}

TEST_F(Joints3D, AHingeTurnsOnlyAboutItsAxisAndWithinItsLimits) {
	// The axis is z (the frames' third column): the bob swings in the x-y plane.
	const RID hinge = w.server->joint_create_hinge(anchor, Transform(), bob, Transform(Basis(), pivot_in_bob));
	w.server->hinge_joint_set_flag(hinge, PS::HINGE_JOINT_FLAG_USE_LIMIT, true);
	w.server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_LOWER, -0.5);
	w.server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_UPPER, 0.5);
	w.server->body_apply_central_impulse(bob, Vector3(3, 0, 2));
	real_t widest = 0;
	for (int i = 0; i < 600; i++) {
		w.tick();
		const Vector3 p = bob_pos();
		widest = MAX(widest, Math::atan2(Math::abs(p.x), -p.y));
		ASSERT_LT(Math::abs(p.z), 0.02) << i; // stays in its plane
		ASSERT_LT(Math::abs(p.length() - 1), 0.01) << i; // and on its circle
	}
	EXPECT_GT(widest, 0.4); // the push reached the limit
	EXPECT_LT(widest, 0.5 + 0.06);
}

// A hinge's angular rows, to the last bit: the turn off the axis is
// o * relaxation / denominator, the axes' misalignment -(a x b) / step, then
// / denominator (quotients, not products with reciprocals). The two bodies
// share their pivot and stand still, so the point rows push nothing.
TEST(HingeJointSW, AngularRowsDivideAsWritten) {
	SelfList<CollisionObjectSW>::List pending;
	BoxShapeSW box;
	box.set_data(Vector3(0.5f, 0.3f, 0.7f));
	BodySW a(&pending), b(&pending), replica(&pending);
	for (BodySW *body : { &a, &b, &replica }) {
		body->add_shape(&box);
	}
	b.set_mode(PhysicsServer::BODY_MODE_STATIC);
	const Transform turned(Basis(Vector3(1, 0.3f, 0).normalized(), 0.37f), Vector3());
	a.set_state(PhysicsServer::BODY_STATE_TRANSFORM, turned);
	replica.set_state(PhysicsServer::BODY_STATE_TRANSFORM, turned);
	b.set_state(PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis(Vector3(0, 1, 0.2f).normalized(), 0.11f), Vector3()));
	const Vector3 spin(0.7f, -1.3f, 0.45f);
	for (BodySW *body : { &a, &b, &replica }) {
		body->update_inertias();
	}
	a.set_angular_velocity(spin);
	replica.set_angular_velocity(spin);

	const real_t step = 1.0f / 60.0f;
	HingeJointSW joint(&a, &b, Transform(), Transform());
	ASSERT_TRUE(joint.setup(step));
	joint.solve(step);

	const Vector3 axis_a = a.get_transform().basis.xform(Vector3(0, 0, 1));
	const Vector3 axis_b = b.get_transform().basis.xform(Vector3(0, 0, -1)); // B's frame points the other way
	Vector3 o = spin - axis_a * axis_a.dot(spin);
	const Vector3 on = o.normalized();
	o = o * joint.get_param(PhysicsServer::HINGE_JOINT_LIMIT_RELAXATION) / (replica.compute_angular_impulse_denominator(on) + b.compute_angular_impulse_denominator(on));
	Vector3 e = -axis_a.cross(axis_b) / step;
	const Vector3 en = e.normalized();
	e = e / (replica.compute_angular_impulse_denominator(en) + b.compute_angular_impulse_denominator(en));
	replica.apply_torque_impulse(-o + e);
	const Vector3 got = a.get_angular_velocity(), want = replica.get_angular_velocity();
	EXPECT_TRUE(got.x == want.x && got.y == want.y && got.z == want.z) << String(got).utf8().get_data() << " / " << String(want).utf8().get_data();
	for (BodySW *body : { &a, &b, &replica }) {
		body->remove_shape(&box);
	}
}

// A cone's swing limit, to the last bit: the ellipse swing^2 / span^2 summed
// over both directions and the correction / step, as quotients. B, a ball of
// mass 1 and radius 0.5 swung 46.5 degrees past a pi/4 cone, is pushed back
// at the speed those give.
TEST(ConeTwistJointSW, TheSwingLimitDividesAsWritten) {
	SelfList<CollisionObjectSW>::List pending;
	SphereShapeSW ball;
	ball.set_data(0.5f);
	BodySW a(&pending), b(&pending);
	a.set_mode(PhysicsServer::BODY_MODE_STATIC);
	b.add_shape(&ball);
	b.set_state(PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis(Vector3(0, 0, 1), 46.5f * float(Math_PI) / 180.0f), Vector3()));
	a.update_inertias();
	b.update_inertias();
	ConeTwistJointSW joint(&a, &b, Transform(), Transform());
	joint.set_param(PhysicsServer::CONE_TWIST_JOINT_SWING_SPAN, float(Math_PI) / 4);
	joint.set_param(PhysicsServer::CONE_TWIST_JOINT_SOFTNESS, 0.8f);
	ASSERT_TRUE(joint.setup(1.0f / 60.0f));
	joint.solve(1.0f / 60.0f);
	EXPECT_EQ(b.get_angular_velocity().z, -0.58154583f) << std::setprecision(9) << b.get_angular_velocity().z;
	b.remove_shape(&ball);
}

TEST_F(Joints3D, AHingeMotorDrivesItsTargetSpeed) {
	w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
	const RID hinge = w.server->joint_create_hinge(anchor, Transform(), bob, Transform(Basis(), pivot_in_bob));
	w.server->hinge_joint_set_flag(hinge, PS::HINGE_JOINT_FLAG_ENABLE_MOTOR, true);
	w.server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_MOTOR_TARGET_VELOCITY, 1.0);
	w.server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_MOTOR_MAX_IMPULSE, 100);
	w.run(120);
	const Vector3 spin = w.server->body_get_state(bob, PS::BODY_STATE_ANGULAR_VELOCITY);
	EXPECT_NEAR(Math::abs(spin.z), 1.0, 0.1);
	EXPECT_LT(Vector2(spin.x, spin.y).length(), 0.05);
}

TEST_F(Joints3D, ASliderSlidesOnlyAlongItsAxisUpToItsLimits) {
	// Frames turned so that their x axis points down: the bob slides along y.
	const Transform down(Basis(Vector3(0, 0, 1), -Math_PI / 2), Vector3());
	const RID slider = w.server->joint_create_slider(anchor, down, bob, Transform(down.basis, pivot_in_bob));
	w.server->slider_joint_set_param(slider, PS::SLIDER_JOINT_LINEAR_LIMIT_LOWER, -1);
	w.server->slider_joint_set_param(slider, PS::SLIDER_JOINT_LINEAR_LIMIT_UPPER, 3);
	w.server->body_apply_central_impulse(bob, Vector3(1, 0, 0)); // sideways: held
	real_t lowest = 0;
	for (int i = 0; i < 600; i++) {
		w.tick();
		const Vector3 p = bob_pos();
		lowest = MIN(lowest, p.y);
		ASSERT_LT(Vector2(p.x, p.z).length(), 0.05) << i;
	}
	// Stopped by the upper limit along its axis (3 below where it started),
	// a little past it while the soft limit brakes.
	EXPECT_GT(lowest, -4.2);
	EXPECT_NEAR(bob_pos().y, -4, 0.02);
	// Turning about the axis is held at 0 by default.
	EXPECT_NEAR(bob_basis().get_axis(0).dot(Vector3(1, 0, 0)), 1, 1e-3);
}

TEST_F(Joints3D, AConeTwistKeepsTheSwingAndTheTwistWithinTheirSpans) {
	// The cone's axis is the frames' x axis, turned to point down.
	const Transform down(Basis(Vector3(0, 0, 1), -Math_PI / 2), Vector3());
	const RID cone = w.server->joint_create_cone_twist(anchor, down, bob, Transform(down.basis, pivot_in_bob));
	w.server->cone_twist_joint_set_param(cone, PS::CONE_TWIST_JOINT_SWING_SPAN, 0.4);
	w.server->cone_twist_joint_set_param(cone, PS::CONE_TWIST_JOINT_TWIST_SPAN, 0.3);
	w.server->body_apply_central_impulse(bob, Vector3(2.5, 0, 1.5));
	w.server->body_apply_torque_impulse(bob, Vector3(0, 0.5, 0));
	real_t widest = 0, most_twisted = 0;
	for (int i = 0; i < 600; i++) {
		w.tick();
		const Vector3 p = bob_pos();
		widest = MAX(widest, Math::acos(CLAMP(-p.y / p.length(), real_t(-1), real_t(1))));
		const Quat q(bob_basis());
		most_twisted = MAX(most_twisted, Math::abs(2 * Math::atan2(q.y, q.w)));
		ASSERT_LT(Math::abs(p.length() - 1), 0.01) << i;
	}
	// Both limits catch the motion at their span times the softness (0.8).
	EXPECT_GT(widest, 0.28);
	EXPECT_LT(widest, 0.4 + 0.03);
	EXPECT_GT(most_twisted, 0.2);
	EXPECT_LT(most_twisted, 0.3 + 0.03);
}

TEST_F(Joints3D, ASixDegreesJointLocksTranslationsAndLimitsATurn) {
	w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
	const RID g6 = w.server->joint_create_generic_6dof(anchor, Transform(Basis(), Vector3(0, -1, 0)), bob, Transform());
	w.server->generic_6dof_joint_set_flag(g6, Vector3::AXIS_Z, PS::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT, true);
	w.server->generic_6dof_joint_set_param(g6, Vector3::AXIS_Z, PS::G6DOF_JOINT_ANGULAR_LOWER_LIMIT, -0.3);
	w.server->generic_6dof_joint_set_param(g6, Vector3::AXIS_Z, PS::G6DOF_JOINT_ANGULAR_UPPER_LIMIT, 0.3);
	w.server->body_apply_central_impulse(bob, Vector3(2, 1, 0));
	real_t widest = 0;
	for (int i = 0; i < 300; i++) {
		w.server->body_apply_torque_impulse(bob, Vector3(0, 0, 0.05)); // keeps turning it
		w.tick();
		ASSERT_LT(bob_pos().distance_to(Vector3(0, -1, 0)), 0.05) << i;
		widest = MAX(widest, Math::abs(bob_basis().get_euler().z));
	}
	EXPECT_GT(widest, 0.25);
	EXPECT_LT(widest, 0.3 + 0.08);
}

TEST_F(Joints3D, EqualLinearLimitsHoldTheTranslationAtTheirValue) {
	w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
	for (const real_t v : { real_t(0), real_t(0.3), real_t(-0.5) }) {
		SCOPED_TRACE(v);
		w.server->body_set_state(bob, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(v, -1, 0)));
		w.server->body_set_state(bob, PS::BODY_STATE_LINEAR_VELOCITY, Vector3());
		const RID g6 = w.server->joint_create_generic_6dof(anchor, Transform(Basis(), Vector3(0, -1, 0)), bob, Transform());
		w.server->generic_6dof_joint_set_param(g6, Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_LOWER_LIMIT, v);
		w.server->generic_6dof_joint_set_param(g6, Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_UPPER_LIMIT, v);
		w.run(60);
		EXPECT_NEAR(bob_pos().x, v, 0.01);
		// Pushed off it, the lock brings it back.
		w.server->body_apply_central_impulse(bob, Vector3(1, 0, 0));
		w.run(120);
		EXPECT_NEAR(bob_pos().x, v, 0.02);
		w.server->free(g6);
	}
}

// Equal limits and a range a thousandth wide around the same value hold the
// body in the same place: narrowing the range to nothing does not move the
// hold to offset 0. The body starts at offset 0, away from both.
TEST_F(Joints3D, EqualLinearLimitsHoldWhereAHairWideRangeHolds) {
	w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
	for (const real_t v : { real_t(0.3), real_t(-0.5) }) {
		real_t held[2];
		for (int wide = 0; wide < 2; wide++) {
			w.server->body_set_state(bob, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, -1, 0)));
			w.server->body_set_state(bob, PS::BODY_STATE_LINEAR_VELOCITY, Vector3());
			const RID g6 = w.server->joint_create_generic_6dof(anchor, Transform(Basis(), Vector3(0, -1, 0)), bob, Transform());
			w.server->generic_6dof_joint_set_param(g6, Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_LOWER_LIMIT, v);
			w.server->generic_6dof_joint_set_param(g6, Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_UPPER_LIMIT, v + wide * real_t(0.001));
			w.run(120);
			held[wide] = bob_pos().x;
			w.server->free(g6);
		}
		SCOPED_TRACE(v);
		EXPECT_NEAR(held[1], v, 0.02);
		EXPECT_NEAR(held[0], held[1], 0.02);
	}
}

} // namespace

} // namespace QV_TEST_UNIT
