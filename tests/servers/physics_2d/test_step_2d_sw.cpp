// The island step: the order in which an island's constraints are set up
// (the order they are solved in, which decides how a stack settles), which
// islands may sleep, and the mass properties the step brings up to date.

#include "tests/servers/physics_2d/physics_2d_fixture.h"

#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/step_2d_sw.h"

#include <cmath>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// A constraint between two bodies that notes when it is set up.
class NotingConstraint : public Constraint2DSW {
	Body2DSW *bodies[2];
	int id;
	std::vector<int> *log;

public:
	NotingConstraint(Body2DSW *p_a, Body2DSW *p_b, int p_id, std::vector<int> *p_log) :
			Constraint2DSW(bodies, 2), id(p_id), log(p_log) {
		bodies[0] = p_a;
		bodies[1] = p_b;
		p_a->add_constraint(this, 0);
		p_b->add_constraint(this, 1);
	}
	~NotingConstraint() override {
		bodies[0]->remove_constraint(this);
		bodies[1]->remove_constraint(this);
	}
	bool setup(real_t) override {
		log->push_back(id);
		return true;
	}
	void solve(real_t) override {}
	// As if p_count constraints had been made and freed since the newest.
	static void skip_serials(uint64_t p_count) { last_serial += p_count; }
};

} // namespace

// An island is gathered depth first: from a body, each of its constraints
// in creation order, and through each the bodies beyond it, before the
// body's next constraint. Every constraint goes in at the front.
TEST(Step2D, IslandsAreGatheredDepthFirst) {
	Space2DSW space;
	Area2DSW area;
	space.set_default_area(&area);
	area.set_space(&space);
	Body2DSW d, c, b, a; // a is added to the space last, so it is first in the awake list
	for (Body2DSW *body : { &d, &c, &b, &a }) {
		body->set_space(&space);
	}
	std::vector<int> log;
	{
		NotingConstraint ab(&a, &b, 1, &log);
		NotingConstraint ac(&a, &c, 2, &log);
		NotingConstraint bd(&b, &d, 3, &log);
		Step2DSW step;
		step.step(&space, 1.0 / 60.0, 1);
		// From a: a-b, then through b b-d, then a-c.
		EXPECT_EQ(log, (std::vector<int>{ 2, 3, 1 }));
		EXPECT_EQ(space.get_island_count(), 1);
	}
	for (Body2DSW *body : { &d, &c, &b, &a }) {
		body->set_space(nullptr);
	}
	area.set_space(nullptr);
}

// However many constraints were made before, a new one stays apart from a
// long-lived one in the bodies' maps: a serial that wrapped would make the
// two one key, and the new one would never be solved.
TEST(Step2D, ConstraintsMadeFarApartInTimeStayApart) {
	Space2DSW space;
	Area2DSW area;
	space.set_default_area(&area);
	area.set_space(&space);
	Body2DSW a, b;
	a.set_space(&space);
	b.set_space(&space);
	std::vector<int> log;
	{
		NotingConstraint old(&a, &b, 1, &log);
		NotingConstraint::skip_serials((uint64_t(1) << 32) - 1);
		NotingConstraint young(&a, &b, 2, &log);
		Step2DSW step;
		step.step(&space, 1.0 / 60.0, 1);
		EXPECT_EQ(log, (std::vector<int>{ 2, 1 }));
	}
	a.set_space(nullptr);
	b.set_space(nullptr);
	area.set_space(nullptr);
}

// A body left alone comes to rest and sleeps, unless it is a character:
// an awake character keeps its island awake.
TEST(Step2D, AnAwakeCharacterNeverSleeps) {
	struct Case {
		Physics2DServer::BodyMode mode;
		bool sleeps;
	};
	const Case cases[] = {
		{ Physics2DServer::BODY_MODE_RIGID, true },
		{ Physics2DServer::BODY_MODE_CHARACTER, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.mode));
		PhysicsWorld w(0);
		w.server->area_set_param(w.space, Physics2DServer::AREA_PARAM_GRAVITY, 0.0);
		const RID s = w.shape(Physics2DServer::SHAPE_CIRCLE, 5.0);
		const RID body = w.body(c.mode, s, Vector2());
		w.run(60);
		EXPECT_EQ(bool(w.server->body_get_state(body, Physics2DServer::BODY_STATE_SLEEPING)), c.sleeps);
	}
}

// A body's inertia sums its shapes' moments, each shape taking the part of
// the mass its bounds' area has of the total (area times mass, then over
// the total: in single precision the order shows in the last bit).
TEST(Step2D, InertiaSharesTheMassByBoundsArea) {
	PhysicsWorld w(0);
	w.server->area_set_param(w.space, Physics2DServer::AREA_PARAM_GRAVITY, 0.0);
	const RID body = w.body(Physics2DServer::BODY_MODE_RIGID, w.shape(Physics2DServer::SHAPE_CIRCLE, 1.0), Vector2());
	w.server->body_add_shape(body, w.shape(Physics2DServer::SHAPE_CIRCLE, 3.0));
	w.server->body_set_param(body, Physics2DServer::BODY_PARAM_MASS, 3.0);
	w.run(1);
	EXPECT_EQ(real_t(w.server->body_get_param(body, Physics2DServer::BODY_PARAM_INERTIA)), 12.3000002f);
}

