// The shapes' data formats (what they accept, reject and give back),
// bounds, mass properties, supports, point and segment tests.

#include "servers/physics_2d/shape_2d_sw.h"

#include "core/templates/pool_vector.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

template <class T>
struct Owned {
	T *shape = memnew(T);
	~Owned() { memdelete(shape); }
	T *operator->() { return shape; }
};

// Whether some report's condition or message is p_text.
bool reported(const ErrorCapture &p_errors, const char *p_text) {
	for (const CapturedError &e : p_errors.errors) {
		if (e.error == p_text || e.message == p_text) {
			return true;
		}
	}
	return false;
}

PoolVector<Vector2> square() {
	PoolVector<Vector2> arr;
	arr.push_back(Vector2(0, 0));
	arr.push_back(Vector2(10, 0));
	arr.push_back(Vector2(10, 10));
	arr.push_back(Vector2(0, 10));
	return arr;
}

TEST(Shape2DData, RejectedInputNamesTheConditionAndKeepsTheShape) {
	struct Case {
		Shape2DSW *shape;
		Variant bad;
		const char *message;
	};
	Owned<LineShape2DSW> line;
	Owned<SegmentShape2DSW> segment;
	Owned<CircleShape2DSW> circle;
	Owned<RectangleShape2DSW> rect;
	Owned<CapsuleShape2DSW> capsule;
	Owned<ConvexPolygonShape2DSW> convex;
	Owned<ConcavePolygonShape2DSW> concave;
	Array three;
	three.resize(3);
	PoolVector<Vector2> odd;
	odd.push_back(Vector2());
	PoolVector<Vector2> nan_point = square();
	nan_point.set(2, Vector2(10, NAN));
	const Case cases[] = {
		{ line.shape, 1.0, "Condition \"p_data.get_type() != Variant::ARRAY\" is true." },
		{ line.shape, three, "Condition \"arr.size() != 2\" is true." },
		{ segment.shape, Vector2(), "Condition \"p_data.get_type() != Variant::RECT2\" is true." },
		{ circle.shape, Vector2(1, 1), "Condition \"!p_data.is_num()\" is true." },
		{ rect.shape, 3.0, "Condition \"p_data.get_type() != Variant::VECTOR2\" is true." },
		{ capsule.shape, 3.0, "Condition \"p_data.get_type() != Variant::ARRAY && p_data.get_type() != Variant::VECTOR2\" is true." },
		{ capsule.shape, three, "Condition \"arr.size() != 2\" is true." },
		{ convex.shape, 3.0, "Condition \"p_data.get_type() != Variant::POOL_VECTOR2_ARRAY && p_data.get_type() != Variant::POOL_REAL_ARRAY\" is true." },
		{ convex.shape, PoolVector<Vector2>(), "Condition \"arr.size() == 0\" is true." },
		{ concave.shape, odd, "Condition \"len % 2\" is true." },
		{ concave.shape, nan_point, "Concave polygon points cannot be NaN." },
	};
	for (const Case &c : cases) {
		ErrorCapture errors(true);
		c.shape->set_data(c.bad);
		EXPECT_TRUE(reported(errors, c.message)) << c.message << " got " << errors.last();
		EXPECT_FALSE(c.shape->is_configured());
	}
}

