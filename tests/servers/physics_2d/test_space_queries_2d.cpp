// Shape queries of a space: what they answer when the shape starts in
// contact, which contact pairs a full buffer keeps, and how one-way shapes
// meet a query shape; and a ray into a space being stepped.

#include "servers/physics_2d/space_2d_sw.h"
#include "tests/servers/physics_2d/physics_2d_fixture.h"
#include "tests/support/error_capture.h"

#include <functional>
#include <utility>
#include <vector>

namespace QV_TEST_UNIT {

// Only the ray refuses a locked space (one inside its step); the other
// queries answer as at any time, relying on the state object being handed
// out only outside the step.
TEST(SpaceQueries2D, OnlyTheRayLooksAtTheLock) {
	PhysicsWorld w(0);
	w.floor(0);
	w.run(1);
	Physics2DDirectSpaceState *q = w.server->space_get_direct_state(w.space);
	Space2DSW *space = static_cast<Physics2DDirectSpaceStateSW *>(q)->space;
	const RID probe = w.shape(Physics2DServer::SHAPE_CIRCLE, 5.0);
	const Transform2D on_floor(0, Vector2(0, 2));
	const std::vector<std::pair<const char *, std::function<int()>>> queries = {
		{ "point", [&]() { Physics2DDirectSpaceState::ShapeResult r[4]; return q->intersect_point(Vector2(0, 5), r, 4); } },
		{ "shape", [&]() { Physics2DDirectSpaceState::ShapeResult r[4]; return q->intersect_shape(probe, on_floor, Vector2(), 0, r, 4); } },
		{ "cast", [&]() { real_t safe = -1, unsafe = -1; return int(q->cast_motion(probe, Transform2D(0, Vector2(0, -50)), Vector2(0, 100), 0, safe, unsafe) && safe < 1); } },
		{ "contacts", [&]() { Vector2 points[8]; int count = 0; q->collide_shape(probe, on_floor, Vector2(), 0, points, 4, count); return count; } },
		{ "rest", [&]() { Physics2DDirectSpaceState::ShapeRestInfo info; return int(q->rest_info(probe, on_floor, Vector2(), 0, &info)); } },
	};
	space->lock();
	ErrorCapture errors;
	for (const auto &c : queries) {
		EXPECT_GE(c.second(), 1) << c.first;
	}
	EXPECT_EQ(errors.count(), 0u);
	Physics2DDirectSpaceState::RayResult hit;
	EXPECT_FALSE(q->intersect_ray(Vector2(0, -50), Vector2(0, 50), hit));
	EXPECT_EQ(errors.count(), 1u);
	space->unlock();
	EXPECT_TRUE(q->intersect_ray(Vector2(0, -50), Vector2(0, 50), hit));
}

// A shape already in contact has no safe fraction: the cast gives no answer
// and leaves the caller's fractions alone.
TEST(SpaceQueries2D, CastMotionStartingInContactAnswersNothing) {
	PhysicsWorld w(0);
	w.floor(0);
	w.run(1);
	Physics2DDirectSpaceState *q = w.server->space_get_direct_state(w.space);
	const RID probe = w.shape(Physics2DServer::SHAPE_CIRCLE, 5.0);
	real_t safe = 0.5, unsafe = 0.75;
	EXPECT_FALSE(q->cast_motion(probe, Transform2D(0, Vector2(0, -2)), Vector2(100, 0), 0, safe, unsafe));
	EXPECT_EQ(safe, 0.5f);
	EXPECT_EQ(unsafe, 0.75f);
}

// With room for fewer pairs than the shape makes, the deepest are kept;
// with no room the count is not touched.
TEST(SpaceQueries2D, CollideShapeKeepsTheDeepestPairs) {
	PhysicsWorld w(0);
	const RID small = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(10, 10));
	// Two boxes the probe only grazes, then one it sinks 4 into.
	w.body(Physics2DServer::BODY_MODE_STATIC, small, Vector2(-29.5, 0));
	w.body(Physics2DServer::BODY_MODE_STATIC, small, Vector2(29.5, 0));
	w.body(Physics2DServer::BODY_MODE_STATIC, small, Vector2(0, 26));
	w.run(1);
	Physics2DDirectSpaceState *q = w.server->space_get_direct_state(w.space);
	const RID probe = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(20, 20));

	Vector2 pairs[4];
	int count = -1;
	ASSERT_TRUE(q->collide_shape(probe, Transform2D(), Vector2(), 0, pairs, 2, count));
	ASSERT_EQ(count, 2);
	for (int i = 0; i < count; i++) {
		EXPECT_NEAR(pairs[i * 2].distance_to(pairs[i * 2 + 1]), 4.0, 1e-3) << "pair " << i;
	}

	count = 9;
	EXPECT_FALSE(q->collide_shape(probe, Transform2D(), Vector2(), 0, pairs, 0, count));
	EXPECT_EQ(count, 9);
}

