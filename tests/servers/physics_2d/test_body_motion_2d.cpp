// Motion tests of kinematic bodies: what the separation, the cast and the
// contact at the end report, one-way platforms, and the ray separation's
// one result per ray shape.

#include "tests/servers/physics_2d/physics_2d_fixture.h"

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

// A kinematic box of half size 10 whose bottom is p_bottom (the floor's top
// is at y = 0, +y down the screen).
RID box_with_bottom_at(PhysicsWorld &w, real_t p_bottom) {
	const RID s = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(10, 10));
	return w.body(Physics2DServer::BODY_MODE_KINEMATIC, s, Vector2(0, p_bottom - 10));
}

} // namespace

// The contact at the end of the motion is looked for even when nothing was
// in the way and nothing had to be separated; a motion of length 0 does not
// separate at all.
TEST(BodyMotion2D, TheContactAtTheEndIsReportedWithoutASeparationForAStillBody) {
	struct Case {
		const char *name;
		real_t bottom; // the box's bottom before the motion
		Vector2 motion;
	};
	const Case cases[] = {
		{ "comes to rest within the margin", -0.5, Vector2(0, 0.45) },
		{ "does not move, within the margin", -0.05, Vector2() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PhysicsWorld w(0);
		const RID floor = w.floor(0);
		const RID mover = box_with_bottom_at(w, c.bottom);
		w.run(1);

		Physics2DServer::MotionResult r;
		ASSERT_TRUE(w.server->body_test_motion(mover, w.xform(mover), c.motion, true, 0.08, &r));
		EXPECT_EQ(r.collider, floor);
		EXPECT_EQ(r.motion, c.motion);
		EXPECT_EQ(r.remainder, Vector2());
		EXPECT_NEAR(r.collision_normal.y, -1.0, 1e-4);
	}
}

// A body sunk a little into a one-way platform from the side it blocks is
// pushed back out; one sunk deeper than the platform's margin is let through
// (not stuck), unless the platform itself rose by the difference last step.
TEST(BodyMotion2D, OneWayPlatformsPushOutOnlyShallowOverlapsFromAbove) {
	struct Case {
		const char *name;
		Physics2DServer::BodyMode platform_mode;
		Vector2 platform_velocity;
		real_t sunk; // how deep the box starts inside the platform
		bool pushed_out;
	};
	const Case cases[] = {
		{ "shallow, static platform", Physics2DServer::BODY_MODE_STATIC, Vector2(), 0.5, true },
		{ "deep, still platform", Physics2DServer::BODY_MODE_KINEMATIC, Vector2(), 1.5, false },
		{ "deep, platform rising 1 per step", Physics2DServer::BODY_MODE_KINEMATIC, Vector2(0, -60), 1.5, true },
		{ "deep, platform sinking", Physics2DServer::BODY_MODE_KINEMATIC, Vector2(0, 60), 1.5, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PhysicsWorld w(0);
		const RID ps = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(1000, 10));
		const RID platform = w.body(c.platform_mode, ps, Vector2(0, 10));
		w.server->body_set_shape_as_one_way_collision(platform, 0, true, 1.0);
		const RID mover = box_with_bottom_at(w, c.sunk);
		w.run(1); // the step length the platform's motion is measured by
		w.server->body_set_state(platform, Physics2DServer::BODY_STATE_LINEAR_VELOCITY, c.platform_velocity);

		Physics2DServer::MotionResult r;
		const bool collided = w.server->body_test_motion(mover, w.xform(mover), Vector2(10, 0), true, 0.08, &r);
		EXPECT_NEAR(r.motion.x, 10.0, 1e-4);
		if (c.pushed_out) {
			EXPECT_LT(r.motion.y, -c.sunk); // out, and a little more for the margin
		} else {
			EXPECT_FALSE(collided);
			EXPECT_EQ(r.motion.y, 0.0f);
		}
	}
}

// A body below a one-way platform rises through it; one above falls onto it.
TEST(BodyMotion2D, OneWayPlatformsStopOnlyMotionAlongTheirDirection) {
	PhysicsWorld w(0);
	const RID ps = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(1000, 10));
	const RID platform = w.body(Physics2DServer::BODY_MODE_STATIC, ps, Vector2(0, 10));
	w.server->body_set_shape_as_one_way_collision(platform, 0, true, 1.0);
	const RID mover = box_with_bottom_at(w, 50);
	w.run(1);

	Physics2DServer::MotionResult r;
	EXPECT_FALSE(w.server->body_test_motion(mover, w.xform(mover), Vector2(0, -100), true, 0.08, &r));
	EXPECT_EQ(r.motion, Vector2(0, -100));

	ASSERT_TRUE(w.server->body_test_motion(mover, Transform2D(0, Vector2(0, -30)), Vector2(0, 40), true, 0.08, &r));
	EXPECT_EQ(r.collider, platform);
	EXPECT_NEAR(r.motion.y, 20.0, 0.2);
	EXPECT_NEAR(r.remainder.y, 20.0, 0.2);
}

