// Whole scenes stepped through the server interface: resting, stacking,
// rolling, fast bodies, areas and callbacks.

#include "tests/servers/physics/physics_world_fixture.h"

#include "core/object/class_db.h"

#include <functional>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

TEST(Scenes3D, BoxRestsOnPlaneWithoutDriftFor10000Steps) {
	PhysicsWorld3D w;
	w.floor();
	const RID box = w.body_at(PhysicsServer::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0, 2, 0));
	w.run(10000);
	const Transform t = w.xform(box);
	ASSERT_TRUE(finite_vector3_test(t.origin));
	EXPECT_NEAR(t.origin.y, 0.5, 0.02);
	EXPECT_NEAR(t.origin.x, 0, 1e-3);
	EXPECT_NEAR(t.origin.z, 0, 1e-3);
	// Still upright, and asleep long since.
	EXPECT_NEAR(t.basis.get_axis(1).dot(Vector3(0, 1, 0)), 1, 1e-4);
	EXPECT_TRUE(w.sleeping(box));
}

// Each pair keeps the four deepest of the points it finds, and points left
// from an earlier pose can hold a corner of a face out: eight boxes stand,
// a few more lean and fall.
TEST(Scenes3D, StackOfEightBoxesStands) {
	PhysicsWorld3D w;
	w.floor();
	const RID shape = w.box_shape(Vector3(0.5, 0.5, 0.5));
	std::vector<RID> boxes;
	for (int i = 0; i < 8; i++) {
		boxes.push_back(w.body_at(PhysicsServer::BODY_MODE_RIGID, shape, Vector3(0, 0.5 + i, 0)));
	}
	w.run(600);
	for (int i = 0; i < 8; i++) {
		const Vector3 p = w.pos(boxes[i]);
		ASSERT_TRUE(finite_vector3_test(p)) << i;
		EXPECT_NEAR(p.y, 0.5 + i, 0.15) << i; // none fell off
		EXPECT_LT(Vector2(p.x, p.z).length(), 0.3) << i; // well over the one below
		EXPECT_TRUE(w.sleeping(boxes[i])) << i;
	}
}

TEST(Scenes3D, SphereRollsDownASlope) {
	PhysicsWorld3D w;
	// A slab tilted 20 degrees about z: downhill is towards +x.
	const real_t angle = Math::deg2rad(20.0);
	const Basis tilt(Vector3(0, 0, 1), angle);
	w.body(PhysicsServer::BODY_MODE_STATIC, w.box_shape(Vector3(20, 0.5, 5)), Transform(tilt, Vector3()));
	const Vector3 up = tilt.xform(Vector3(0, 1, 0));
	const Vector3 start = up * 1.0; // resting on the slab's top face
	const RID ball = w.body_at(PhysicsServer::BODY_MODE_RIGID, w.sphere_shape(0.5), start);
	w.run(120);
	const Vector3 p = w.pos(ball);
	ASSERT_TRUE(finite_vector3_test(p));
	const Vector3 downhill = tilt.xform(Vector3(-1, 0, 0));
	EXPECT_GT((p - start).dot(downhill), 1.0); // it went down
	EXPECT_NEAR((p - start).dot(up), 0, 0.05); // on the surface all along
	// Rolling, not sliding: the spin matches the speed over the radius.
	const Vector3 v = w.velocity(ball);
	const Vector3 spin = w.server->body_get_state(ball, PhysicsServer::BODY_STATE_ANGULAR_VELOCITY);
	EXPECT_NEAR(spin.length(), v.length() / 0.5, v.length() * 0.3);
}

TEST(Scenes3D, FastBodyWithContinuousDetectionStopsAtAThinWall) {
	PhysicsWorld3D w;
	w.server->area_set_param(w.space, PhysicsServer::AREA_PARAM_GRAVITY, 0.0);
	w.body_at(PhysicsServer::BODY_MODE_STATIC, w.box_shape(Vector3(0.05, 5, 5)), Vector3(10, 0, 0));
	const RID shape = w.sphere_shape(0.25);
	const RID plain = w.body_at(PhysicsServer::BODY_MODE_RIGID, shape, Vector3(0, 0, 2));
	const RID careful = w.body_at(PhysicsServer::BODY_MODE_RIGID, shape, Vector3(0, 0, -2));
	w.server->body_set_enable_continuous_collision_detection(careful, true);
	for (const RID &b : { plain, careful }) {
		w.server->body_set_state(b, PhysicsServer::BODY_STATE_LINEAR_VELOCITY, Vector3(600, 0, 0));
	}
	w.run(3);
	EXPECT_GT(w.pos(plain).x, 11); // through it in one step
	EXPECT_LT(w.pos(careful).x, 10);
}