// Shapes whose bounds have no area give a body no inertia: it does not turn.
// A new mass holds at once, before the next step.
TEST(Step2D, BoundsWithoutAreaGiveNoInertiaAndANewMassHoldsAtOnce) {
	PhysicsWorld w(0);
	w.server->area_set_param(w.space, Physics2DServer::AREA_PARAM_GRAVITY, 0.0);
	const RID body = w.server->body_create();
	w.keep(body);
	w.server->body_add_shape(body, w.shape(Physics2DServer::SHAPE_CIRCLE, 0.0), Transform2D(0, Vector2(10, 0)));
	w.server->body_set_space(body, w.space);
	w.server->body_set_param(body, Physics2DServer::BODY_PARAM_MASS, 2.0);
	w.run(1);
	EXPECT_EQ(real_t(w.server->body_get_param(body, Physics2DServer::BODY_PARAM_INERTIA)), 0.0f);
	w.server->body_apply_torque_impulse(body, 5);
	EXPECT_EQ(real_t(w.server->body_get_state(body, Physics2DServer::BODY_STATE_ANGULAR_VELOCITY)), 0.0f);

	w.server->body_set_param(body, Physics2DServer::BODY_PARAM_MASS, 4.0);
	w.server->body_apply_central_impulse(body, Vector2(10, 0));
	EXPECT_EQ(Vector2(w.server->body_get_state(body, Physics2DServer::BODY_STATE_LINEAR_VELOCITY)), Vector2(2.5, 0));
}

// Gravity acts from a body's first step in a space.
TEST(Step2D, GravityActsFromTheFirstStep) {
	PhysicsWorld w(0);
	w.server->area_set_param(w.space, Physics2DServer::AREA_PARAM_LINEAR_DAMP, 0.0);
	const RID body = w.body(Physics2DServer::BODY_MODE_RIGID, w.shape(Physics2DServer::SHAPE_CIRCLE, 1.0), Vector2());
	w.run(1);
	const Vector2 v = w.server->body_get_state(body, Physics2DServer::BODY_STATE_LINEAR_VELOCITY);
	EXPECT_FLOAT_EQ(v.y, 98.0f / 60.0f);
}

// A step of no length (a time scale of 0) leaves every body's state finite:
// a kinematic body moved since the last step and a rigid body pinned to it
// would otherwise get a velocity of their motion over no time, and the pin a
// correction over no time. The next step of some length goes on from there.
TEST(Step2D, AStepOfNoLengthLeavesEveryStateFinite) {
	PhysicsWorld w(0);
	const RID circle = w.shape(Physics2DServer::SHAPE_CIRCLE, 2.0);
	const RID mover = w.body(Physics2DServer::BODY_MODE_KINEMATIC, circle, Vector2());
	const RID hung = w.body(Physics2DServer::BODY_MODE_RIGID, circle, Vector2(10, 0));
	w.keep(w.server->pin_joint_create(Vector2(5, 0), mover, hung));
	w.run(2);
	auto finite = [&](const char *p_when) {
		for (RID b : { mover, hung }) {
			const Vector2 v = w.server->body_get_state(b, Physics2DServer::BODY_STATE_LINEAR_VELOCITY);
			const real_t av = w.server->body_get_state(b, Physics2DServer::BODY_STATE_ANGULAR_VELOCITY);
			const Transform2D t = w.xform(b);
			EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(av)) << p_when << " " << (b == mover ? "kinematic" : "rigid");
			EXPECT_TRUE(std::isfinite(t.elements[0].x) && std::isfinite(t.elements[1].y) && std::isfinite(t.get_origin().x) && std::isfinite(t.get_origin().y)) << p_when << " " << (b == mover ? "kinematic" : "rigid");
		}
	};
	w.server->body_set_state(mover, Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(0.5, Vector2(3, 0)));
	w.tick(0);
	finite("after the step of no length");
	w.run(1);
	finite("after the next step");
}

// In no time nothing is damped, however strong the damping: an infinite
// one over a step of no length keeps the velocities; over any step of some
// length it stops the body.
TEST(Step2D, NoTimeDampsNothingEvenUnderInfiniteDamping) {
	PhysicsWorld w(0);
	w.server->area_set_param(w.space, Physics2DServer::AREA_PARAM_GRAVITY, 0.0);
	const RID body = w.body(Physics2DServer::BODY_MODE_RIGID, w.shape(Physics2DServer::SHAPE_CIRCLE, 2.0), Vector2());
	w.server->body_set_param(body, Physics2DServer::BODY_PARAM_LINEAR_DAMP, INFINITY);
	w.server->body_set_param(body, Physics2DServer::BODY_PARAM_ANGULAR_DAMP, INFINITY);
	w.server->body_set_state(body, Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(10, 0));
	w.server->body_set_state(body, Physics2DServer::BODY_STATE_ANGULAR_VELOCITY, 1.0);
	w.tick(0);
	EXPECT_EQ(Vector2(w.server->body_get_state(body, Physics2DServer::BODY_STATE_LINEAR_VELOCITY)), Vector2(10, 0));
	EXPECT_EQ(real_t(w.server->body_get_state(body, Physics2DServer::BODY_STATE_ANGULAR_VELOCITY)), 1.0f);
	w.run(1);
	EXPECT_EQ(Vector2(w.server->body_get_state(body, Physics2DServer::BODY_STATE_LINEAR_VELOCITY)), Vector2());
	EXPECT_EQ(real_t(w.server->body_get_state(body, Physics2DServer::BODY_STATE_ANGULAR_VELOCITY)), 0.0f);
}

} // namespace QV_TEST_UNIT