// The contact found at the end of a motion holds on a one-way platform only
// when it points within a quarter turn's half (compared as the angle pi/4
// against the cosine) of the platform's direction: a body resting on the
// platform's corner at 41.5 degrees off it is not held, as at 50 degrees.
TEST(BodyMotion2D, OneWayContactAtTheEndKeepsToItsCone) {
	struct Case {
		double degrees; // from straight above the corner towards the outside
		bool held;
	};
	const Case cases[] = { { 30, true }, { 41.5, false }, { 50, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.degrees);
		PhysicsWorld w(0);
		const RID ps = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(1000, 10));
		const RID platform = w.body(Physics2DServer::BODY_MODE_STATIC, ps, Vector2(-990, 10)); // top right corner at (10, 0)
		w.server->body_set_shape_as_one_way_collision(platform, 0, true, 1.0);
		const double a = c.degrees * Math_PI / 180.0;
		const RID circle = w.shape(Physics2DServer::SHAPE_CIRCLE, 5.0);
		const RID mover = w.body(Physics2DServer::BODY_MODE_KINEMATIC, circle, Vector2(10 + 5.05 * std::sin(a), -5.05 * std::cos(a)));
		w.run(1);

		Physics2DServer::MotionResult r;
		EXPECT_EQ(w.server->body_test_motion(mover, w.xform(mover), Vector2(), true, 0.08, &r), c.held);
	}
}

// A result object used for a free motion after a colliding one tells of no
// collision: the collider, its id and its shape index are those of no
// object, not the ones the colliding motion left.
TEST(BodyMotion2D, AReusedResultObjectForgetsTheLastCollider) {
	PhysicsWorld w(0);
	Object *owner = memnew(Object);
	const RID wall = w.server->body_create();
	w.keep(wall);
	w.server->body_set_mode(wall, Physics2DServer::BODY_MODE_STATIC);
	// The wall's second shape is the one in the way, so its index is not 0.
	w.server->body_add_shape(wall, w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(10, 10)), Transform2D(0, Vector2(0, 500)));
	w.server->body_add_shape(wall, w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(10, 100)), Transform2D(0, Vector2(100, 0)));
	w.server->body_attach_object_instance_id(wall, owner->get_instance_id());
	w.server->body_set_space(wall, w.space);
	const RID mover = w.body(Physics2DServer::BODY_MODE_KINEMATIC, w.shape(Physics2DServer::SHAPE_CIRCLE, 5.0), Vector2());
	w.run(1);

	Ref<Physics2DTestMotionResult> result;
	result.instance();
	// The server's method as a script calls it, with the result object.
	const auto test = [&](const Vector2 &p_motion) {
		const Variant args[] = { mover, Transform2D(), p_motion, true, 0.08, result };
		const Variant *argp[] = { &args[0], &args[1], &args[2], &args[3], &args[4], &args[5] };
		VariantCallError error;
		const Variant hit = w.server->call("body_test_motion", argp, 6, error);
		EXPECT_EQ(error.error, VariantCallError::CALL_OK);
		return bool(hit);
	};
	ASSERT_TRUE(test(Vector2(200, 0)));
	ASSERT_EQ(result->get_collider(), owner);
	ASSERT_EQ(result->get_collider_id(), owner->get_instance_id());
	ASSERT_EQ(result->get_collider_shape(), 1);

	EXPECT_FALSE(test(Vector2(0, 50)));
	EXPECT_EQ(result->get_collider(), nullptr);
	EXPECT_EQ(result->get_collider_id(), 0u);
	EXPECT_EQ(result->get_collider_shape(), 0);
	EXPECT_EQ(result->get_motion(), Vector2(0, 50));
	EXPECT_EQ(result->get_motion_remainder(), Vector2());
	memdelete(owner);
}