// Receives area events and force-integration calls.
class Receiver3D : public Object {
	QVCLASS(Receiver3D, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("area_event", &Receiver3D::area_event);
		ClassDB::bind_method("integrate", &Receiver3D::integrate);
	}

public:
	std::vector<int> statuses;
	std::vector<int> body_shapes;
	int integrations = 0;
	Vector3 last_gravity;

	void area_event(int p_status, RID p_rid, int64_t p_instance_id, int p_body_shape, int p_area_shape) {
		statuses.push_back(p_status);
		body_shapes.push_back(p_body_shape);
	}
	void integrate(Object *p_state) {
		PhysicsDirectBodyState *state = Object::cast_to<PhysicsDirectBodyState>(p_state);
		ASSERT_TRUE(state);
		last_gravity = state->get_total_gravity();
		integrations++;
	}
};

TEST(Scenes3D, AreasOverrideGravityAndReportBodiesGoingInAndOut) {
	ClassDB::register_class<Receiver3D>();
	PhysicsWorld3D w;
	Receiver3D receiver;
	const RID area = w.server->area_create();
	w.server->area_add_shape(area, w.box_shape(Vector3(2, 2, 2)));
	w.server->area_set_transform(area, Transform(Basis(), Vector3(0, -10, 0)));
	w.server->area_set_space_override_mode(area, PhysicsServer::AREA_SPACE_OVERRIDE_REPLACE);
	w.server->area_set_param(area, PhysicsServer::AREA_PARAM_GRAVITY_VECTOR, Vector3(0, 1, 0));
	w.server->area_set_monitor_callback(area, &receiver, "area_event");
	w.server->area_set_space(area, w.space);

	// Falls into the area, which pushes it up out of it again.
	const RID ball = w.body_at(PhysicsServer::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3(0, -5, 0));
	w.server->body_set_force_integration_callback(ball, &receiver, "integrate");
	w.run(200);
	ASSERT_GE(receiver.statuses.size(), 2u);
	EXPECT_EQ(receiver.statuses[0], PhysicsServer::AREA_BODY_ADDED);
	EXPECT_EQ(receiver.statuses[1], PhysicsServer::AREA_BODY_REMOVED);
	EXPECT_GT(receiver.integrations, 100);

	// Inside it the area's gravity is all there is.
	w.server->body_set_state(ball, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, -10, 0)));
	w.run(3);
	EXPECT_TRUE(receiver.last_gravity.is_equal_approx(Vector3(0, 9.80665, 0)));
	// A mode without a name overrides nothing: the space's gravity again.
	w.server->area_set_space_override_mode(area, PhysicsServer::AreaSpaceOverrideMode(7));
	w.run(3);
	EXPECT_TRUE(receiver.last_gravity.is_equal_approx(Vector3(0, -9.80665, 0)));
	w.server->free(area);
}

// A step of no length (a time scale of 0) is taken like any other, though
// nothing moves: a body with a force-integration callback is called after
// each one, and an area moved onto a body reports it.
TEST(Scenes3D, AStepOfNoLengthCallsBackAndSetsUpMovedAreas) {
	ClassDB::register_class<Receiver3D>();
	PhysicsWorld3D w;
	Receiver3D receiver;
	const RID ball = w.body_at(PhysicsServer::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3());
	w.server->body_set_state(ball, PhysicsServer::BODY_STATE_CAN_SLEEP, false);
	w.server->body_set_force_integration_callback(ball, &receiver, "integrate");
	const RID area = w.server->area_create();
	w.server->area_add_shape(area, w.box_shape(Vector3(2, 2, 2)));
	w.server->area_set_transform(area, Transform(Basis(), Vector3(0, 0, 50)));
	w.server->area_set_monitor_callback(area, &receiver, "area_event");
	w.server->area_set_space(area, w.space);
	w.run(2);
	const Transform before = w.xform(ball);
	receiver.integrations = 0;
	w.server->area_set_transform(area, Transform(Basis(), before.origin));
	// Each flush delivers what the step before it left: the first the
	// positive step's callback, the next two those of steps of no length.
	for (int i = 0; i < 3; i++) {
		w.tick(0);
	}
	EXPECT_EQ(receiver.integrations, 3);
	EXPECT_EQ(receiver.statuses, std::vector<int>{ PhysicsServer::AREA_BODY_ADDED });
	EXPECT_EQ(w.xform(ball), before);
	w.server->free(area);
}