// Values are not checked: a segment or a convex polygon keeps a NaN or an
// infinity as given (the solver drops contacts that are not finite), and a
// concave polygon keeps an infinity (only a NaN breaks its point sharing).
TEST(Shape2DData, NonFiniteSegmentAndPolygonDataIsStoredAsGiven) {
	Owned<SegmentShape2DSW> segment;
	Owned<ConvexPolygonShape2DSW> convex;
	Owned<ConcavePolygonShape2DSW> concave;
	PoolVector<Vector2> infinite_point = square();
	infinite_point.set(1, Vector2(INFINITY, 0));
	ErrorCapture errors(true);
	segment->set_data(Rect2(NAN, 0, 10, 0));
	convex->set_data(infinite_point);
	concave->set_data(infinite_point);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	EXPECT_TRUE(std::isnan(Rect2(segment->get_data()).position.x));
	EXPECT_EQ(Rect2(segment->get_data()).size, Vector2(10, 0));
	for (Shape2DSW *shape : { (Shape2DSW *)convex.shape, (Shape2DSW *)concave.shape }) {
		ASSERT_TRUE(shape->is_configured());
		const PoolVector<Vector2> kept = shape->get_data();
		ASSERT_EQ(kept.size(), 4);
		EXPECT_EQ(kept[1], Vector2(INFINITY, 0));
		EXPECT_EQ(kept[2], Vector2(10, 10));
	}
}

TEST(Shape2DData, FormatsBoundsAndRoundTrips) {
	Owned<SegmentShape2DSW> segment;
	segment->set_data(Rect2(Vector2(0, 0), Vector2(10, 0)));
	EXPECT_EQ(segment->get_normal(), Vector2(0, -1));
	EXPECT_EQ(segment->get_aabb(), Rect2(0, 0, 10, 0.001f));
	EXPECT_EQ(Rect2(segment->get_data()), Rect2(0, 0, 10, 0));

	Owned<CircleShape2DSW> circle;
	circle->set_data(3); // an integer radius
	EXPECT_EQ(float(circle->get_data()), 3.0f);

	// The capsule gives back (height, radius): the Array form's order.
	Owned<CapsuleShape2DSW> capsule;
	capsule->set_data(Vector2(2, 6));
	EXPECT_EQ(capsule->get_aabb(), Rect2(-2, -5, 4, 10));
	EXPECT_EQ(Vector2(capsule->get_data()), Vector2(6, 2));

	Owned<ConvexPolygonShape2DSW> convex;
	convex->set_data(square());
	EXPECT_EQ(convex->get_aabb(), Rect2(0, 0, 10, 10));
	EXPECT_EQ(convex->get_segment_normal(0), Vector2(0, -1));
	EXPECT_EQ(convex->get_segment_normal(1), Vector2(1, 0));
	// Empty input drops the points but keeps the old bounds.
	{
		ErrorCapture errors(true);
		convex->set_data(PoolVector<Vector2>());
	}
	EXPECT_EQ(convex->get_point_count(), 0);
	EXPECT_EQ(convex->get_aabb(), Rect2(0, 0, 10, 10));

	Owned<RayShape2DSW> ray;
	ray->set_data(Dictionary());
	EXPECT_EQ(ray->get_length(), 0);
	const Dictionary d = ray->get_data();
	ASSERT_EQ(d.size(), 2);
	EXPECT_EQ(String(d.keys()[0]), "length");
	EXPECT_EQ(String(d.keys()[1]), "slips_on_slope");

	Owned<LineShape2DSW> line;
	Array l;
	l.push_back(Vector2(0, 3));
	l.push_back(1.0);
	line->set_data(l);
	EXPECT_EQ(line->get_aabb(), Rect2(-10000, -10000, 20000, 20000));
	EXPECT_EQ(line->get_normal(), Vector2(0, 3)); // not normalised
}

