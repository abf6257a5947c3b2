// The queries of a 3D space checked against brute force over a field of
// spheres and turned boxes (a fixed seed), and the edge rules of each
// query: swept casts, contact collection, rest contacts, closest points.

#include "tests/servers/physics/physics_world_fixture.h"

#include "core/math/random_pcg.h"
#include "tests/support/error_capture.h"

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

typedef PhysicsServer PS;

// One placed shape of the field, with what brute force needs of it.
struct FieldShape3D {
	RID body;
	Transform xform;
	bool sphere;
	real_t radius; // spheres
	Vector3 half; // boxes
	uint32_t layer;
};

// The entry fraction of the segment into the shape, or a negative value.
real_t segment_entry_3d(const FieldShape3D &p_shape, const Vector3 &p_from, const Vector3 &p_to) {
	const Transform inv = p_shape.xform.affine_inverse();
	const Vector3 a = inv.xform(p_from);
	const Vector3 d = inv.xform(p_to) - a;
	if (p_shape.sphere) {
		const real_t A = d.dot(d), B = 2 * a.dot(d), C = a.dot(a) - p_shape.radius * p_shape.radius;
		const real_t disc = B * B - 4 * A * C;
		if (disc < 0) {
			return -1;
		}
		const real_t t = (-B - Math::sqrt(disc)) / (2 * A);
		return t >= 0 && t <= 1 ? t : -1;
	}
	real_t t_in = 0, t_out = 1;
	for (int i = 0; i < 3; i++) {
		if (Math::abs(d[i]) < 1e-9) {
			if (Math::abs(a[i]) > p_shape.half[i]) {
				return -1;
			}
			continue;
		}
		real_t t1 = (-p_shape.half[i] - a[i]) / d[i], t2 = (p_shape.half[i] - a[i]) / d[i];
		if (t1 > t2) {
			SWAP(t1, t2);
		}
		t_in = MAX(t_in, t1);
		t_out = MIN(t_out, t2);
	}
	return t_in <= t_out ? t_in : -1;
}

// The distance from p_point to the shape's volume (0 inside).
real_t distance_to_3d(const FieldShape3D &p_shape, const Vector3 &p_point) {
	const Vector3 local = p_shape.xform.affine_inverse().xform(p_point);
	if (p_shape.sphere) {
		return MAX(real_t(0), local.length() - p_shape.radius);
	}
	const Vector3 clamped(CLAMP(local.x, -p_shape.half.x, p_shape.half.x), CLAMP(local.y, -p_shape.half.y, p_shape.half.y), CLAMP(local.z, -p_shape.half.z, p_shape.half.z));
	return (local - clamped).length();
}

class QueryField3D : public testing::Test {
protected:
	PhysicsWorld3D w;
	std::vector<FieldShape3D> field;
	Pcg32Generator rng;

	void SetUp() override {
		rng.set_seed(20240611);
		w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
		for (int i = 0; i < 300; i++) {
			FieldShape3D s;
			s.sphere = rng.randf() < 0.5f;
			s.radius = rng.randf_range(0.3, 1.5);
			s.half = Vector3(rng.randf_range(0.3, 1.5), rng.randf_range(0.3, 1.5), rng.randf_range(0.3, 1.5));
			const Vector3 axis = Vector3(rng.randf_range(-1, 1), rng.randf_range(-1, 1), rng.randf_range(-1, 1)).normalized();
			s.xform = Transform(axis == Vector3() ? Basis() : Basis(axis, rng.randf_range(0, 3)), Vector3(rng.randf_range(-20, 20), rng.randf_range(-20, 20), rng.randf_range(-20, 20)));
			s.layer = 1 << (i % 3);
			const RID shape = s.sphere ? w.sphere_shape(s.radius) : w.box_shape(s.half);
			s.body = w.body(PS::BODY_MODE_STATIC, shape, s.xform);
			w.server->body_set_collision_layer(s.body, s.layer);
			field.push_back(s);
		}
		w.run(1);
		w.open_window();
	}

	PhysicsDirectSpaceState *state() { return w.server->space_get_direct_state(w.space); }
	Vector3 random_point(real_t p_range) { return Vector3(rng.randf_range(-p_range, p_range), rng.randf_range(-p_range, p_range), rng.randf_range(-p_range, p_range)); }
	bool inside_any(const Vector3 &p_point) {
		for (const FieldShape3D &s : field) {
			if (distance_to_3d(s, p_point) == 0) {
				return true;
			}
		}
		return false;
	}
};

