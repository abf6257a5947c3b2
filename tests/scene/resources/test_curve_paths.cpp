// Curve2D and Curve3D: the baked points of a curved path against the walk
// worked out independently in single precision (first step 0.1, ten
// halvings, the last evaluated point kept), the distance queries over them,
// tilts and up vectors, the adaptive tessellation, its depth bound and the
// points memory cannot hold, and the stored forms.

#include "scene/resources/curve_2d.h"
#include "scene/resources/curve_3d.h"
#include "scene/resources/curve_bake.h"
#include "tests/scene/resources/animation_fixture.h"
#include "tests/support/budget_allocator.h"
#include "tests/support/error_capture.h"

#include <climits>

namespace QV_TEST_UNIT {

// A bend out of (0, 0) with a 40-unit out handle, into (100, 0) with a
// -30 in handle, then straight up to (100, 13); interval 10.
Ref<Curve2D> bent_path() {
	Ref<Curve2D> c;
	c.instance();
	c->set_bake_interval(10);
	c->add_point(Vector2(0, 0), Vector2(), Vector2(0, 40));
	c->add_point(Vector2(100, 0), Vector2(-30, 0));
	c->add_point(Vector2(100, 13));
	return c;
}

const Vector2 BENT_BAKED[] = {
#include "tests/scene/resources/curve_2d_golden.inc"
};
const float BENT_LENGTH = 123.27541f;

TEST(Curve2D, BakedPointsAndLength) {
	Ref<Curve2D> c = bent_path();
	const PoolVector2Array baked = c->get_baked_points();
	const int n = sizeof(BENT_BAKED) / sizeof(BENT_BAKED[0]);
	ASSERT_EQ(baked.size(), n);
	for (int i = 0; i < n; i++) {
		EXPECT_NEAR(baked[i].x, BENT_BAKED[i].x, 1e-3f) << i;
		EXPECT_NEAR(baked[i].y, BENT_BAKED[i].y, 1e-3f) << i;
	}
	EXPECT_NEAR(c->get_baked_length(), BENT_LENGTH, 1e-3f);
}

TEST(Curve2D, DistanceQueries) {
	Ref<Curve2D> c = bent_path();
	const Vector2 *b = BENT_BAKED;
	const float last_span = BENT_LENGTH - 12 * 10;
	struct Case {
		float offset;
		Vector2 expected;
	};
	const Case cases[] = {
		{ -1, b[0] },
		{ 0, b[0] },
		{ 25, b[2] + (b[3] - b[2]) * 0.5f },
		{ 121, b[12] + (b[13] - b[12]) * (1 / last_span) }, // the short last span
		{ BENT_LENGTH, b[13] },
		{ 500, b[13] },
	};
	for (const Case &k : cases) {
		const Vector2 got = c->interpolate_baked(k.offset);
		EXPECT_NEAR(got.x, k.expected.x, 1e-3f) << k.offset;
		EXPECT_NEAR(got.y, k.expected.y, 1e-3f) << k.offset;
	}
	// Cubic passes through the baked points.
	EXPECT_NEAR(c->interpolate_baked(30, true).distance_to(b[3]), 0, 1e-3f);

	// Nearest point: projected on the span, each span counted a whole interval.
	const Vector2 q = b[5] + Vector2(0, 3);
	EXPECT_NEAR(c->get_closest_point(b[5]).distance_to(b[5]), 0, 1e-3f);
	EXPECT_NEAR(c->get_closest_offset(b[5]), 50, 1e-3f);
	EXPECT_LE(c->get_closest_point(q).distance_to(q), 3.0f);
	// Past the end of a short last span the offset runs beyond the length.
	EXPECT_NEAR(c->get_closest_offset(Vector2(100, 50)), 130, 1e-3f);

	// An offset that is not a number reads as the start; a path whose points
	// are not numbers has a length that is not one, and its queries stay
	// inside its baked points.
	EXPECT_EQ(c->interpolate_baked(NAN, true), b[0]);
	Ref<Curve2D> broken = bent_path();
	broken->set_point_out(0, Vector2(NAN, 0));
	EXPECT_EQ(broken->interpolate_baked(1e30f), Vector2(100, 13));
	EXPECT_EQ(broken->interpolate_baked(NAN), Vector2(0, 0));

	Ref<Curve2D> empty;
	empty.instance();
	ErrorCapture errors(true);
	EXPECT_EQ(empty->interpolate_baked(3), Vector2());
	EXPECT_FLOAT_EQ(empty->get_closest_offset(Vector2(1, 1)), 0);
	EXPECT_EQ(errors.count(), 2);
	EXPECT_FLOAT_EQ(empty->get_baked_length(), 0);
}

TEST(Curve2D, ExactPointsTessellationAndBadIntervals) {
	Ref<Curve2D> c = bent_path();
	EXPECT_EQ(c->interpolate(1, 0.5f), Vector2(100, 6.5f));
	EXPECT_EQ(c->interpolatef(1.5f), Vector2(100, 6.5f));
	EXPECT_EQ(c->interpolatef(7), Vector2(100, 13));
	EXPECT_EQ(c->interpolatef(-1), Vector2(0, 0));
	EXPECT_EQ(c->interpolatef(NAN), Vector2(0, 0));
	// The straight last segment adds no inner point; the bend adds some.
	const PoolVector2Array poly = c->tessellate();
	EXPECT_GT(poly.size(), 3);
	EXPECT_EQ(poly[poly.size() - 2], Vector2(100, 0));
	EXPECT_EQ(poly[poly.size() - 1], Vector2(100, 13));

	// An interval of 0 or below still bakes, at the least interval, and reports.
	for (float bad : { 0.0f, -5.0f }) {
		Ref<Curve2D> d = bent_path();
		d->set_bake_interval(bad);
		ErrorCapture errors(true);
		EXPECT_GT(d->get_baked_length(), 100.0f) << bad; // about the arc, as finely as ten halvings reach
		EXPECT_LT(d->get_baked_length(), 130.0f) << bad;
		EXPECT_GE(errors.count(), 1u) << bad;
	}
}

// An S segment whose middle lies on its chord: the test at depth 0 finds
// no bend, yet both halves bend, and the look goes on into them.
TEST(Curve2D, TessellationLooksIntoEveryHalfWhateverTheLevelAboveFound) {
	Ref<Curve2D> c;
	c.instance();
	c->add_point(Vector2(0, 0), Vector2(), Vector2(10, 10));
	c->add_point(Vector2(20, 0), Vector2(-10, -10));
	const PoolVector2Array poly = c->tessellate(1, 4);
	ASSERT_EQ(poly.size(), 4);
	EXPECT_EQ(poly[0], Vector2(0, 0));
	EXPECT_EQ(poly[1], c->interpolate(0, 0.25f));
	EXPECT_EQ(poly[2], c->interpolate(0, 0.75f));
	EXPECT_EQ(poly[3], Vector2(20, 0));
	EXPECT_EQ(c->tessellate(0, 4).size(), 2); // the middle alone: on the chord
}

// A script's depth is bounded: past the bound the look stops at it, one
// more level costing as many tests as all above it. Counted from a start
// three levels above the bound, so that the work stays small: 1 + 2 + 4 + 8
// tests of three points each (a whole segment would take 2^(bound+1) - 1).
template <class V>
void expect_depth_bounded(V (*p_point)(real_t)) {
	const int bound = curve_bake::MAX_TESSELLATE_DEPTH;
	const int start = bound - 3;
	for (int depth : { bound - 1, bound, bound + 1, 30, 100000, INT_MAX }) {
		SCOPED_TRACE(depth);
		int evaluations = 0;
		auto segment = [&](real_t t) {
			evaluations++;
			return p_point(t);
		};
		Map<real_t, V> bake;
		EXPECT_TRUE(curve_bake::subdivide(bake, 0.25f, 0.5f, segment, start, depth, 0.0f));
		const int levels = MIN(depth, bound) - start + 1;
		EXPECT_EQ(evaluations, 3 * ((1 << levels) - 1));
	}
}

TEST(Curve2D, TessellationDepthIsBounded) {
	expect_depth_bounded<Vector2>([](real_t t) { return Vector2(t, t * t); });
}

TEST(Curve2D, StoredForm) {
	Ref<Curve2D> c = bent_path();
	const Dictionary data = c->get("_data");
	const PoolVector2Array points = data["points"];
	ASSERT_EQ(points.size(), 9);
	EXPECT_EQ(points[1], Vector2(0, 40)); // in, out, position per point
	EXPECT_EQ(points[3], Vector2(-30, 0));
	EXPECT_EQ(points[8], Vector2(100, 13));
	Ref<Curve2D> back;
	back.instance();
	back->set_bake_interval(10);
	back->set("_data", data);
	EXPECT_NEAR(back->get_baked_length(), BENT_LENGTH, 1e-3f);

	PoolVector2Array four;
	four.resize(4);
	Dictionary not_whole;
	not_whole["points"] = four;
	for (const Dictionary &bad : { Dictionary(), not_whole }) {
		ErrorCapture errors(true);
		back->set("_data", bad);
		EXPECT_EQ(errors.count(), 1);
		EXPECT_EQ(back->get_point_count(), 3);
	}
}

// A quarter bend from +x up to +y in the xy plane, then straight up; tilts 0, 1, 0.5; interval 4.
Ref<Curve3D> bent_path_3d() {
	Ref<Curve3D> c;
	c.instance();
	c->set_bake_interval(4);
	c->add_point(Vector3(0, 0, 0), Vector3(), Vector3(6, 0, 0));
	c->add_point(Vector3(10, 10, 0), Vector3(-6, 0, 0), Vector3(0, 6, 0));
	c->add_point(Vector3(10, 20, 0));
	c->set_point_tilt(1, 1);
	c->set_point_tilt(2, 0.5f);
	return c;
}

struct BakedTilt {
	Vector3 point;
	float tilt;
};
const BakedTilt BENT_3D[] = {
	{ Vector3(0.000000f, 0.000000f, 0.000000f), 0.000000f },
	{ Vector3(3.511094f, 1.915086f, 0.000000f), 0.280225f },
	{ Vector3(5.214295f, 5.533032f, 0.000000f), 0.535645f },
	{ Vector3(7.250185f, 8.976819f, 0.000000f), 0.801709f },
	{ Vector3(10.000000f, 11.882995f, 0.000000f), 0.945679f },
	{ Vector3(9.999999f, 15.883849f, 0.000000f), 0.809229f },
	{ Vector3(10.000000f, 19.883823f, 0.000000f), 0.549585f },
	{ Vector3(10.000000f, 20.000000f, 0.000000f), 0.500000f },
};

TEST(Curve3D, BakedPointsTiltsAndUpVectors) {
	Ref<Curve3D> c = bent_path_3d();
	const PoolVector3Array points = c->get_baked_points();
	const PoolRealArray tilts = c->get_baked_tilts();
	const PoolVector3Array ups = c->get_baked_up_vectors();
	const int n = sizeof(BENT_3D) / sizeof(BENT_3D[0]);
	ASSERT_EQ(points.size(), n);
	ASSERT_EQ(tilts.size(), n);
	ASSERT_EQ(ups.size(), n);
	for (int i = 0; i < n; i++) {
		EXPECT_LT(points[i].distance_to(BENT_3D[i].point), 1e-3f) << i;
		EXPECT_NEAR(tilts[i], BENT_3D[i].tilt, 1e-4f) << i;
	}
	EXPECT_NEAR(c->get_baked_length(), 24.116177f, 1e-3f);
	// Up turns with the path in its plane: square to the first span (the
	// first point takes the second's), then -x once the path runs up.
	const Vector3 d1 = BENT_3D[1].point.normalized();
	EXPECT_LT(ups[0].distance_to(Vector3(-d1.y, d1.x, 0)), 1e-4f);
	EXPECT_LT(ups[1].distance_to(ups[0]), 1e-6f);
	EXPECT_LT(ups[n - 1].distance_to(Vector3(-1, 0, 0)), 1e-3f);

	// Tilt between baked points follows the distance linearly.
	EXPECT_NEAR(c->interpolate_baked_tilt(6), (BENT_3D[1].tilt + BENT_3D[2].tilt) / 2, 1e-4f);
	EXPECT_NEAR(c->interpolate_baked_tilt(-1), 0, 1e-6f);
	EXPECT_NEAR(c->interpolate_baked_tilt(100), 0.5f, 1e-6f);
	// Up at an offset turns from one baked up to the next.
	const Vector3 mid_up = c->interpolate_baked_up_vector(22);
	EXPECT_NEAR(mid_up.length(), 1, 1e-4f);
	EXPECT_LT(mid_up.distance_to(Vector3(-1, 0, 0)), 1e-3f);

	// An offset that is not a number reads as the start.
	EXPECT_EQ(c->interpolate_baked_up_vector(NAN, true), c->interpolate_baked_up_vector(0, true));
	EXPECT_EQ(c->interpolate_baked_tilt(NAN), c->interpolate_baked_tilt(0));

	// Without up vectors the query reports and answers +y.
	c->set_up_vector_enabled(false);
	ErrorCapture errors(true);
	EXPECT_EQ(c->interpolate_baked_up_vector(3), Vector3(0, 1, 0));
	EXPECT_EQ(errors.count(), 1);
}

// The depth bound holds per segment, so a long path at no tolerance asks for
// more points than memory holds. A point the map refuses ends the look into
// the segment at once (one report, not one per point still to test).
TEST(Curve2D, TessellationStopsAtThePointTheMapRefuses) {
	ErrorCapture capture;
	Map<real_t, Vector2, Comparator<real_t>, BudgetAllocator> bake;
	auto segment = [](real_t t) { return curve_bake::bezier(t, Vector2(0, 0), Vector2(0, 40), Vector2(-30, 0), Vector2(100, 0)); };
	BudgetAllocator::reset(101); // the map's root and 100 points
	EXPECT_FALSE(curve_bake::subdivide(bake, 0, 1, segment, 0, curve_bake::MAX_TESSELLATE_DEPTH, 0.0f));
	EXPECT_EQ(bake.size(), 100);
	EXPECT_EQ(BudgetAllocator::refused, 1);
	EXPECT_EQ(capture.count(), 1u);
	bake.clear();
	BudgetAllocator::reset(INT_MAX);
	EXPECT_TRUE(curve_bake::subdivide(bake, 0, 1, segment, 0, 5, 0.0f));
	EXPECT_EQ(bake.size(), 63); // every midpoint of a bent segment, depths 0 to 5
}

TEST(Curve3D, TessellationDepthIsBounded) {
	expect_depth_bounded<Vector3>([](real_t t) { return Vector3(t, t * t, -t); });
	// The S segment's halves bend although its middle lies on the chord.
	Ref<Curve3D> s;
	s.instance();
	s->add_point(Vector3(0, 0, 0), Vector3(), Vector3(10, 10, 0));
	s->add_point(Vector3(20, 0, 0), Vector3(-10, -10, 0));
	const PoolVector3Array poly = s->tessellate(1, 4);
	ASSERT_EQ(poly.size(), 4);
	EXPECT_EQ(poly[1], s->interpolate(0, 0.25f));
	EXPECT_EQ(poly[2], s->interpolate(0, 0.75f));
}

// An interval of 0 or below still bakes, at the least interval, and
// reports: taken as given, the walk bakes a point at every halving and the
// distance queries divide by it.
TEST(Curve3D, IntervalsOfZeroOrBelowBakeAtTheLeastInterval) {
	for (float bad : { 0.0f, -5.0f }) {
		Ref<Curve3D> c = bent_path_3d();
		c->set_bake_interval(bad);
		ErrorCapture errors(true);
		EXPECT_GT(c->get_baked_length(), 24.0f) << bad; // about the arc, as finely as ten halvings reach
		EXPECT_LT(c->get_baked_length(), 27.0f) << bad;
		EXPECT_EQ(c->interpolate_baked(1000), Vector3(10, 20, 0)) << bad;
		EXPECT_TRUE(errors.has("Curve3D bake interval must be above 0; baking with 0.01.")) << bad;
	}
}

// At an interval far below what ten halvings reach, every segment of a long
// path bakes tens of thousands of points, so a path of thousands of points
// from a file would size a table of gigabytes. The walk stops at its bound
// and reports.
TEST(Curve2D, BakeStopsAtItsPointBound) {
	auto segment = [](int, float t) { return Vector2(t * 1000, 0); }; // each segment runs the same line
	int baked = 0;
	int count = 0;
	ErrorCapture errors(true);
	curve_bake::walk(1000, Vector2(), 0.001f, segment, [&](const Vector2 &, int, float) { baked++; }, &count);
	EXPECT_EQ(baked, curve_bake::MAX_POINTS - 1); // after the first point
	EXPECT_TRUE(errors.has("Curve bake stopped: too many points for the bake interval."));
	EXPECT_EQ(errors.count(), 1u);
}

TEST(Curve3D, StoredFormWithShortTilts) {
	Ref<Curve3D> c = bent_path_3d();
	Dictionary data = c->get("_data");
	EXPECT_EQ(Variant(data.keys()), Variant(array_of({ "points", "tilts" })));
	Ref<Curve3D> back;
	back.instance();
	back->set_bake_interval(4);
	back->set("_data", data);
	EXPECT_NEAR(back->get_baked_length(), 24.116177f, 1e-3f);
	EXPECT_FLOAT_EQ(back->get_point_tilt(1), 1);
	// Fewer tilts than points: the rest are 0, nothing is read past the array.
	PoolRealArray one;
	one.push_back(0.25f);
	data["tilts"] = one;
	back->set("_data", data);
	EXPECT_FLOAT_EQ(back->get_point_tilt(0), 0.25f);
	EXPECT_FLOAT_EQ(back->get_point_tilt(2), 0);
	Dictionary no_tilts;
	no_tilts["points"] = data["points"];
	ErrorCapture errors(true);
	back->set("_data", no_tilts);
	EXPECT_EQ(errors.count(), 1);
}

} // namespace QV_TEST_UNIT
