// Moving bodies through the world: the kinematic motion test's outcomes,
// the ray separation of a body's ray shapes, and the swept test that slows
// fast bodies before they pass through static ones.

#include "tests/servers/physics/physics_world_fixture.h"

#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

namespace {

typedef PhysicsServer PS;

class BodyMotion3D : public testing::Test {
protected:
	PhysicsWorld3D w;
	RID mover;

	void SetUp() override {
		w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
		mover = w.body_at(PS::BODY_MODE_KINEMATIC, w.sphere_shape(0.5), Vector3());
	}
	// The motion test from the origin along p_motion.
	bool test(const Vector3 &p_motion, PS::MotionResult &r_result, const Transform &p_from = Transform(), bool p_exclude_rays = true) {
		w.run(1);
		return w.server->body_test_motion(mover, p_from, p_motion, false, &r_result, p_exclude_rays);
	}
};

TEST_F(BodyMotion3D, AFreeMotionTravelsAllOfIt) {
	PS::MotionResult r;
	r.collider_id = 9;
	EXPECT_FALSE(test(Vector3(3, 0, 0), r));
	EXPECT_EQ(r.motion, Vector3(3, 0, 0));
	EXPECT_EQ(r.remainder, Vector3());
	EXPECT_EQ(r.collider_id, 0u);
}

TEST_F(BodyMotion3D, AnObstacleStopsTheMotionJustBeforeItsFirstTouch) {
	const RID wall = w.body_at(PS::BODY_MODE_STATIC, w.box_shape(Vector3(0.5, 2, 2)), Vector3(3, 0, 0));
	PS::MotionResult r;
	ASSERT_TRUE(test(Vector3(4, 0, 0), r));
	const real_t f = 2.0 / 4; // the sphere's front meets the wall's face
	const real_t safe = r.motion.x / 4;
	EXPECT_LE(safe, f);
	EXPECT_GE(safe + 1.0 / 256, f);
	EXPECT_FLOAT_EQ(safe * 256, Math::round(safe * 256)); // a multiple of 1/256
	EXPECT_TRUE(r.remainder.is_equal_approx(Vector3(4, 0, 0) - r.motion));
	EXPECT_EQ(r.collider, wall);
	EXPECT_EQ(r.collider_shape, 0);
	EXPECT_EQ(r.collision_local_shape, 0);
	EXPECT_GT(r.collision_normal.dot(Vector3(-1, 0, 0)), 0.99);
	EXPECT_NEAR(r.collision_point.x, 2.5, 0.01);

	// Out of the mask, excepted, or an area: it stops nothing.
	w.server->body_set_collision_mask(mover, 2);
	w.server->body_set_collision_layer(mover, 2);
	EXPECT_FALSE(test(Vector3(4, 0, 0), r));
	w.server->body_set_collision_mask(mover, 1);
	w.server->body_set_collision_layer(mover, 1);
	w.server->body_add_collision_exception(wall, mover);
	EXPECT_FALSE(test(Vector3(4, 0, 0), r));
	EXPECT_EQ(r.motion, Vector3(4, 0, 0));
}

// A record used for a free motion after a colliding one names no collider:
// the id and the shape index the colliding motion left are cleared.
TEST_F(BodyMotion3D, AReusedRecordForgetsTheLastCollider) {
	const RID wall = w.server->body_create(PS::BODY_MODE_STATIC);
	// The wall's second shape is the one in the way, so its index is not 0.
	w.server->body_add_shape(wall, w.box_shape(Vector3(0.5, 0.5, 0.5)), Transform(Basis(), Vector3(0, 50, 0)));
	w.server->body_add_shape(wall, w.box_shape(Vector3(0.5, 2, 2)), Transform(Basis(), Vector3(3, 0, 0)));
	w.server->body_attach_object_instance_id(wall, 77);
	w.server->body_set_space(wall, w.space);
	PS::MotionResult r;
	ASSERT_TRUE(test(Vector3(4, 0, 0), r));
	ASSERT_EQ(r.collider_id, 77u);
	ASSERT_EQ(r.collider_shape, 1);

	EXPECT_FALSE(test(Vector3(0, 0, 3), r));
	EXPECT_EQ(r.collider_id, 0u);
	EXPECT_EQ(r.collider_shape, 0);
	EXPECT_EQ(r.motion, Vector3(0, 0, 3));
	EXPECT_EQ(r.remainder, Vector3());
}

TEST_F(BodyMotion3D, AMovingColliderReportsItsVelocityAtTheContact) {
	const RID block = w.body_at(PS::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 2, 2)), Vector3(3, 0, 0));
	w.server->body_set_state(block, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(0, 0, 2));
	PS::MotionResult r;
	ASSERT_TRUE(test(Vector3(4, 0, 0), r));
	EXPECT_EQ(r.collider, block);
	EXPECT_TRUE(r.collider_velocity.is_equal_approx(Vector3(0, 0, 2)));
}