TEST_F(QueryField3D, RaysHitWhatBruteForceHits) {
	int hits = 0;
	for (int r = 0; r < 500; r++) {
		Vector3 from = random_point(25);
		while (inside_any(from)) {
			from = random_point(25);
		}
		const Vector3 to = random_point(25);
		const uint32_t mask = 1 + r % 7;
		int best = -1;
		real_t best_t = 2;
		for (size_t i = 0; i < field.size(); i++) {
			if (!(field[i].layer & mask)) {
				continue;
			}
			const real_t t = segment_entry_3d(field[i], from, to);
			if (t >= 0 && t < best_t) {
				best_t = t;
				best = int(i);
			}
		}
		PhysicsDirectSpaceState::RayResult result;
		const bool hit = state()->intersect_ray(from, to, result, Set<RID>(), mask);
		SCOPED_TRACE(r);
		ASSERT_EQ(hit, best != -1);
		if (!hit) {
			continue;
		}
		hits++;
		EXPECT_EQ(result.rid, field[best].body);
		EXPECT_LT(result.position.distance_to(from + (to - from) * best_t), 1e-3);
		EXPECT_NEAR(result.normal.length(), 1, 1e-4);
		EXPECT_LT(result.normal.dot(to - from), 0); // facing the ray
	}
	EXPECT_GT(hits, 100); // the field is not empty
}

TEST_F(QueryField3D, PointsAndSphereOverlapsFindWhatBruteForceFinds) {
	const RID probe = w.sphere_shape(1.0);
	PhysicsDirectSpaceState::ShapeResult results[64];
	for (int r = 0; r < 300; r++) {
		SCOPED_TRACE(r);
		const Vector3 at = random_point(20);
		std::set<uint32_t> expected_points, expected_spheres;
		for (const FieldShape3D &s : field) {
			const real_t d = distance_to_3d(s, at);
			if (d == 0) {
				expected_points.insert(s.body.get_id());
			}
			// Leave the borderline out of both sides.
			if (d < 0.999) {
				expected_spheres.insert(s.body.get_id());
			} else if (d < 1.001) {
				expected_spheres.insert(0);
			}
		}
		const int points = state()->intersect_point(at, results, 64);
		std::set<uint32_t> got;
		for (int i = 0; i < points; i++) {
			got.insert(results[i].rid.get_id());
		}
		EXPECT_EQ(got, expected_points);
		if (expected_spheres.count(0)) {
			continue; // a shape within rounding of the probe's surface
		}
		const int overlaps = state()->intersect_shape(probe, Transform(Basis(), at), 0, results, 64);
		got.clear();
		for (int i = 0; i < overlaps; i++) {
			got.insert(results[i].rid.get_id());
		}
		EXPECT_EQ(got, expected_spheres);
	}
}

TEST(SpaceQueries3D, ACastStopsWithinOneStepOfTheFirstTouch) {
	PhysicsWorld3D w;
	const RID wall = w.body_at(PS::BODY_MODE_STATIC, w.box_shape(Vector3(0.5, 2, 2)), Vector3(5, 0, 0));
	const RID ball = w.sphere_shape(1);
	w.run(1);
	w.open_window();
	PhysicsDirectSpaceState *state = w.server->space_get_direct_state(w.space);
	real_t safe = -1, unsafe = -1;
	PhysicsDirectSpaceState::ShapeRestInfo info;
	ASSERT_TRUE(state->cast_motion(ball, Transform(), Vector3(10, 0, 0), 0, safe, unsafe, Set<RID>(), 0xFFFFFFFF, true, false, &info));
	const real_t first_touch = (4.5 - 1) / 10; // the ball's front reaches the wall's face
	EXPECT_LE(safe, first_touch);
	EXPECT_GE(unsafe, first_touch);
	EXPECT_FLOAT_EQ(unsafe - safe, 1.0 / 256);
	EXPECT_EQ(info.rid, wall);
	EXPECT_TRUE(info.normal.is_equal_approx(Vector3(-1, 0, 0)));

	// Nothing in the way: the whole motion; already touching: no cast.
	ASSERT_TRUE(state->cast_motion(ball, Transform(), Vector3(0, 10, 0), 0, safe, unsafe));
	EXPECT_EQ(safe, 1);
	EXPECT_EQ(unsafe, 1);
	safe = unsafe = -1;
	EXPECT_FALSE(state->cast_motion(ball, Transform(Basis(), Vector3(4, 0, 0)), Vector3(1, 0, 0), 0, safe, unsafe));
	EXPECT_EQ(safe, -1);
	// Excluded, or of a layer the mask leaves out, it is not in the way.
	Set<RID> exclude;
	exclude.insert(wall);
	ASSERT_TRUE(state->cast_motion(ball, Transform(), Vector3(10, 0, 0), 0, safe, unsafe, exclude));
	EXPECT_EQ(safe, 1);
	ASSERT_TRUE(state->cast_motion(ball, Transform(), Vector3(10, 0, 0), 0, safe, unsafe, Set<RID>(), 2));
	EXPECT_EQ(safe, 1);
}