// Steps of no length move nothing and leave a box resting on a floor, one
// sunk into it and bodies held by each kind of joint finite: no contact
// corrects a penetration and no joint an error over no time (the joints
// leave the velocities as they were). The next step of some length goes on
// from there.
TEST(Scenes3D, StepsOfNoLengthLeaveContactsAndJointsFinite) {
	PhysicsWorld3D w;
	w.floor();
	const RID box = w.body_at(PhysicsServer::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0, 0.5, 0));
	const RID sunk = w.body_at(PhysicsServer::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(-3, 0.5, 0));
	const std::function<RID(RID, RID)> joints[] = {
		[&](RID a, RID b) { return w.server->joint_create_pin(a, Vector3(), b, Vector3(0, 1, 0)); },
		[&](RID a, RID b) { return w.server->joint_create_hinge(a, Transform(), b, Transform(Basis(), Vector3(0, 1, 0))); },
		[&](RID a, RID b) { return w.server->joint_create_slider(a, Transform(), b, Transform(Basis(), Vector3(0, 1, 0))); },
		[&](RID a, RID b) { return w.server->joint_create_cone_twist(a, Transform(), b, Transform(Basis(), Vector3(0, 1, 0))); },
		[&](RID a, RID b) { return w.server->joint_create_generic_6dof(a, Transform(), b, Transform(Basis(), Vector3(0, 1, 0))); },
	};
	std::vector<RID> bobs;
	for (size_t i = 0; i < sizeof(joints) / sizeof(joints[0]); i++) {
		const Vector3 at(5.0f * (i + 1), 10, 0);
		const RID anchor = w.body_at(PhysicsServer::BODY_MODE_STATIC, w.box_shape(Vector3(0.1, 0.1, 0.1)), at);
		const RID bob = w.body_at(PhysicsServer::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), at - Vector3(0, 1, 0));
		w.server->body_add_collision_exception(bob, anchor);
		joints[i](anchor, bob);
		w.server->body_apply_central_impulse(bob, Vector3(3, 0, 1));
		bobs.push_back(bob);
	}
	w.run(30);
	w.server->body_set_state(sunk, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(-3, 0.3, 0)));
	std::vector<RID> bodies = bobs;
	bodies.push_back(box);
	bodies.push_back(sunk);
	auto state = [&](const std::vector<RID> &p_bodies, bool p_velocities) {
		std::vector<Vector3> v;
		for (const RID &b : p_bodies) {
			v.push_back(p_velocities ? w.velocity(b) : w.pos(b));
			if (p_velocities) {
				v.push_back(w.server->body_get_state(b, PhysicsServer::BODY_STATE_ANGULAR_VELOCITY));
			}
		}
		return v;
	};
	const std::vector<Vector3> places = state(bodies, false);
	const std::vector<Vector3> speeds = state(bobs, true);
	for (int i = 0; i < 2; i++) {
		w.tick(0);
	}
	EXPECT_EQ(state(bodies, false), places);
	EXPECT_EQ(state(bobs, true), speeds);
	w.run(1);
	for (size_t i = 0; i < bodies.size(); i++) {
		const Transform t = w.xform(bodies[i]);
		EXPECT_TRUE(finite_vector3_test(t.origin) && finite_vector3_test(t.basis[0]) && finite_vector3_test(w.velocity(bodies[i]))) << i;
	}
}

} // namespace

} // namespace QV_TEST_UNIT