TEST(Shape2DData, ConcavePolygonSharesPointsAndFindsSegments) {
	Owned<ConcavePolygonShape2DSW> concave;
	PoolVector<Vector2> segs;
	// A 100 x 100 outline of 400 unit segments.
	for (int i = 0; i < 100; i++) {
		segs.push_back(Vector2(i, 0));
		segs.push_back(Vector2(i + 1, 0));
		segs.push_back(Vector2(100, i));
		segs.push_back(Vector2(100, i + 1));
		segs.push_back(Vector2(100 - i, 100));
		segs.push_back(Vector2(99 - i, 100));
		segs.push_back(Vector2(0, 100 - i));
		segs.push_back(Vector2(0, 99 - i));
	}
	concave->set_data(segs);
	EXPECT_EQ(concave->get_segment_count(), 400);
	EXPECT_EQ(concave->get_aabb(), Rect2(0, 0, 100, 100));
	const PoolVector<Vector2> back = concave->get_data();
	EXPECT_EQ(back.size(), 800);

	int found = 0;
	concave->cull(Rect2(40, -1, 5, 2), [](void *p_count, Shape2DSW *) { (*static_cast<int *>(p_count))++; }, &found);
	EXPECT_GE(found, 5);
	EXPECT_LE(found, 8);

	Vector2 point, normal;
	ASSERT_TRUE(concave->intersect_segment(Vector2(50, 50), Vector2(50, -50), point, normal));
	EXPECT_EQ(point, Vector2(50, 0));
	EXPECT_EQ(normal, Vector2(0, 1)); // against the query
	EXPECT_FALSE(concave->intersect_segment(Vector2(10, 10), Vector2(90, 90), point, normal));
}

// The bounds grow over the shared points in (x, y) order, and the tree
// splits by centres taken in double; both show only in rounding.
TEST(Shape2DData, ConcavePolygonBoundsAndTreeRoundAsBuilt) {
	Owned<ConcavePolygonShape2DSW> concave;
	const Vector2 p0(-310.0 / 7, -941.0 / 3), p1(763.0 / 7, 926.0 / 3), p2(-460.0 / 7, 426.0 / 3);
	PoolVector<Vector2> segs;
	segs.push_back(p0);
	segs.push_back(p1);
	segs.push_back(p1);
	segs.push_back(p2);
	concave->set_data(segs);
	EXPECT_EQ(concave->get_aabb(), Rect2(p2.x, p0.y, 0x1.5d6db8p+7f, 0x1.372aaap+9f));

	// The first segment's centre rounds onto the second's in single
	// precision; in double it lies beyond, so the second goes left.
	segs.resize(0);
	segs.push_back(Vector2(16777216, 0));
	segs.push_back(Vector2(16777218, 0));
	segs.push_back(Vector2(16777216, 0.25));
	segs.push_back(Vector2(16777216, 0.5));
	concave->set_data(segs);
	std::vector<real_t> order;
	concave->cull(Rect2(16777200, -1, 100, 2), [](void *p_order, Shape2DSW *p_segment) { static_cast<std::vector<real_t> *>(p_order)->push_back(static_cast<SegmentShape2DSW *>(p_segment)->get_a().y); }, &order);
	EXPECT_EQ(order, (std::vector<real_t>{ 0.25, 0 }));
}

// Arrays the allocator refuses leave the concave polygon empty with a
// report, whatever it held before, and it answers no query; it builds again
// once they can be had. The blocks the cap grants hold at most 8 MiB (a
// 16 MiB power of two and its header do not fit); the segment counts are
// chosen so that the arrays before the refused one are granted.
TEST(Shape2DData, ConcavePolygonArraysTheAllocatorRefusesLeaveItEmpty) {
	if (!in_allocation_capped_child("Shape2DData.ConcavePolygonArraysTheAllocatorRefusesLeaveItEmpty", 16)) {
		return;
	}
	const struct {
		const char *refused;
		int segments;
	} cases[] = {
		{ "the build elements (40 bytes a segment)", 220000 },
		{ "the tree (48 bytes a segment)", 190000 },
	};
	PoolVector<Vector2> one;
	one.push_back(Vector2(0.5, -1));
	one.push_back(Vector2(0.5, 1));
	for (const auto &c : cases) {
		SCOPED_TRACE(c.refused);
		PoolVector<Vector2> chain; // end to end along a slope
		ASSERT_EQ(chain.resize(c.segments * 2), OK);
		{
			PoolVector<Vector2>::Write w = chain.write();
			for (int i = 0; i < c.segments; i++) {
				w[i * 2 + 0] = Vector2(i, i);
				w[i * 2 + 1] = Vector2(i + 1, i + 1);
			}
		}
		Owned<ConcavePolygonShape2DSW> concave;
		concave->set_data(one);
		ASSERT_EQ(concave->get_segment_count(), 1);
		{
			ErrorCapture errors(true);
			concave->set_data(chain);
			EXPECT_TRUE(reported(errors, "The arrays of a concave polygon shape cannot be allocated; the shape is left empty."));
		}
		EXPECT_EQ(concave->get_segment_count(), 0);
		EXPECT_EQ(concave->get_aabb(), Rect2());
		EXPECT_EQ(PoolVector<Vector2>(concave->get_data()).size(), 0);
		int found = 0;
		concave->cull(Rect2(-1e6, -1e6, 2e6, 2e6), [](void *p_count, Shape2DSW *) { (*static_cast<int *>(p_count))++; }, &found);
		EXPECT_EQ(found, 0);
		Vector2 point, normal;
		EXPECT_FALSE(concave->intersect_segment(Vector2(0, 0.5), Vector2(1, 0.5), point, normal));

		concave->set_data(one);
		EXPECT_EQ(concave->get_segment_count(), 1);
		EXPECT_TRUE(concave->intersect_segment(Vector2(0, 0.5), Vector2(1, 0.5), point, normal));
	}
	end_allocation_capped_body();
}