// The collider's velocity a rest or cast contact reports is the velocity of
// the touched point of the turning body: its centre of mass's velocity and
// the turn about that centre.
TEST(SpaceQueries3D, ContactsReportTheVelocityOfTheTouchedPoint) {
	const struct {
		Vector3 shape_at; // the box's centre, from the body's origin (20, 0, 0)
		Vector3 linear;
		Vector3 angular;
		Vector3 side; // the box face the probe touches
	} cases[] = {
		{ Vector3(), Vector3(), Vector3(0, 0, 1), Vector3(1, 0, 0) },
		{ Vector3(), Vector3(), Vector3(0, 0, 1), Vector3(-1, 0, 0) },
		{ Vector3(), Vector3(1, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 1) },
		{ Vector3(0, 3, 0), Vector3(), Vector3(0, 0, 1), Vector3(1, 0, 0) },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE((String(c.shape_at) + " " + String(c.angular) + " " + String(c.side)).utf8().get_data());
		PhysicsWorld3D w;
		w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
		const Vector3 origin(20, 0, 0);
		const RID box = w.server->body_create(PS::BODY_MODE_RIGID);
		w.server->body_add_shape(box, w.box_shape(Vector3(1, 1, 1)), Transform(Basis(), c.shape_at));
		w.server->body_set_state(box, PS::BODY_STATE_TRANSFORM, Transform(Basis(), origin));
		w.server->body_set_space(box, w.space);
		w.run(1);
		w.server->body_set_state(box, PS::BODY_STATE_LINEAR_VELOCITY, c.linear);
		w.server->body_set_state(box, PS::BODY_STATE_ANGULAR_VELOCITY, c.angular);
		w.open_window();
		PhysicsDirectSpaceState *state = w.server->space_get_direct_state(w.space);
		const Vector3 centre = origin + c.shape_at;
		const RID probe = w.sphere_shape(0.1);
		PhysicsDirectSpaceState::ShapeRestInfo rest;
		ASSERT_TRUE(state->rest_info(probe, Transform(Basis(), centre + c.side * 1.05), 0, &rest));
		EXPECT_LT(rest.linear_velocity.distance_to(c.linear + c.angular.cross(rest.point - centre)), 1e-4) << String(rest.linear_velocity).utf8().get_data();
		real_t safe = -1, unsafe = -1;
		PhysicsDirectSpaceState::ShapeRestInfo cast;
		ASSERT_TRUE(state->cast_motion(probe, Transform(Basis(), centre + c.side * 4), -c.side * 4, 0, safe, unsafe, Set<RID>(), 0xFFFFFFFF, true, false, &cast));
		EXPECT_EQ(cast.rid, box);
		EXPECT_LT(cast.linear_velocity.distance_to(c.linear + c.angular.cross(cast.point - centre)), 1e-4) << String(cast.linear_velocity).utf8().get_data();
	}
}