// A query shape is not a body moving onto a platform: a one-way shape gives
// it its deepest contact from whichever side it overlaps.
TEST(SpaceQueries2D, RestInfoMeetsOneWayShapesFromEverySide) {
	PhysicsWorld w(0);
	const RID ps = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(1000, 10));
	const RID platform = w.body(Physics2DServer::BODY_MODE_STATIC, ps, Vector2(0, 10));
	w.server->body_set_shape_as_one_way_collision(platform, 0, true, 1.0);
	w.run(1);
	Physics2DDirectSpaceState *q = w.server->space_get_direct_state(w.space);
	const RID probe = w.shape(Physics2DServer::SHAPE_CIRCLE, 5.0);

	Physics2DDirectSpaceState::ShapeRestInfo rest;
	ASSERT_TRUE(q->rest_info(probe, Transform2D(0, Vector2(0, 23)), Vector2(), 0, &rest)); // 2 into its underside
	EXPECT_EQ(rest.rid, platform);
	EXPECT_NEAR(rest.normal.y, 1.0, 1e-4); // away from the platform, down to the probe
}

// A shape handle that names no shape: each shape query refuses it with one report.
TEST(SpaceQueries2D, QueriesOfNoShapeAreRefused) {
	PhysicsWorld w(0);
	w.run(1);
	Physics2DDirectSpaceState *q = w.server->space_get_direct_state(w.space);
	Physics2DDirectSpaceState::ShapeResult results[2];
	Vector2 pairs[2];
	int count = 0;
	Physics2DDirectSpaceState::ShapeRestInfo rest;
	const struct {
		const char *function;
		std::function<bool()> run; // true for the refusal's answer
	} cases[] = {
		{ "intersect_shape", [&] { return q->intersect_shape(RID(), Transform2D(), Vector2(), 0, results, 2) == 0; } },
		{ "collide_shape", [&] { return !q->collide_shape(RID(), Transform2D(), Vector2(), 0, pairs, 1, count); } },
		{ "rest_info", [&] { return !q->rest_info(RID(), Transform2D(), Vector2(), 0, &rest); } },
	};
	for (const auto &c : cases) {
		ErrorCapture errors;
		EXPECT_TRUE(c.run()) << c.function;
		ASSERT_EQ(errors.count(), 1u) << c.function;
		EXPECT_EQ(errors.errors[0].function, c.function);
		EXPECT_EQ(errors.errors[0].error, "Condition \"!shape\" is true. Returned: 0");
	}
}

// A space is locked while it is stepped; a ray cast into it then is
// refused with the lock's own condition and leaves the result alone.
TEST(SpaceQueries2D, ARayIntoALockedSpaceIsRefused) {
	Space2DSW space;
	space.lock();
	Physics2DDirectSpaceState::RayResult result;
	result.collider_id = 7;
	ErrorCapture errors;
	EXPECT_FALSE(space.get_direct_state()->intersect_ray(Vector2(), Vector2(10, 0), result));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].function, "intersect_ray");
	EXPECT_EQ(errors.errors[0].error, "Condition \"space->locked\" is true. Returned: false");
	EXPECT_EQ(result.collider_id, 7u);
	space.unlock();
}

} // namespace QV_TEST_UNIT