TEST_F(BodyMotion3D, AnOverlapAtTheStartIsRecoveredFromOrLeavesTheBodyStuck) {
	w.body_at(PS::BODY_MODE_STATIC, w.box_shape(Vector3(2, 0.5, 2)), Vector3(0, -0.9, 0));
	// Just inside the floor (by less than its margin): pushed out, then
	// free to go sideways.
	w.server->body_set_kinematic_safe_margin(mover, 0.05);
	PS::MotionResult r;
	EXPECT_FALSE(test(Vector3(1, 0, 0), r, Transform(Basis(), Vector3(0, 0.05, 0))));
	EXPECT_GT(r.motion.y, 0); // the recovery is part of the travel
	EXPECT_NEAR(r.motion.x, 1, 1e-5);
	// Deep inside: four passes do not get it out.
	ASSERT_TRUE(test(Vector3(1, 0, 0), r, Transform(Basis(), Vector3(0, -0.6, 0))));
	EXPECT_EQ(r.remainder, Vector3(1, 0, 0));
	EXPECT_GT(r.motion.y, 0);
	EXPECT_EQ(r.motion.x, 0);
}

TEST_F(BodyMotion3D, BodiesWithoutShapesOrOnlyExcludedRaysMoveFreely) {
	w.body_at(PS::BODY_MODE_STATIC, w.box_shape(Vector3(0.5, 2, 2)), Vector3(3, 0, 0));
	Dictionary ray;
	ray["length"] = 1.0;
	ray["slips_on_slope"] = false;
	w.server->body_set_shape(mover, 0, w.shape(PS::SHAPE_RAY, ray));
	w.server->body_set_shape_transform(mover, 0, Transform(Basis(Vector3(0, 1, 0), Math_PI / 2), Vector3()));
	PS::MotionResult r;
	EXPECT_FALSE(test(Vector3(4, 0, 0), r));
	EXPECT_EQ(r.motion, Vector3(4, 0, 0));
	w.server->body_set_shape_disabled(mover, 0, true);
	r.collider_metadata = 5;
	EXPECT_FALSE(test(Vector3(4, 0, 0), r));
	EXPECT_EQ(r.collider_metadata, Variant()); // reset
	EXPECT_EQ(r.motion, Vector3(4, 0, 0));

	ErrorCapture errors(true);
	EXPECT_FALSE(w.server->body_test_motion(w.server->body_create(), Transform(), Vector3(), false, &r));
	EXPECT_EQ(errors.last(), "Condition \"!body->get_space()\" is true. Returned: false");
}

TEST(BodyRaySeparation3D, RayShapesPushTheirBodyOutOfTheFloor) {
	PhysicsWorld3D w;
	w.body_at(PS::BODY_MODE_STATIC, w.box_shape(Vector3(5, 0.5, 5)), Vector3(0, -0.5, 0));
	const RID rigid = w.body_at(PS::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(3, 0.5, 0));
	Dictionary data;
	data["length"] = 1.0;
	data["slips_on_slope"] = false;
	const RID ray = w.shape(PS::SHAPE_RAY, data);
	const RID body = w.server->body_create(PS::BODY_MODE_KINEMATIC);
	// Pointing down from the body's origin.
	w.server->body_add_shape(body, ray, Transform(Basis(Vector3(1, 0, 0), Math_PI / 2), Vector3()));
	w.server->body_add_shape(body, ray, Transform(Basis(Vector3(1, 0, 0), Math_PI / 2), Vector3(3, 0.5, 0)));
	w.server->body_set_space(body, w.space);
	w.run(1);

	PS::SeparationResult results[4];
	Vector3 recover;
	const Transform at(Basis(), Vector3(0, 0.7, 0)); // the first ray reaches 0.3 into the floor
	int count = w.server->body_test_ray_separation(body, at, false, recover, results, 4, 0.001);
	ASSERT_EQ(count, 2); // the second one stands on the rigid box
	for (int i = 0; i < count; i++) {
		EXPECT_GT(results[i].collision_depth, 0);
		EXPECT_TRUE(results[i].collision_normal.is_equal_approx(Vector3(0, 1, 0))) << i;
	}
	EXPECT_GT(recover.y, 0.1);
	// With infinite inertia, only the static floor pushes back.
	count = w.server->body_test_ray_separation(body, at, true, recover, results, 4, 0.001);
	ASSERT_EQ(count, 1);
	EXPECT_NE(results[0].collider, rigid);
	// No room for any result: nothing recovers.
	EXPECT_EQ(w.server->body_test_ray_separation(body, at, false, recover, results, 0, 0.001), 0);
	EXPECT_EQ(recover, Vector3());
}