TEST(Shape2DQueries, SupportsPointsAndSegments) {
	Owned<RectangleShape2DSW> rect;
	rect->set_data(Vector2(2, 1));
	Vector2 s[2];
	int n = 0;
	rect->get_supports(Vector2(1, 0), s, n);
	ASSERT_EQ(n, 2);
	EXPECT_EQ(s[0], Vector2(2, 1));
	EXPECT_EQ(s[1], Vector2(2, -1));
	rect->get_supports(Vector2(0.6, 0.8), s, n);
	ASSERT_EQ(n, 1);
	EXPECT_EQ(s[0], Vector2(2, 1));
	EXPECT_TRUE(rect->contains_point(Vector2(-2, -1))); // half-open
	EXPECT_FALSE(rect->contains_point(Vector2(2, 0)));

	Owned<CapsuleShape2DSW> capsule;
	capsule->set_data(Vector2(1, 4));
	capsule->get_supports(Vector2(1, 0), s, n);
	ASSERT_EQ(n, 2);
	EXPECT_EQ(s[0], Vector2(1, 2));
	EXPECT_EQ(s[1], Vector2(1, -2));
	capsule->get_supports(Vector2(0, 1), s, n);
	ASSERT_EQ(n, 1);
	EXPECT_EQ(s[0], Vector2(0, 3));

	Owned<ConvexPolygonShape2DSW> convex;
	convex->set_data(square());
	convex->get_supports(Vector2(0, 1), s, n);
	ASSERT_EQ(n, 2);
	EXPECT_EQ(s[0], Vector2(10, 10));
	EXPECT_EQ(s[1], Vector2(0, 10));

	// The same hit and normal whichever way the square winds.
	Vector2 point, normal;
	ASSERT_TRUE(convex->intersect_segment(Vector2(-5, 5), Vector2(15, 5), point, normal));
	EXPECT_EQ(point, Vector2(0, 5));
	EXPECT_EQ(normal, Vector2(-1, 0));
	PoolVector<Vector2> reversed;
	for (int i = 3; i >= 0; i--) {
		reversed.push_back(square()[i]);
	}
	convex->set_data(reversed);
	ASSERT_TRUE(convex->intersect_segment(Vector2(-5, 5), Vector2(15, 5), point, normal));
	EXPECT_EQ(normal, Vector2(-1, 0));
	EXPECT_TRUE(convex->contains_point(Vector2(5, 5)));

	Owned<CircleShape2DSW> circle;
	circle->set_data(1.0);
	EXPECT_FALSE(circle->intersect_segment(Vector2(0, 0), Vector2(5, 0), point, normal)); // starts inside
	EXPECT_FALSE(circle->intersect_segment(Vector2(3, 0), Vector2(3, 0), point, normal)); // no length
	ASSERT_TRUE(circle->intersect_segment(Vector2(-5, 0), Vector2(5, 0), point, normal));
	EXPECT_EQ(point, Vector2(-1, 0));

	// Mass properties of the documented cases.
	EXPECT_FLOAT_EQ(circle->get_moment_of_inertia(2, Vector2(1, 1)), 1.0f);
	Owned<RectangleShape2DSW> unit;
	unit->set_data(Vector2(1, 1));
	EXPECT_FLOAT_EQ(unit->get_moment_of_inertia(3, Vector2(1, 1)), 2.0f);
}