// Each ray shape gets one result, counted from the first, whatever its index
// among the body's shapes; with no room for results nothing is separated.
TEST(BodyMotion2D, RaySeparationGivesOneResultPerRayShape) {
	PhysicsWorld w(0);
	const RID floor = w.floor(0);
	Dictionary ray_data;
	ray_data["length"] = 20.0;
	const RID ray = w.shape(Physics2DServer::SHAPE_RAY, ray_data);
	const RID circle = w.shape(Physics2DServer::SHAPE_CIRCLE, 5.0);
	const RID mover = w.body(Physics2DServer::BODY_MODE_KINEMATIC, circle, Vector2(0, -15));
	w.server->body_add_shape(mover, ray); // shape 1: reaches 5 into the floor
	w.run(1);

	Physics2DServer::SeparationResult results[2];
	Vector2 recover(7, 7);
	ASSERT_EQ(w.server->body_test_ray_separation(mover, w.xform(mover), true, recover, results, 2, 0.08), 1);
	EXPECT_EQ(results[0].collision_local_shape, 1);
	EXPECT_EQ(results[0].collider, floor);
	EXPECT_GT(results[0].collision_depth, 1.0);
	EXPECT_LT(recover.y, -1.0);

	recover = Vector2(7, 7);
	EXPECT_EQ(w.server->body_test_ray_separation(mover, w.xform(mover), true, recover, results, 0, 0.08), 0);
	EXPECT_EQ(recover, Vector2());

	// It looks at the shapes as the last step left them: a floor shape added
	// since is not there yet, and is after the next step.
	const RID low_floor = w.body(Physics2DServer::BODY_MODE_STATIC, w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(10, 10)), Vector2(1500, 300));
	const RID far_mover = w.body(Physics2DServer::BODY_MODE_KINEMATIC, ray, Vector2(1500, -15));
	w.run(1);
	w.server->body_add_shape(low_floor, w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(10, 10)), Transform2D(0, Vector2(0, -300)));
	EXPECT_EQ(w.server->body_test_ray_separation(far_mover, w.xform(far_mover), true, recover, results, 2, 0.08), 0);
	w.run(1);
	EXPECT_EQ(w.server->body_test_ray_separation(far_mover, w.xform(far_mover), true, recover, results, 2, 0.08), 1);
}

// Asked for no results, a direct shape collision leaves the result count as
// the caller had it.
TEST(BodyMotion2D, CollidingShapesWithoutRoomLeavesTheCount) {
	PhysicsWorld w(0);
	const RID circle = w.shape(Physics2DServer::SHAPE_CIRCLE, 5.0);
	const RID body = w.body(Physics2DServer::BODY_MODE_STATIC, circle, Vector2());
	int count = 7;
	EXPECT_TRUE(w.server->shape_collide(circle, Transform2D(), Vector2(), circle, Transform2D(0, Vector2(3, 0)), Vector2(), nullptr, 0, count));
	EXPECT_EQ(count, 7);
	EXPECT_TRUE(w.server->body_collide_shape(body, 0, circle, Transform2D(0, Vector2(3, 0)), Vector2(), nullptr, 0, count));
	EXPECT_EQ(count, 7);
}

} // namespace QV_TEST_UNIT