TEST(SpaceQueries3D, ContactsKeepTheDeepestAndRestIgnoresTheShallow) {
	PhysicsWorld3D w;
	w.floor();
	const RID box = w.box_shape(Vector3(1, 1, 1));
	w.run(1);
	w.open_window();
	PhysicsDirectSpaceState *state = w.server->space_get_direct_state(w.space);
	// Tilted into the floor: its four lower corners at four depths.
	const Transform tilted(Basis(Vector3(1, 0, 0), 0.2) * Basis(Vector3(0, 0, 1), 0.1), Vector3(0, 0.9, 0));
	Vector3 points[8];
	int count = 0;
	ASSERT_TRUE(state->collide_shape(box, tilted, 0, points, 4, count));
	ASSERT_GE(count, 1);
	real_t deepest_of_all = 0;
	for (int i = 0; i < count; i++) {
		deepest_of_all = MAX(deepest_of_all, points[i * 2].distance_to(points[i * 2 + 1]));
	}
	Vector3 one[2];
	ASSERT_TRUE(state->collide_shape(box, tilted, 0, one, 1, count));
	EXPECT_EQ(count, 1);
	EXPECT_FLOAT_EQ(one[0].distance_to(one[1]), deepest_of_all);
	EXPECT_FALSE(state->collide_shape(box, Transform(Basis(), Vector3(0, 5, 0)), 0, points, 4, count));
	EXPECT_EQ(count, 0);

	PhysicsDirectSpaceState::ShapeRestInfo info;
	ASSERT_TRUE(state->rest_info(box, tilted, 0, &info));
	EXPECT_TRUE(info.normal.is_equal_approx(Vector3(0, 1, 0)) || info.normal.dot(Vector3(0, 1, 0)) > 0.99);
	// Shallower than the minimum depth: no rest contact.
	w.server->space_set_param(w.space, PS::SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH, 10);
	EXPECT_FALSE(state->rest_info(box, tilted, 0, &info));
}

TEST(SpaceQueries3D, TheClosestPointSkipsDisabledShapesAndRefusesOtherSpaces) {
	PhysicsWorld3D w;
	const RID body = w.body_at(PS::BODY_MODE_STATIC, w.sphere_shape(1), Vector3(0, 0, 0));
	w.server->body_add_shape(body, w.sphere_shape(1), Transform(Basis(), Vector3(10, 0, 0)));
	w.run(1);
	w.open_window();
	PhysicsDirectSpaceState *state = w.server->space_get_direct_state(w.space);
	EXPECT_TRUE(state->get_closest_point_to_object_volume(body, Vector3(13, 0, 0)).is_equal_approx(Vector3(11, 0, 0)));
	w.server->body_set_shape_disabled(body, 1, true);
	EXPECT_TRUE(state->get_closest_point_to_object_volume(body, Vector3(13, 0, 0)).is_equal_approx(Vector3(1, 0, 0)));
	w.server->body_set_shape_disabled(body, 0, true);
	w.server->body_set_state(body, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, 7, 0)));
	EXPECT_EQ(state->get_closest_point_to_object_volume(body, Vector3(13, 0, 0)), Vector3(0, 7, 0));
	ErrorCapture errors(true);
	const RID elsewhere = w.server->body_create();
	EXPECT_EQ(state->get_closest_point_to_object_volume(elsewhere, Vector3()), Vector3());
	EXPECT_EQ(errors.last(), "Condition \"obj->get_space() != space\" is true. Returned: Vector3()");
	w.server->free(elsewhere);
}

// A disabled shape stays in the broadphase, but no query may find it: it
// collides with nothing, so a query that found it would answer a wall the
// body does not have.
TEST(SpaceQueries3D, ADisabledShapeAnswersNoQuery) {
	PhysicsWorld3D w;
	const RID body = w.body_at(PS::BODY_MODE_STATIC, w.sphere_shape(1), Vector3(0, 0, 0));
	const RID probe = w.box_shape(Vector3(0.5, 0.5, 0.5));
	w.run(1);
	w.open_window();
	PhysicsDirectSpaceState *state = w.server->space_get_direct_state(w.space);
	const Transform at_body(Basis(), Vector3(0.5, 0, 0));
	// What each query finds of the body, as a count.
	const std::vector<std::pair<const char *, std::function<int()>>> queries = {
		{ "ray", [&]() { PhysicsDirectSpaceState::RayResult r; return int(state->intersect_ray(Vector3(-5, 0, 0), Vector3(5, 0, 0), r)); } },
		{ "point", [&]() { PhysicsDirectSpaceState::ShapeResult r[4]; return state->intersect_point(Vector3(0.2, 0, 0), r, 4); } },
		{ "shape", [&]() { PhysicsDirectSpaceState::ShapeResult r[4]; return state->intersect_shape(probe, at_body, 0, r, 4); } },
		{ "cast", [&]() { real_t safe = -1, unsafe = -1; state->cast_motion(probe, Transform(Basis(), Vector3(-5, 0, 0)), Vector3(10, 0, 0), 0, safe, unsafe); return int(safe < 1); } },
		{ "contacts", [&]() { Vector3 points[8]; int count = 0; state->collide_shape(probe, at_body, 0, points, 4, count); return count; } },
		{ "rest", [&]() { PhysicsDirectSpaceState::ShapeRestInfo info; return int(state->rest_info(probe, at_body, 0, &info)); } },
	};
	for (const auto &q : queries) {
		EXPECT_GE(q.second(), 1) << q.first;
	}
	w.server->body_set_shape_disabled(body, 0, true);
	for (const auto &q : queries) {
		EXPECT_EQ(q.second(), 0) << q.first;
	}
}