// A capsule's reach along an axis: the radius times the axis in single
// precision, the cap's half height added in double.
TEST(Shape2DQueries, CapsuleProjectionRoundsLikeItsSupport) {
	Owned<CapsuleShape2DSW> capsule;
	capsule->set_data(Vector2(0.3, 1.7));
	real_t min = 0, max = 0;
	capsule->project_rangev(Vector2(0x1.d95bcap-1f, 0x1.864288p-2f), Transform2D(), min, max);
	EXPECT_EQ(max, 0x1.3f75e2p-1f);
	EXPECT_EQ(min, -0x1.3f75e2p-1f);
}

TEST(Shape2DQueries, ConcavePolygonSupportsProjectionsAndCulls) {
	Owned<ConcavePolygonShape2DSW> concave;
	Vector2 s[2];
	int n = 7;
	{
		ErrorCapture errors(true);
		concave->get_supports(Vector2(1, 0), s, n);
		EXPECT_EQ(n, 0);
		EXPECT_TRUE(errors.has("Condition \"idx == -1\" is true."));
	}

	PoolVector<Vector2> segs;
	segs.push_back(Vector2(0, 0));
	segs.push_back(Vector2(10, 0));
	segs.push_back(Vector2(10, 0));
	segs.push_back(Vector2(10, 10));
	concave->set_data(segs);
	struct Support {
		Vector2 direction;
		Vector2 point;
	};
	const Support supports[] = {
		{ Vector2(0.6, 0.8), Vector2(10, 10) },
		{ Vector2(-1, 0), Vector2(0, 0) },
		{ Vector2(0, -1), Vector2(0, 0) }, // equal reach: the first point
		{ Vector2(1, 0), Vector2(10, 0) },
	};
	for (const Support &c : supports) {
		SCOPED_TRACE(&c - supports);
		n = 7;
		concave->get_supports(c.direction, s, n);
		EXPECT_EQ(n, 1);
		EXPECT_EQ(s[0], c.point);
		EXPECT_EQ(concave->get_support(c.direction), c.point);
	}

	// Never projected by the solver; a caller that does reads (0, 0).
	real_t min = 5, max = 5;
	concave->project_rangev(Vector2(1, 0), Transform2D(), min, max);
	EXPECT_EQ(min, 0);
	EXPECT_EQ(max, 0);

	// Culls count overlap only: a rectangle that touches the segment's
	// line from either side misses it.
	PoolVector<Vector2> flat;
	flat.push_back(Vector2(0, 5));
	flat.push_back(Vector2(10, 5));
	concave->set_data(flat);
	struct Cull {
		Rect2 rect;
		int found;
	};
	const Cull culls[] = {
		{ Rect2(2, 0, 2, 10), 1 },
		{ Rect2(2, 5, 2, 3), 0 },
		{ Rect2(2, 2, 2, 3), 0 },
		{ Rect2(10, 0, 2, 10), 0 },
		{ Rect2(9.5, 4.5, 2, 1), 1 },
	};
	for (const Cull &c : culls) {
		int found = 0;
		concave->cull(c.rect, [](void *p_count, Shape2DSW *) { (*static_cast<int *>(p_count))++; }, &found);
		EXPECT_EQ(found, c.found) << "cull " << (&c - culls);
	}
}

} // namespace

} // namespace QV_TEST_UNIT