// A ray standing on a turning body is told the velocity of the point it
// stands on, the turn taken about the body's centre of mass.
TEST(BodyRaySeparation3D, ARayOnATurningBodyReportsThePointsVelocity) {
	PhysicsWorld3D w;
	w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
	Dictionary data;
	data["length"] = 1.0;
	data["slips_on_slope"] = false;
	const RID ray = w.shape(PS::SHAPE_RAY, data);
	const struct {
		Vector3 shape_at; // the slab's centre, from the turning body's origin
		Vector3 angular;
	} cases[] = {
		{ Vector3(), Vector3(0, 1, 0) },
		{ Vector3(), Vector3(0, 0, -2) },
		{ Vector3(-2, 0, 1), Vector3(0, 1, 0) },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE((String(c.shape_at) + " " + String(c.angular)).utf8().get_data());
		const RID slab = w.server->body_create(PS::BODY_MODE_RIGID);
		w.server->body_add_shape(slab, w.box_shape(Vector3(5, 0.5, 5)), Transform(Basis(), c.shape_at));
		w.server->body_set_state(slab, PS::BODY_STATE_TRANSFORM, Transform(Basis(), -c.shape_at));
		w.server->body_set_space(slab, w.space);
		const RID body = w.server->body_create(PS::BODY_MODE_KINEMATIC);
		w.server->body_add_shape(body, ray, Transform(Basis(Vector3(1, 0, 0), Math_PI / 2), Vector3()));
		w.server->body_set_state(body, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(3, 5, 0)));
		w.server->body_set_space(body, w.space);
		w.run(1);
		w.server->body_set_state(slab, PS::BODY_STATE_ANGULAR_VELOCITY, c.angular);
		PS::SeparationResult result;
		Vector3 recover;
		// The ray reaches 0.3 into the slab's top near (3, 0.5, 0); the slab's centre is at the world origin.
		ASSERT_EQ(w.server->body_test_ray_separation(body, Transform(Basis(), Vector3(3, 1.2, 0)), false, recover, &result, 1, 0.001), 1);
		EXPECT_EQ(result.collider, slab);
		EXPECT_LT(result.collider_velocity.distance_to(c.angular.cross(result.collision_point)), 1e-4) << String(result.collider_velocity).utf8().get_data();
		w.server->free(body);
		w.server->free(slab);
	}
}

class SweptBodies3D : public testing::Test {
protected:
	PhysicsWorld3D w;
	RID ball;

	void SetUp() override {
		w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
		w.server->area_set_param(w.space, PS::AREA_PARAM_LINEAR_DAMP, 0.0);
		ball = w.body_at(PS::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3());
		w.server->body_set_enable_continuous_collision_detection(ball, true);
		w.run(1); // past its first integration
	}
	real_t speed_after_a_step(real_t p_speed) {
		w.server->body_set_state(ball, PS::BODY_STATE_TRANSFORM, Transform());
		w.server->body_set_state(ball, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(p_speed, 0, 0));
		w.run(1);
		return w.velocity(ball).x;
	}
};

TEST_F(SweptBodies3D, AFastBodyIsSlowedToStopJustShortOfTheHit) {
	w.body_at(PS::BODY_MODE_STATIC, w.box_shape(Vector3(0.5, 2, 2)), Vector3(10.45, 0, 0));
	// The leading point at 0.5, the wall's face at 9.95, the extent 1.
	EXPECT_NEAR(speed_after_a_step(600), (9.45 - 0.01) * 60, 0.5);
	EXPECT_NEAR(w.pos(ball).x, 9.44, 0.01);
	// Slow enough, or moving past it: left as it is.
	EXPECT_NEAR(speed_after_a_step(15), 15, 1e-4);
	EXPECT_NEAR(speed_after_a_step(-600), -600, 1e-2);
}

TEST_F(SweptBodies3D, AHitCloserThanAHundredthOfTheExtentTurnsTheBodyBack) {
	// The face 0.005 ahead: less than a hundredth of the extent, so what is
	// left to travel, 0.005 - 0.01, points back.
	w.body_at(PS::BODY_MODE_STATIC, w.box_shape(Vector3(0.5, 2, 2)), Vector3(1.005, 0, 0));
	EXPECT_NEAR(speed_after_a_step(600), -0.005 * 60, 1e-3);
	EXPECT_NEAR(w.pos(ball).x, -0.005, 1e-4);
}

// The leading point is looked for along the travel in the body's own frame:
// a cube turned by 45 degrees leads with its edge, not with a corner that
// the turn carried aside, and so stops short of the wall instead of sinking
// its edge 0.7 into it.
TEST_F(SweptBodies3D, ATurnedBodyLeadsWithItsForemostPoint) {
	w.body_at(PS::BODY_MODE_STATIC, w.box_shape(Vector3(0.5, 2, 2)), Vector3(10.45, 0, 0));
	const RID cube = w.body_at(PS::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0, 5, 0));
	w.server->body_set_enable_continuous_collision_detection(cube, true);
	w.server->free(ball); // the cube alone
	w.run(1); // past its first integration
	const Transform turned(Basis(Vector3(0, 0, 1), Math_PI / 4), Vector3());
	w.server->body_set_state(cube, PS::BODY_STATE_TRANSFORM, turned);
	w.server->body_set_state(cube, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(600, 0, 0));
	w.run(1);
	const real_t edge = w.pos(cube).x + std::sqrt(0.5);
	EXPECT_LT(edge, 9.95);
	EXPECT_GT(edge, 9.9);
}

} // namespace

} // namespace QV_TEST_UNIT