// A server shape owned by its resource and freed with it, as a Shape's is.
class OwnedSphere3D : public Resource {
	QVCLASS(OwnedSphere3D, Resource);

public:
	PhysicsServer *server = nullptr;
	RID shape;
	RID get_rid() const override { return shape; }
	~OwnedSphere3D() override { server->free(shape); }
};

// Query parameters keep the resource set_shape was given alive, and with it
// its server shape, until another handle is set: a freed shape's handle
// could name the next shape made (the program shape_query_keeps_its_shape
// shows it).
TEST(SpaceQueries3D, ShapeParametersKeepTheShapeTheyWereGiven) {
	PhysicsWorld3D w;
	Ref<PhysicsShapeQueryParameters> params = memnew(PhysicsShapeQueryParameters);
	{
		Ref<OwnedSphere3D> sphere = memnew(OwnedSphere3D);
		sphere->server = w.server;
		sphere->shape = w.sphere_shape(1);
		params->set_shape(sphere);
	}
	const RID given = params->get_shape_rid();
	EXPECT_EQ(w.server->shape_get_type(given), PS::SHAPE_SPHERE);
	// Another handle lets the resource go, and its shape with it.
	params->set_shape_rid(w.box_shape(Vector3(1, 1, 1)));
	ErrorCapture errors(true);
	w.server->shape_get_type(given);
	EXPECT_EQ(errors.count(), 1u);
}

TEST(SpaceQueries3D, ScriptWrappersAnswerInDictionariesAndArrays) {
	PhysicsWorld3D w;
	const RID wall = w.body_at(PS::BODY_MODE_STATIC, w.box_shape(Vector3(0.5, 2, 2)), Vector3(5, 0, 0));
	w.run(1);
	w.open_window();
	Object *state = w.server->space_get_direct_state(w.space);
	Array args;
	args.push_back(Vector3());
	args.push_back(Vector3(10, 0, 0));
	const Dictionary hit = state->callv("intersect_ray", args);
	ASSERT_EQ(hit.size(), 6);
	EXPECT_EQ(hit.keys()[0], Variant("position"));
	EXPECT_TRUE(Vector3(hit["position"]).is_equal_approx(Vector3(4.5, 0, 0)));
	EXPECT_EQ(RID(hit["rid"]), wall);

	Ref<PhysicsShapeQueryParameters> params = memnew(PhysicsShapeQueryParameters);
	EXPECT_EQ(params->get_collision_mask(), 0x7FFFFFFF);
	params->set_shape_rid(w.sphere_shape(1));
	args.clear();
	args.push_back(params);
	args.push_back(Vector3(10, 0, 0));
	const Array cast = state->callv("cast_motion", args);
	ASSERT_EQ(cast.size(), 2);
	EXPECT_LT(real_t(cast[0]), real_t(cast[1]));
	params->set_transform(Transform(Basis(), Vector3(4.2, 0, 0)));
	args.resize(1);
	const Array overlaps = state->callv("intersect_shape", args);
	ASSERT_EQ(overlaps.size(), 1);
	EXPECT_EQ(Dictionary(overlaps[0])["shape"], Variant(0));
	ErrorCapture errors(true);
	// A negative count: the list's resize reports it and the query finds
	// nothing; the most negative one is not doubled past the int range.
	for (const char *query : { "collide_shape", "intersect_shape" }) {
		for (int negative : { -3, INT32_MIN }) {
			args.resize(1);
			args.push_back(negative);
			errors.clear();
			EXPECT_EQ(Array(state->callv(query, args)).size(), 0) << query << negative;
			ASSERT_EQ(errors.count(), 1u) << query << negative;
			EXPECT_EQ(errors.last(), "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER") << query << negative;
		}
	}
	args.clear();
	args.push_back(Variant());
	EXPECT_EQ(Dictionary(state->callv("get_rest_info", args)).size(), 0);
	EXPECT_EQ(errors.last(), "Condition \"!p_shape_query.is_valid()\" is true. Returned: Dictionary()");
}

} // namespace

} // namespace QV_TEST_UNIT
